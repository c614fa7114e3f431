"""zelqa.v1: read access to the instance-format messages.

Each class wraps the protobuf message generated from ``proto/zelqa/v1`` (the
``*_pb2`` modules beside this file, generated at build time). ``from_bytes``
decodes the protobuf encoding, ``to_bytes`` encodes it again, and message
fields read as attributes. Fields that hold one of the classes below come
back wrapped in that class; map fields come back as dictionaries.
"""

from __future__ import annotations

import sys
import threading
from collections import deque as _deque
from itertools import repeat as _repeat
from operator import attrgetter as _attrgetter

from google.protobuf import descriptor_pool as _descriptor_pool


def _register_compiled_classes():
    """Protobuf's C++ implementation gives a _pb2 module the compiled C++
    classes of its messages only when they are registered before the module
    loads; otherwise it builds reflection-based classes for good, which
    parse, encode and read fields several times slower. corvane's extension
    module holds the compiled classes, so it is loaded first whatever the
    program imports first. Without it the package still works, on the slower
    classes. A process that has them already (corvane loaded, or a program
    embedding Python that links them) must not load a second copy: protobuf
    aborts the process when a file is registered twice. (corvane imports
    this package only when it hands over an instance, never while it is
    itself being imported, so the two imports never cross.)"""
    try:
        _descriptor_pool.Default().FindFileByName("zelqa/v1/instance.proto")
        return
    except KeyError:
        pass
    try:
        import corvane._corvane  # noqa: F401
    except ImportError:
        pass


_register_compiled_classes()


def _native(name):
    """A helper of corvane's extension module when it is loaded, else None:
    the C-level field descriptor (see _field_property) and the splitter of
    an encoding into its top-level fields (see Instance). Only looked up,
    never imported here: a process whose compiled classes come from
    elsewhere must not load the extension, which registers them a second
    time."""
    return getattr(sys.modules.get("corvane._corvane"), name, None)


_NativeField = _native("_ZelqaField")
_field_runs = _native("_zelqa_field_runs")
_split_messages = _native("_zelqa_split_messages")
_merge_rests = _native("_zelqa_merge_rests")

try:
    from zelqa.v1 import constraint_hints_pb2 as _hints_pb2
    from zelqa.v1 import constraint_pb2 as _constraint_pb2
    from zelqa.v1 import decision_variables_pb2 as _dv_pb2
    from zelqa.v1 import function_pb2 as _function_pb2
    from zelqa.v1 import instance_pb2 as _instance_pb2
    from zelqa.v1 import named_function_pb2 as _named_function_pb2
except ImportError as exc:  # pragma: no cover - only without a build
    raise ImportError(
        "the zelqa.v1 message modules (*_pb2.py) have not been generated; "
        "build the project first (cmake --build <build dir>)"
    ) from exc

__all__ = [
    "Instance",
    "DecisionVariable",
    "Function",
    "Constraint",
    "ConstraintHints",
    "OneHot",
    "Sos1",
    "NamedFunction",
    "RemovedConstraint",
]


# Held while a decoded message is stored; see _Message._raw.
_decoding = threading.Lock()
# Runs an iterator to its end, keeping nothing.
_consume = _deque(maxlen=0).extend


def _entries_to_dict(entries):
    return {e.key: e.value for e in entries}


