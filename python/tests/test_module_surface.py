"""What `import corvane` shows: the exception classes, the name list, and the
sub-modules `generation` and `core` with their sys.modules keys."""

import builtins
import collections.abc
import importlib
import sys

import corvane
import corvane._corvane as cv

# Every name the module registers, in registration order. The names of
# NOT_YET are registered by parts of the system still to be built; each of
# those removes its names from the set when it lands.
FULL_NAMES = [
    "__version__", "ModelingError", "TypeError", "CompileError", "ProtobufError", "Type",
    "is_same", "abs", "ceil", "floor", "log2", "log10", "ln", "min", "max", "map", "genarray", "gendict",
    "sum", "prod", "cos", "sin", "tan", "cosh", "sinh", "tanh", "acos", "asin", "atan", "acosh", "asinh",
    "atanh", "exp", "roll", "filter", "flat_map", "set", "rows", "indices", "enumerate", "unique",
    "ndenumerate", "keys", "values", "items", "product", "count", "diff", "range", "neg", "sqrt", "band",
    "bor", "xor", "bnot", "to_protobuf", "from_protobuf",
    "DataType", "Expression", "Placeholder", "CategoryLabel", "DecisionVar", "DecisionVarKind", "NamedExpr",
    "Problem", "ProblemSense", "Constraint", "ConstraintSense", "Namespace", "Compiler",
    "ConstraintDetectionConfig", "ConstraintHintName", "DecoratedProblem", "DesugaredProblemBuilder",
    "DependentVar", "generation", "core",
]
REGISTERED = {"__version__", "ModelingError", "TypeError", "CompileError", "ProtobufError", "generation", "core",
              "Type", "is_same", "Expression", "Placeholder",
              "DataType", "DecisionVarKind", "Problem", "ProblemSense", "Constraint", "ConstraintSense", "Namespace",
              "Compiler", "CategoryLabel", "DecisionVar", "NamedExpr", "DependentVar", "ConstraintDetectionConfig",
              "ConstraintHintName", "DecoratedProblem", "DesugaredProblemBuilder"}
# The 48 expression functions, from abs to bnot.
REGISTERED |= set(FULL_NAMES[FULL_NAMES.index("abs"):FULL_NAMES.index("to_protobuf")])
REGISTERED |= {"to_protobuf", "from_protobuf"}
NOT_YET = set(FULL_NAMES) - REGISTERED
# The classes the class module `core` holds as well, in its order.
CORE_CLASSES = ["DataType", "DecisionVarKind", "ConstraintSense", "ProblemSense", "Expression", "Placeholder",
                "CategoryLabel", "DecisionVar", "NamedExpr", "Constraint"]
EXCEPTION_CLASSES = ["ModelingError", "TypeError", "CompileError", "ProtobufError"]


def test_name_list_is_the_full_list_less_the_names_still_to_come():
    assert len(FULL_NAMES) == 77
    assert len(NOT_YET) == len(FULL_NAMES) - len(REGISTERED)
    assert cv.__all__ == [name for name in FULL_NAMES if name not in NOT_YET]


def test_exception_classes():
    for name in EXCEPTION_CLASSES:
        cls = getattr(cv, name)
        assert cls.__bases__ == (Exception,), name
        assert cls.__doc__ == "", name
        assert cls.__module__ == "corvane._corvane", name
        assert cls.__qualname__ == name
        assert getattr(corvane, name) is cls
    assert cv.TypeError is not builtins.TypeError
    assert not issubclass(cv.TypeError, builtins.TypeError)
    assert corvane.ModelingError is cv.ModelingError
    assert len({getattr(cv, name) for name in EXCEPTION_CLASSES}) == 4


def test_star_import_rebinds_type_error():
    scope = {}
    exec("from corvane._corvane import *", scope)
    assert scope["TypeError"] is cv.TypeError


def test_core_module():
    assert cv.core is sys.modules["corvane._corvane._core"]
    assert cv.core.__name__ == "core"
    assert cv.core.__doc__ is None
    assert not hasattr(cv, "_core")
    from corvane._corvane._core import ExpressionFunction
    assert ExpressionFunction is collections.abc.Callable
    assert cv.core.__all__ == [name for name in CORE_CLASSES if name in REGISTERED] + ["ExpressionLike",
                                                                                      "ExpressionFunction"]
    for name in cv.core.__all__[:-2]:
        assert getattr(cv.core, name) is getattr(cv, name)
    # The package re-exports the class module's public names.
    assert corvane.ExpressionFunction is collections.abc.Callable


INTERVAL_NAMES = ["at_least", "at_most", "open", "open_closed", "closed_open", "closed", "greater_than", "less_than"]


def test_generation_modules():
    assert sys.modules["corvane.generation"] is cv.generation
    assert sys.modules["corvane.generation.size"] is cv.generation.size
    assert sys.modules["corvane.generation.value"] is cv.generation.value
    assert "corvane._corvane.generation" not in sys.modules
    assert cv.generation.__all__ == INTERVAL_NAMES + ["value", "size"]
    for module in (cv.generation, cv.generation.size, cv.generation.value):
        assert module.__doc__ is None
    assert cv.generation.value.__name__ == "value"
    assert cv.generation.size.__name__ == "size"
    import corvane.generation.size as size
    assert size is cv.generation.size
    assert corvane.generation is cv.generation


def test_second_import_returns_the_same_modules():
    again = importlib.import_module("corvane._corvane")
    assert again is cv
    assert importlib.import_module("corvane.generation") is cv.generation
    assert cv.generation.__all__ == INTERVAL_NAMES + ["value", "size"]
    assert cv.__all__ == [name for name in FULL_NAMES if name not in NOT_YET]
