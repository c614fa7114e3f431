"""The class layer through _corvane_testing's classes: class checks, both borrow refusals and their release on every
exit, final and non-constructible classes, text signatures, module names, mapping and sequence subscription,
enumeration members and a PyProtocol subclass."""

import inspect

import pytest

import leakcheck
import testing_module


@pytest.fixture(scope="module")
def t():
    return testing_module.load()


@pytest.fixture(scope="module")
def classes(t):
    return {name: t.class_object(name) for name in ["Frozen", "Tracked", "Table", "Color", "Decorated", "PyProtocol"]}


def test_type_objects_are_made_once_with_the_corvane_module(t, classes):
    for name in ["Frozen", "Tracked", "Table", "Color", "Decorated"]:
        assert t.class_object(name) is classes[name]
        assert classes[name].__module__ == "corvane"
        assert classes[name].__name__ == name


def test_text_signatures_and_docstrings(classes):
    assert str(inspect.signature(classes["Frozen"])) == "(obj)"
    assert classes["Frozen"].__doc__ == "A frozen test value."
    assert str(inspect.signature(classes["Tracked"].read)) == "(self, /, callback)"
    assert classes["Decorated"].__doc__ == " A test subclass of PyProtocol."


def test_wrong_class_is_refused_with_the_cast_message(t, classes):
    with pytest.raises(TypeError) as caught:
        t.hand_back(3)
    assert str(caught.value) == "'int' object cannot be cast as 'Frozen'"
    frozen = classes["Frozen"](5)
    assert t.hand_back(frozen) is frozen


@pytest.mark.parametrize("name", ["Frozen", "Tracked", "Table", "Color", "Decorated"])
def test_classes_are_final(classes, name):
    with pytest.raises(TypeError, match="is not an acceptable base type"):
        type("Sub", (classes[name],), {})


@pytest.mark.parametrize("name", ["Tracked", "Table", "Color", "Decorated", "PyProtocol"])
def test_only_classes_with_new_can_be_called(classes, name):
    with pytest.raises(TypeError, match="cannot create"):
        classes[name]()


def test_protocol_subclasses(classes):
    assert classes["Decorated"].__mro__ == (classes["Decorated"], classes["PyProtocol"], object)
    sub = type("Sub", (classes["PyProtocol"],), {})
    assert sub.__mro__ == (sub, classes["PyProtocol"], object)
    assert classes["PyProtocol"].__name__ == "PyProtocol"


def test_shared_borrows_nest_and_exclusive_borrows_are_refused_both_ways(t):
    tracked = t.make_tracked("a")
    assert tracked.read(lambda s: s.read(lambda s2: s2.flag())) == 2
    with pytest.raises(RuntimeError) as caught:
        tracked.read(lambda s: s.write(lambda s2: None))
    assert str(caught.value) == "Already borrowed"
    with pytest.raises(RuntimeError) as caught:
        tracked.write(lambda s: s.read(lambda s2: None))
    assert str(caught.value) == "Already mutably borrowed"
    assert tracked.write(lambda s: s.flag()) == -1


def test_flags_are_released_after_error_exits(t):
    tracked = t.make_tracked("a")

    def fail(_):
        raise ValueError("inside")

    for method in (tracked.read, tracked.write):
        with pytest.raises(ValueError):
            method(fail)
        assert tracked.flag() == 0
    assert tracked.text() == "a!"  # the exclusive borrow changed the value before the callback failed


def test_mapping_and_sequence_subscription(t, classes):
    frozen = classes["Frozen"](5)
    assert frozen[3] == 8
    # Not declared a mapping: the sequence item protocol reaches the same subscription.
    assert type(frozen).__getitem__(frozen, 4) == 9
    assert hasattr(classes["Frozen"], "__len__") is False
    table = t.make_table(3)
    assert table[4] == 12


def test_enumeration_members_are_the_same_objects_every_time(classes):
    color = classes["Color"]
    assert color.RED is color.RED
    assert isinstance(color.GREEN, color)
    assert repr(color.GREEN) == "Color.GREEN"
    assert int(color.GREEN) == 1


def test_a_member_that_cannot_be_made_fails_the_class(t):
    for _ in range(2):  # a failed creation is tried again on the next request
        with pytest.raises(RuntimeError) as caught:
            t.class_object("Broken")
        assert str(caught.value) == "An error occurred while initializing class Broken"
        assert str(caught.value.__cause__) == "An error occurred while initializing `Broken.BAD`"
        assert isinstance(caught.value.__cause__.__cause__, ValueError)


def test_a_class_check_against_a_class_that_cannot_be_made(t, monkeypatch):
    unraisable = []
    monkeypatch.setattr("sys.unraisablehook", unraisable.append)
    with pytest.raises(RuntimeError) as caught:
        t.downcast_broken(3)
    assert "failed to create type object for `Broken`" in str(caught.value)
    assert [str(u.exc_value) for u in unraisable] == ["An error occurred while initializing class Broken"]


@pytest.mark.no_refleak(reason="a leak check of its own: thousands of calls with the traced memory and the reference counts compared")
@pytest.mark.parametrize("call", ["borrow", "create", "refused"])
def test_no_leak(t, classes, call):
    tracked = t.make_tracked("x")
    if call == "borrow":
        leakcheck.assert_no_leak(tracked.read, (lambda s: s.text(),), watched=(tracked, classes["Tracked"]))
    elif call == "create":
        leakcheck.assert_no_leak(classes["Frozen"], (7,), watched=(classes["Frozen"],))
    else:
        leakcheck.assert_no_leak(tracked.write, (lambda s: s.read(lambda s2: None),),
                                 watched=(tracked, classes["Tracked"]))