def _field_property(name, wrapper):
    """The attribute of a message field: its value as protobuf gives it, a message
    wrapped in its class (None when unset), a list of wrapped messages, or a map as
    a dictionary. A property rather than a fallback in __getattr__, because Python
    reaches __getattr__ only after building an AttributeError for the name, which
    cost more than the field access itself when every term is read.

    A field read as protobuf gives it is read by attrgetter, with no Python frame:
    on an object not decoded yet it finds the bytes object, which has no such
    attribute, and __getattr__ then decodes and reads the field from the
    message. Wrapped messages are made inline, and a repeated field's wrappers
    by C-level loops, for the same reason: the frames cost as much as
    protobuf's own reads. With corvane's extension loaded, fields but maps
    are its descriptors instead, which do the same in C."""
    if _NativeField is not None and (wrapper is None or type(wrapper) is list
                                     or isinstance(wrapper, type) and wrapper is not dict):
        if wrapper is None:
            return _NativeField("plain", name, None, _message_slot, _Message)
        if type(wrapper) is list:
            return _NativeField("repeated", name, wrapper[0], _message_slot, _Message)
        return _NativeField("message", name, wrapper, _message_slot, _Message)
    if wrapper is None:
        if not hasattr(bytes, name):
            return property(_attrgetter("_message." + name), _refuse(name), _refuse(name))

        def get(self):
            raw = self._message
            if type(raw) is bytes:
                raw = self._raw_for(name)
            return getattr(raw, name)
    elif wrapper is dict:
        def get(self):
            raw = self._message
            if type(raw) is bytes:
                raw = self._raw_for(name)
            return _entries_to_dict(getattr(raw, name))
    elif type(wrapper) is tuple:  # (dict, class): a map whose values are wrapped
        wrap = wrapper[1]._wrap

        def get(self):
            raw = self._message
            if type(raw) is bytes:
                raw = self._raw_for(name)
            return {e.key: wrap(e.value) for e in getattr(raw, name)}
    elif type(wrapper) is list:
        cls = wrapper[0]

        def get(self):
            raw = self._message
            if type(raw) is bytes:
                raw = self._raw_for(name)
            messages = getattr(raw, name)
            wrapped = list(map(_new_object, _repeat(cls, len(messages))))
            _consume(map(_set_message, wrapped, messages))
            return wrapped
    else:
        cls = wrapper

        def get(self):
            raw = self._message
            try:
                if not raw.HasField(name):
                    return None
            except AttributeError:
                # Bytes not decoded yet: a try that rarely raises is cheaper
                # than testing the type on every read.
                raw = self._raw_for(name)
                if not raw.HasField(name):
                    return None
            obj = _new_object(cls)
            # A plain store: the slot's __set__ called as a function costs
            # several times more.
            obj._message = getattr(raw, name)
            return obj

    return property(get, _refuse(name), _refuse(name))


def _refuse(name):
    def refuse(self, *_):
        # What assigning or deleting a field attribute has always raised.
        raise AttributeError(f"'{type(self).__name__}' object has no attribute '{name}'")

    return refuse


class _Message:
    """Common behaviour: decoding, encoding and attribute access.

    An object made by ``_from_trusted_bytes`` holds the encoding alone and
    decodes it on the first read of anything but ``to_bytes``: an instance
    that is only passed on as bytes never becomes protobuf objects, which
    for a large one cost several times its encoding in time and memory.
    """

    _pb_class = None
    # field name -> how its attribute gives the field: a class wraps a message,
    # [class] wraps each message of a repeated field, dict reads a map as a
    # dictionary and (dict, class) also wraps its values; other fields come
    # as protobuf gives them
    _wrapped: dict = {}

    # The decoded message, or the bytes object of an encoding not decoded yet.
    __slots__ = ("_message",)

    def __init__(self, raw=None):
        if raw is None:
            raw = self._pb_class()
        elif not isinstance(raw, self._pb_class):
            raise TypeError(
                f"{type(self).__name__} wraps {self._pb_class.DESCRIPTOR.full_name}, "
                f"not {type(raw).__name__}"
            )
        self._message = raw

    @classmethod
    def from_bytes(cls, data: bytes):
        """Decodes the protobuf encoding of this message."""
        raw = cls._pb_class()
        raw.ParseFromString(bytes(data))
        return cls(raw)

    @classmethod
    def _from_trusted_bytes(cls, data: bytes):
        """An object holding bytes that corvane's compiler encoded, decoded when first read.

        Only for bytes that are the canonical encoding of a valid message
        (what ``to_bytes`` of the decoded message gives): they are neither
        checked here nor encoded again by ``to_bytes``. Bytes from anywhere
        else go through ``from_bytes``, which refuses malformed input at once.
        """
        if type(data) is not bytes:
            raise TypeError(f"expected bytes, not {type(data).__name__}")
        obj = cls.__new__(cls)
        obj._message = data
        return obj

    @property
    def _raw(self):
        raw = self._message
        if type(raw) is not bytes:
            return raw
        decoded = self._pb_class()
        decoded.ParseFromString(raw)
        # Another thread may have decoded the bytes meanwhile; every reader
        # must get the one message that later changes go to.
        with _decoding:
            if self._message is raw:
                self._message = decoded
            return self._message

    def _raw_for(self, name):
        """The decoded message to read the field `name` from: the whole message
        (Instance may decode only that field)."""
        return self._raw

    def to_bytes(self) -> bytes:
        """The protobuf encoding of this message."""
        raw = self._message
        if type(raw) is bytes:
            return raw
        # Through _raw: an Instance may hold fields not decoded yet.
        return self._raw.SerializeToString(deterministic=True)

    @property
    def raw(self):
        """The underlying protobuf message."""
        return self._raw

    def __init_subclass__(cls, **kwargs):
        super().__init_subclass__(**kwargs)
        wrapped = cls.__dict__.get("_wrapped", {})
        head = cls.__dict__.get("_head_fields")
        cls._wrap = _wrapper_of(cls)
        for field in cls._pb_class.DESCRIPTOR.fields:
            if not hasattr(cls, field.name):
                reader = _field_property(field.name, wrapped.get(field.name))
                if head is not None and field.name not in head:
                    reader = _completing_field(cls, field.name, reader)
                setattr(cls, field.name, reader)

    def __getattr__(self, name):
        # What is not a field (protobuf's methods, DESCRIPTOR) comes from the message.
        if name[:1] == "_":
            raise AttributeError(name)
        # So does a field read by attrgetter before the bytes were decoded
        # (see _field_property): the message gives what the property would.
        if name in self._pb_class.DESCRIPTOR.fields_by_name:
            return getattr(self._raw_for(name), name)
        return getattr(self._raw, name)

    def has(self, name: str) -> bool:
        """Whether a field with presence (message, optional or one-of member) is set."""
        return self._raw_for(name).HasField(name)

    def __eq__(self, other):
        if type(other) is not type(self):
            return NotImplemented
        return self._raw == other._raw

    # Equality follows the (mutable) message content, so no hash.
    __hash__ = None

    def __repr__(self):
        # Imported here: the text printer and the parser modules it loads
        # are about a third of this package's import, and most programs
        # never print a message.
        from google.protobuf import text_format

        text = text_format.MessageToString(self._raw, as_one_line=True)
        return f"{type(self).__name__}({text})"


