"""What zelqa.v1 objects show through their classes, as plain data to compare (handover_compare.py and the
fallback check of test_zelqa_handover.py)."""

import struct

from google.protobuf.message import Message

import zelqa.v1 as zv1


def scalar(value):
    # Floats by their bits, so that -0.0 and NaN payloads count.
    if isinstance(value, float):
        return ["float", struct.pack("<d", value).hex()]
    if isinstance(value, (bool, int, str, type(None))):
        return [type(value).__name__, value]
    raise AssertionError(f"unexpected field value {value!r}")


def exposed(obj):
    """Everything `obj` shows through its class: each field as the class gives it, presence where a field has
    it, the function kind, and the encoding; nested values the same way."""
    if isinstance(obj, zv1._Message):
        out = {"class": type(obj).__name__}
        for field in type(obj)._pb_class.DESCRIPTOR.fields:
            out[field.name] = exposed(getattr(obj, field.name))
            if field.has_presence:
                out["has " + field.name] = obj.has(field.name)
        if isinstance(obj, zv1.Function):
            out["kind"] = obj.kind
        out["to_bytes"] = obj.to_bytes().hex()
        return out
    if isinstance(obj, Message):
        out = {"message": obj.DESCRIPTOR.full_name}
        for field in obj.DESCRIPTOR.fields:
            out[field.name] = exposed(getattr(obj, field.name))
            if field.has_presence:
                out["has " + field.name] = obj.HasField(field.name)
        return out
    if isinstance(obj, dict):
        return [["dict"]] + [[scalar(k), exposed(v)] for k, v in obj.items()]
    if isinstance(obj, (str, bytes, int, float, type(None))):
        return scalar(obj)
    return [exposed(item) for item in obj]  # lists and repeated containers


def refusals():
    """The errors of assigning and deleting one attribute of each kind of field on a decoded Function and an
    undecoded Instance."""
    texts = []
    for obj, name in [(zv1.Function(), "kind"), (zv1.Function(), "linear"),
                      (zv1.Instance._from_trusted_bytes(b""), "objective"),
                      (zv1.Instance._from_trusted_bytes(b""), "constraints")]:
        for change in (lambda: setattr(obj, name, None), lambda: delattr(obj, name)):
            try:
                change()
                texts.append(None)
            except AttributeError as error:
                texts.append(str(error))
    return texts
