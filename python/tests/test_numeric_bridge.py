"""The numeric buffer bridge through _corvane_testing.numeric_bridge_read:
one copy of a NumPy array (any strides, byte order and numeric dtype) into
compact storage, read back through a delayed array in row-major order of
the logical index, or None where the element-by-element path must run."""

import numpy as np
import pytest

import testing_module


@pytest.fixture(scope="module")
def read():
    return testing_module.load().numeric_bridge_read


def typed(values):
    return [(type(v), v) for v in values]


@pytest.mark.parametrize(
    "array, shape, elements",
    [
        # A transposed view: strides (8, 24), read in logical order.
        (np.arange(6.0).reshape(2, 3).T, (3, 2), [0.0, 3.0, 1.0, 4.0, 2.0, 5.0]),
        # A negative stride.
        (np.arange(4)[::-1], (4,), [3, 2, 1, 0]),
        # float32 widens exactly, as float() of the element does.
        (np.array([0.1], dtype=np.float32), (1,), [float(np.float32(0.1))]),
        (np.array([0.1, -65504, 6e-8], dtype=np.float16), (3,), [float(np.float16(x)) for x in (0.1, -65504, 6e-8)]),
        # A 0-d array has one element at the empty index.
        (np.array(5.0), (), [5.0]),
        (np.zeros((2, 0, 3)), (2, 0, 3), []),
        (np.array([-5, 127], dtype=np.int8), (2,), [-5, 127]),
        (np.array([-(2**63), 2**63 - 1]), (2,), [-(2**63), 2**63 - 1]),
        (np.array([2**63 - 1, 7], dtype=np.uint64), (2,), [2**63 - 1, 7]),
        (np.array([65535], dtype=np.uint16), (1,), [65535]),
        # The other byte order.
        (np.array([1.5, -2.0], dtype=">f8"), (2,), [1.5, -2.0]),
        (np.array([-3, 70000], dtype=">i4"), (2,), [-3, 70000]),
    ],
)
def test_reads_in_row_major_order_with_the_element_kinds(read, array, shape, elements):
    assert read(array) == (shape, elements)
    assert typed(read(array)[1]) == typed(elements)


def test_nan_and_infinities_are_kept(read):
    shape, got = read(np.array([np.nan, np.inf, -np.inf, -0.0]))
    assert shape == (4,)
    assert np.isnan(got[0]) and got[1:3] == [np.inf, -np.inf]
    assert str(got[3]) == "-0.0"


@pytest.mark.parametrize("dtype", ["<i2", ">i8", "<u4", "f4", ">f2", "f8", "i1", "u1"])
def test_any_strides_agree_with_the_elements_own_conversion(read, dtype):
    values = np.arange(120) % 97
    if "u" not in dtype:
        values = values - 40
    base = values.astype(dtype)
    for view in [
        base.reshape(2, 3, 4, 5),
        base.reshape(2, 3, 4, 5).transpose(3, 1, 0, 2),
        base.reshape(4, 30)[::-2, 5::-3],
        base.reshape(2, 3, 4, 5)[:, ::-1, 1:3, ::2],
        np.broadcast_to(base[:5], (3, 5)),  # a stride of 0
    ]:
        assert read(view) == (view.shape, view.flatten().tolist())
        assert typed(read(view)[1]) == typed(view.flatten().tolist())


@pytest.mark.parametrize(
    "value",
    [
        np.array([2**63], dtype=np.uint64),       # above the signed 64-bit range
        np.array([1, 2**64 - 1], dtype=np.uint64),
        np.array([True, False]),
        np.array([1 + 2j]),
        np.array([1, "a"], dtype=object),
        np.array(["ab"]),
        np.array([1.0], dtype=np.longdouble),
        b"\x01\x02",
        bytearray(b"\x01"),
        [1, 2, 3],
        3.0,
        None,
    ],
)
def test_declines_other_formats_and_objects(read, value):
    assert read(value) is None


def test_memoryview_and_array_module_buffers(read):
    import array

    assert read(array.array("d", [1.0, 2.0])) == ((2,), [1.0, 2.0])
    assert read(memoryview(np.arange(6, dtype=np.int32).reshape(2, 3))[::-1]) == ((2, 3), [3, 4, 5, 0, 1, 2])


def test_a_buffer_that_cannot_be_exported_is_declined_without_an_error(read):
    view = memoryview(np.arange(3.0))
    view.release()
    assert read(view) is None
    assert read(np.arange(2.0)) == ((2,), [0.0, 1.0])


def test_shape_only(read):
    assert read(np.zeros((3, 4)), True) == ((3, 4), None)