_new_object = object.__new__
_message_slot = _Message.__dict__["_message"]
_set_message = _message_slot.__set__


def _completing_field(cls, name, reader):
    """The attribute of a field that a Constraint read from an Instance may
    not have decoded yet (see Constraint._rests): those fields are decoded
    first, in C, so that reading such a field of any other constraint costs
    what it did before they were deferred. Without the extension nothing is
    deferred (see Instance._merge_constraints), and the plain reader serves."""
    if _NativeField is None:
        return reader
    return _NativeField("completing", name, reader, cls.__dict__["_rests"], cls)


def _wrapper_of(cls):
    """Wraps a message of cls's type without the type check of __init__: for the
    messages the fields of a wrapped message hold, which have that type."""

    def wrap(message):
        obj = _new_object(cls)
        _set_message(obj, message)
        return obj

    return wrap


class Function(_Message):
    """A function of decision variables: constant, linear, quadratic or polynomial."""

    _pb_class = _function_pb2.Function
    __slots__ = ()

    @property
    def kind(self) -> str | None:
        """The set member: "constant", "linear", "quadratic", "polynomial" or None."""
        try:
            return self._message.WhichOneof("function")
        except AttributeError:  # bytes not decoded yet
            return self._raw.WhichOneof("function")


class DecisionVariable(_Message):
    """A decision variable of an instance."""

    _pb_class = _dv_pb2.DecisionVariable
    _wrapped = {"parameters": dict}
    __slots__ = ()

    BINARY = _dv_pb2.DecisionVariable.KIND_BINARY
    INTEGER = _dv_pb2.DecisionVariable.KIND_INTEGER
    CONTINUOUS = _dv_pb2.DecisionVariable.KIND_CONTINUOUS
    SEMI_INTEGER = _dv_pb2.DecisionVariable.KIND_SEMI_INTEGER
    SEMI_CONTINUOUS = _dv_pb2.DecisionVariable.KIND_SEMI_CONTINUOUS


class Constraint(_Message):
    """A constraint: function = 0 (EQUAL_TO_ZERO) or function <= 0."""

    _pb_class = _constraint_pb2.Constraint
    _wrapped = {"function": Function, "parameters": dict}
    # What an Instance decodes of its constraints when they are first read:
    # what a walk of their functions reads. The rest (parameters, name,
    # subscripts), about half their bytes and more than half their decoding,
    # is decoded into the same messages when any constraint needs it.
    _head_fields = frozenset({"id", "equality", "function"})
    # The _Rests of the Instance it was read from while its fields beyond
    # _head_fields are not decoded yet; unset or None otherwise.
    __slots__ = ("_rests",)

    EQUAL_TO_ZERO = _constraint_pb2.EQUALITY_EQUAL_TO_ZERO
    LESS_THAN_OR_EQUAL_TO_ZERO = _constraint_pb2.EQUALITY_LESS_THAN_OR_EQUAL_TO_ZERO

    @property
    def _raw(self):
        rests = getattr(self, "_rests", None)
        if rests is not None:
            rests.decode()
            self._rests = None
        return _Message._raw.fget(self)

    def _raw_for(self, name):
        # Only a constraint read from an Instance has rests, and a message.
        if name in self._head_fields and getattr(self, "_rests", None) is not None:
            return _Message._raw.fget(self)
        return self._raw

    def __getstate__(self):
        # What pickling and copying took before the rests were deferred:
        # the held message (whole) or bytes alone, or nothing when unset.
        if getattr(self, "_rests", None) is not None:
            self._raw
        if not hasattr(self, "_message"):
            return None
        return None, {"_message": self._message}


class _Rests:
    """The fields beyond Constraint._head_fields of an Instance's constraints,
    not decoded yet: the encoding of each constraint's other fields, in the
    order they occur, all in one bytes object, and the end offset of each
    constraint's in it. `decode` decodes them into the instance's message,
    all at once, and only once: the constraint messages stay the ones the
    objects read before hold. Every route to the instance's message that
    could add, remove or reorder its constraints (``raw``, anything reading
    the whole message) decodes them first, so the i-th offsets always
    belong to the i-th constraint."""

    __slots__ = ("_message", "_data", "_ends")

    def __init__(self, message, data, ends):
        self._message = message
        self._data = data
        self._ends = ends

    def decode(self):
        # Every constraint read calls this once: done, it takes no lock.
        # _data is cleared only once the decode has ended, which no other
        # thread interrupts (it holds the interpreter lock throughout).
        if self._data is None:
            return
        with _decoding:
            self._decode_held()

    def _decode_held(self):
        data = self._data
        if data is None:
            return
        try:
            _merge_rests(self._message, "constraints", data, self._ends)
        finally:
            # Also after a failure: a decode that stopped half-way must not
            # be repeated over the messages it has filled.
            self._data = self._ends = None



class NamedFunction(_Message):
    """A function of the decision variables carried with an instance for reporting."""

    _pb_class = _named_function_pb2.NamedFunction
    _wrapped = {"function": Function, "parameters": dict}
    __slots__ = ()


class RemovedConstraint(_Message):
    """A constraint taken out of the active set, with the reason."""

    _pb_class = _constraint_pb2.RemovedConstraint
    _wrapped = {"constraint": Constraint, "removed_reason_parameters": dict}
    __slots__ = ()


class OneHot(_Message):
    """A one-hot hint: exactly one of the variables is 1."""

    _pb_class = _hints_pb2.OneHot
    __slots__ = ()


class Sos1(_Message):
    """An SOS1 hint: at most one of the variables is non-zero."""

    _pb_class = _hints_pb2.Sos1
    __slots__ = ()


class ConstraintHints(_Message):
    """The one-hot and SOS1 hints of an instance."""

    _pb_class = _hints_pb2.ConstraintHints
    _wrapped = {"one_hot_constraints": [OneHot], "sos1_constraints": [Sos1]}
    __slots__ = ()


class Instance(_Message):
    """An optimisation instance.

    An instance holding its bytes decodes them on the first read of a field,
    but for its repeated fields, which hold nearly all of its bytes: each of
    them is decoded into the same message on its own first read (the fields
    located by corvane's extension; without it the whole message is decoded
    at once). A program that reads the constraints never decodes the
    decision variables. Whatever needs the whole message (``raw``,
    equality, ``repr``, ``to_bytes`` once decoded) decodes the rest first,
    into the same message, so the objects read before stay the ones in it.
    Decoding fields apart gives the message a whole decode gives: its
    fields are disjoint, and the runs of each are decoded in the order they
    occur.
    """

    _pb_class = _instance_pb2.Instance
    _wrapped = {
        "decision_variables": [DecisionVariable],
        "objective": Function,
        "constraints": [Constraint],
        "constraint_hints": ConstraintHints,
        "removed_constraints": [RemovedConstraint],
        "named_functions": [NamedFunction],
        # A map from variable id to the Function that defines the variable.
        "decision_variable_dependency": (dict, Function),
    }
    # While _message lacks repeated fields: the encoding and the runs of the
    # fields not decoded yet (field number -> [(start, end), ...]); unset or
    # None otherwise.
    # _rests: while the constraints in _message lack their fields beyond
    # Constraint._head_fields, the _Rests that decodes them; unset or None
    # otherwise.
    __slots__ = ("_partial", "_rests")

    MINIMIZE = _instance_pb2.Instance.SENSE_MINIMIZE
    MAXIMIZE = _instance_pb2.Instance.SENSE_MAXIMIZE

    _field_numbers = {f.name: f.number for f in _instance_pb2.Instance.DESCRIPTOR.fields}
    # The fields decoded apart, each when first read: the repeated ones, which
    # hold nearly all of an instance's bytes.
    _deferred = frozenset(f.number for f in _instance_pb2.Instance.DESCRIPTOR.fields if f.label == f.LABEL_REPEATED)

    def _raw_for(self, name):
        if _field_runs is None or name not in self._field_numbers or not hasattr(self, "_message"):
            # What the whole decode gives, or raises for an object that holds nothing.
            return self._raw
        with _decoding:
            raw = self._message
            if type(raw) is bytes:
                runs = _field_runs(raw)
                if runs is None:  # not well-formed: the whole decode below raises protobuf's error
                    message = None
                else:
                    message = self._pb_class()
                    _merge(message, raw, sorted(run for number, field_runs in runs.items()
                                                if number not in self._deferred for run in field_runs))
                    # Set before the message, so that a reader who finds the
                    # message decoded also finds what it still lacks.
                    self._partial = (raw, {n: r for n, r in runs.items() if n in self._deferred})
                    self._message = message
            partial = getattr(self, "_partial", None)
            if partial is not None:
                data, pending = partial
                number = self._field_numbers[name]
                if number in pending:
                    if number == _CONSTRAINTS:
                        self._merge_constraints(data, pending[number])
                    else:
                        _merge(self._message, data, pending[number])
                    del pending[number]
                if not pending:
                    self._partial = None
            message = self._message
        if type(message) is bytes:
            return self._raw
        return message

    def _merge_constraints(self, data, runs):
        """Decodes the constraints' runs of the encoding data into the message,
        each constraint but for its fields beyond Constraint._head_fields,
        which are left to a _Rests, when the extension can split them off."""
        # Only the extension's completing readers decode what is left out.
        deferring = _split_messages is not None and _NativeField is not None
        split = _split_messages(data, runs, _CONSTRAINT_HEAD) if deferring else None
        if split is None or not split[1]:
            # Nothing to leave out, or no well-formed entries: the whole
            # decode gives the message, or protobuf's own error.
            _merge(self._message, data, runs)
            return
        heads, rests, ends = split
        self._message.MergeFromString(heads)
        self._rests = _Rests(self._message, rests, ends)

    @property
    def _raw(self):
        message = _Message._raw.fget(self)
        if getattr(self, "_partial", None) is None and getattr(self, "_rests", None) is None:
            return message
        with _decoding:
            partial = getattr(self, "_partial", None)
            if partial is not None:
                data, pending = partial
                _merge(self._message, data, sorted(run for runs in pending.values() for run in runs))
                self._partial = None
            rests = getattr(self, "_rests", None)
            if rests is not None:
                rests._decode_held()
                self._rests = None
            return self._message


def _merge(message, data, runs):
    """Decodes the given (start, end) runs of the encoding data into message, in turn."""
    view = memoryview(data)
    for start, end in runs:
        message.MergeFromString(view[start:end])


_CONSTRAINTS = Instance._field_numbers["constraints"]
_CONSTRAINT_HEAD = tuple(sorted(_constraint_pb2.Constraint.DESCRIPTOR.fields_by_name[name].number
                                for name in Constraint._head_fields))
_set_rests = Constraint.__dict__["_rests"].__set__


def _deferred_field(name, reader):
    """The attribute of a field that an Instance decodes apart: its runs are
    decoded first if the message lacks them still."""
    get = reader.__get__

    def read(self):
        # _message first: _partial is set before _message is replaced, so a
        # message found decoded here has its _partial set by now, unless the
        # message is complete; testing _partial first could miss both.
        if type(getattr(self, "_message", None)) is bytes or getattr(self, "_partial", None) is not None:
            self._raw_for(name)
        return get(self, Instance)

    if name != "constraints":
        return property(read, _refuse(name), _refuse(name))

    def read_constraints(self):
        constraints = read(self)
        rests = getattr(self, "_rests", None)
        if rests is not None and rests._data is not None:
            # Each constraint read decodes the rests before it reads what
            # they hold; one decoded meanwhile makes this a no-op for all.
            _consume(map(_set_rests, constraints, _repeat(rests, len(constraints))))
        return constraints

    return property(read_constraints, _refuse(name), _refuse(name))


for _field in _instance_pb2.Instance.DESCRIPTOR.fields:
    if _field.number in Instance._deferred:
        setattr(Instance, _field.name, _deferred_field(_field.name, Instance.__dict__[_field.name]))
del _field


# Read on every function of a walk, so in C too when the extension is loaded.
if _NativeField is not None:
    Function.kind = _NativeField("kind", "function", None, _message_slot, _Message)
