// The annotation texts of the stub records: composition rules (a class
// reference, optional, sequence, mapping, union, ...) and one named producer
// per text the records use. A text is built only when a producer is called.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane_python/stubs/stub_registry.h"

namespace corvane::python::stubs {

// Builds the Python annotation and default-value texts from small pieces. Class and builtin
// references are the leaves, the composition rules wrap or join them, and each result carries its
// text together with the imports and bare class names that text depends on. A rule that wraps
// another text must therefore pass those on too. The constants in texts and defaults are constexpr
// callables, fixed at compile time, so using them from another static object raises no
// initialization-order question. Parameter texts lean to the wide forms (Sequence,
// ExpressionLike), result texts to the narrow ones (list, Expression).
inline constexpr std::string_view kMainModule = "corvane._corvane";
inline constexpr std::string_view kCoreModule = "corvane._corvane._core";
// These stay full dotted paths although an annotation shows only the last component: class_ref
// with kSizeModule gives a text starting "size.", while the full path is still needed to say which
// module that is.
inline constexpr std::string_view kGenerationModule = "corvane._corvane.generation";
inline constexpr std::string_view kSizeModule = "corvane._corvane.generation.size";
inline constexpr std::string_view kValueModule = "corvane._corvane.generation.value";

// "_core.Expression": the module's last component, a dot and the name.
StubTypeText class_ref(std::string_view module, std::string_view name);
// Gives "_core.Expression" for "Expression".
inline StubTypeText core_ref(std::string_view name) { return class_ref(kCoreModule, name); }
// Gives "_corvane.Problem" for "Problem", since the last component of "corvane._corvane" is
// "_corvane". A class passed to the wrong one of these two helpers gets a different prefix.
inline StubTypeText main_ref(std::string_view name) { return class_ref(kMainModule, name); }

// A text written out whole, with its own imports and the classes it names
// bare (class name, module).
StubTypeText fixed(std::string_view text, std::initializer_list<std::string_view> imports,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> references = {});
StubTypeText builtin(std::string_view name);  // "builtins.<name>"
// The text must mean something without any import, so use this for bare names only; builtin("str")
// and plain("str") yield different texts for the same type.
StubTypeText plain(std::string_view text);     // no import: "bytes", "dict", "None", ...
StubTypeText any();                            // "typing.Any"

// Optionals may nest: shorthand_shape wraps a union whose own members are already optional.
StubTypeText optional(StubTypeText inner);
StubTypeText sequence_in(StubTypeText inner);   // typing.Sequence[...]
StubTypeText sequence_out(StubTypeText inner);  // builtins.list[...]
// Key and value are complete texts themselves, so mappings nest, as generation_options does with a
// mapping of mappings.
StubTypeText mapping_in(StubTypeText key, StubTypeText value);
StubTypeText mapping_out(StubTypeText key, StubTypeText value);
// Order matters here: first and second become the tuple's positions.
StubTypeText pair(StubTypeText first, StubTypeText second);  // tuple[a, b]
StubTypeText literal(std::initializer_list<std::string_view> values);
StubTypeText ndarray(StubTypeText element);
// Members joined by " | " in the order given, repeats kept.
StubTypeText union_of(std::vector<StubTypeText> members);

namespace texts {

// Class references.
inline constexpr TypeProducer expression = [] { return core_ref("Expression"); };
inline constexpr TypeProducer expression_like = [] { return core_ref("ExpressionLike"); };
inline constexpr TypeProducer placeholder = [] { return core_ref("Placeholder"); };
inline constexpr TypeProducer decision_var = [] { return core_ref("DecisionVar"); };
inline constexpr TypeProducer decision_var_kind = [] { return core_ref("DecisionVarKind"); };
inline constexpr TypeProducer named_expr = [] { return core_ref("NamedExpr"); };
inline constexpr TypeProducer category_label = [] { return core_ref("CategoryLabel"); };
inline constexpr TypeProducer constraint = [] { return core_ref("Constraint"); };
inline constexpr TypeProducer constraint_sense = [] { return core_ref("ConstraintSense"); };
inline constexpr TypeProducer problem_sense = [] { return core_ref("ProblemSense"); };
inline constexpr TypeProducer data_type = [] { return core_ref("DataType"); };
inline constexpr TypeProducer problem = [] { return main_ref("Problem"); };
// The trailing underscore avoids the C++ keyword, as in int_, float_ and bool_ below.
inline constexpr TypeProducer namespace_ = [] { return main_ref("Namespace"); };
inline constexpr TypeProducer compiler = [] { return main_ref("Compiler"); };
inline constexpr TypeProducer desugared_problem_builder = [] { return main_ref("DesugaredProblemBuilder"); };
inline constexpr TypeProducer type = [] { return main_ref("Type"); };

// Built-in and plain kinds.
inline constexpr TypeProducer int_ = [] { return builtin("int"); };
inline constexpr TypeProducer float_ = [] { return builtin("float"); };
inline constexpr TypeProducer bool_ = [] { return builtin("bool"); };
inline constexpr TypeProducer str = [] { return builtin("str"); };
// Named any_ because a variable called any would hide the function any() inside this namespace,
// and the lambda would then refer to itself. The same holds for a new producer named after any
// other composition rule.
inline constexpr TypeProducer any_ = [] { return any(); };
inline constexpr TypeProducer bytes = [] { return plain("bytes"); };
// Bare "dict" without type arguments or import, unlike the mapping rules, which state key and
// value types.
inline constexpr TypeProducer dict = [] { return plain("dict"); };
inline constexpr TypeProducer none = [] { return plain("None"); };
inline constexpr TypeProducer exception = [] { return builtin("Exception"); };

// Optional scalars.
inline constexpr TypeProducer optional_str = [] { return optional(builtin("str")); };
inline constexpr TypeProducer optional_int = [] { return optional(builtin("int")); };
inline constexpr TypeProducer optional_bool = [] { return optional(builtin("bool")); };
inline constexpr TypeProducer optional_any = [] { return optional(any()); };
inline constexpr TypeProducer optional_dict = [] { return optional(plain("dict")); };
inline constexpr TypeProducer optional_tuple = [] { return optional(plain("tuple")); };
inline constexpr TypeProducer optional_expression_like = [] { return optional(core_ref("ExpressionLike")); };
// Refers to the module's own class Type, not to Python's built-in type, which dtype_in and keys
// write as plain("type").
inline constexpr TypeProducer optional_type = [] { return optional(main_ref("Type")); };

// Expression functions, generators and folds.
// The aliases' own texts: ten callables of one to ten expressions, and the
// recursive union of what converts to an expression.
StubTypeText expression_function_union();
// Being recursive, this union can only be written out by naming the alias inside itself; expanding
// it again at that point would never end.
StubTypeText expression_like_union();
inline constexpr TypeProducer expression_function_alias = [] { return expression_function_union(); };
// Gives the definition of the alias. Parameters use expression_like instead, which refers to it by
// name and keeps their annotations short.
inline constexpr TypeProducer expression_like_alias = [] { return expression_like_union(); };
// The alias by name, as parameters and bounds use it.
StubTypeText expression_function_text();
// Yields the same text that bound_in and bound_out take directly from expression_function_text, so
// a change there reaches all three.
inline constexpr TypeProducer expression_function = [] { return expression_function_text(); };
// Composed by hand because no rule above covers Generator. The result is
// "typing.Generator[_core.ExpressionLike, None, None]".
inline constexpr TypeProducer generator = [] {
  StubTypeText inner = core_ref("ExpressionLike");
  StubTypeText out = fixed("typing.Generator[" + inner.text + ", None, None]", {"typing"});
  // fixed only knows about "typing"; without these two merges the text would mention
  // _core.ExpressionLike while its import and name reference were lost.
  out.imports.merge(inner.imports);
  out.name_references.merge(inner.name_references);
  return out;
};
// The union inside reads "builtins.int | typing.Sequence[builtins.int]": one axis or several, with
// None allowed by the outer optional.
inline constexpr TypeProducer fold_axis = [] {
  return optional(union_of({builtin("int"), sequence_in(builtin("int"))}));
};
// The same union as in variable_shape, but without the optional: a shape has to be given here.
inline constexpr TypeProducer genarray_shape = [] {
  return union_of({core_ref("ExpressionLike"), sequence_in(core_ref("ExpressionLike"))});
};

// Shapes, data types, keys and bounds of the declarations.
inline constexpr TypeProducer shorthand_shape = [] {
  // None is allowed at three levels: for the whole shape, for a single dimension, and for an
  // element of a sequence. The first two overlap in meaning but both stay in the text.
  return optional(union_of({optional(core_ref("ExpressionLike")), sequence_in(optional(core_ref("ExpressionLike")))}));
};
// Takes a sequence only, so a single bare expression is not part of this annotation, in contrast
// to variable_shape.
inline constexpr TypeProducer placeholder_shape = [] { return optional(sequence_in(core_ref("ExpressionLike"))); };
inline constexpr TypeProducer namespace_shape = [] {
  // Differs from placeholder_shape in the inner optional: single dimensions may be None as well.
  return optional(sequence_in(optional(core_ref("ExpressionLike"))));
};
inline constexpr TypeProducer variable_shape = [] {
  return optional(union_of({core_ref("ExpressionLike"), sequence_in(core_ref("ExpressionLike"))}));
};
// The member order is part of the text, because union_of neither sorts nor removes repeats.
// Rearranging the list changes the annotation.
inline constexpr TypeProducer dtype_in = [] {
  return union_of(
      {core_ref("DataType"), plain("type"), plain("tuple"), core_ref("CategoryLabel"), core_ref("ExpressionLike")});
};
// Mirrors dtype_in member by member, except that the last one is Expression: what went in as
// something convertible comes back as an expression.
inline constexpr TypeProducer dtype_out = [] {
  return union_of({core_ref("DataType"), plain("type"), plain("tuple"), core_ref("CategoryLabel"), core_ref("Expression")});
};
// Has the same five members as dtype_in with tuple moved to the end, so the two texts differ and
// one cannot replace the other.
inline constexpr TypeProducer keys = [] {
  return union_of(
      {core_ref("DataType"), plain("type"), core_ref("CategoryLabel"), core_ref("ExpressionLike"), plain("tuple")});
};
// Calls the producer above instead of repeating its members, so the optional form cannot drift
// from the required one.
inline constexpr TypeProducer optional_keys = [] { return optional(keys()); };
// Narrower than keys: neither CategoryLabel nor tuple is listed.
inline constexpr TypeProducer variable_keys = [] {
  return union_of({core_ref("DataType"), plain("type"), core_ref("ExpressionLike")});
};
inline constexpr TypeProducer optional_variable_keys = [] { return optional(variable_keys()); };
inline constexpr TypeProducer bound_in = [] {
  return union_of({core_ref("ExpressionLike"), sequence_in(core_ref("ExpressionLike")), expression_function_text()});
};
// The result side of bound_in: Sequence becomes builtins.list and ExpressionLike becomes
// Expression, while the function member is identical in both.
inline constexpr TypeProducer bound_out = [] {
  return union_of({core_ref("Expression"), sequence_out(core_ref("Expression")), expression_function_text()});
};

// Results of the model classes.
inline constexpr TypeProducer placeholder_list = [] { return sequence_out(core_ref("Placeholder")); };
// Each name maps to a list of constraints; the other dictionaries below map a name to a single
// object.
inline constexpr TypeProducer constraints_dict = [] {
  return mapping_out(builtin("str"), sequence_out(core_ref("Constraint")));
};
inline constexpr TypeProducer decision_var_dict = [] { return mapping_out(builtin("str"), core_ref("DecisionVar")); };
inline constexpr TypeProducer placeholder_dict = [] { return mapping_out(builtin("str"), core_ref("Placeholder")); };
inline constexpr TypeProducer named_expr_dict = [] { return mapping_out(builtin("str"), core_ref("NamedExpr")); };
inline constexpr TypeProducer category_label_dict = [] {
  return mapping_out(builtin("str"), core_ref("CategoryLabel"));
};
// Written whole because the tuple has a variable length, which pair cannot express. Expression
// stands bare in the text, so the reference pair has to tell which module it comes from.
inline constexpr TypeProducer placeholder_shape_out = [] {
  return fixed("typing.Optional[typing.Tuple[Expression,...]]", {"typing"}, {{"Expression", kCoreModule}});
};
// As placeholder_shape_out, with each element optional too.
inline constexpr TypeProducer placeholder_shape_spec_out = [] {
  return fixed("typing.Optional[typing.Tuple[typing.Optional[Expression],...]]", {"typing"},
               {{"Expression", kCoreModule}});
};

// Instance data, fixed variables and constraint detection.
StubTypeText instance_data_value();
// Shares its value text with instance_data_out; only the kind of mapping around it differs between
// argument and result.
inline constexpr TypeProducer instance_data_in = [] { return mapping_in(builtin("str"), instance_data_value()); };
inline constexpr TypeProducer instance_data_out = [] { return mapping_out(builtin("str"), instance_data_value()); };
// The value union sits inside the outer mapping's brackets, so its bars need no grouping. It
// covers a plain number or a mapping keyed by str, int or tuple.
inline constexpr TypeProducer fixed_variables = [] {
  return optional(mapping_in(
      builtin("str"),
      fixed("float | typing.Mapping[str, float] | typing.Mapping[int, float] | typing.Mapping[tuple, float]", {"typing"})));
};
// A configuration or a plain bool, and None through the outer optional.
inline constexpr TypeProducer detection = [] {
  return optional(union_of({fixed("ConstraintDetectionConfig", {}, {{"Expression", kCoreModule}}), builtin("bool")}));
};
inline constexpr TypeProducer detection_config = [] {
  return fixed("ConstraintDetectionConfig", {}, {{"Expression", kCoreModule}});
};
inline constexpr TypeProducer optional_hint_names = [] {
  return optional(sequence_in(main_ref("ConstraintHintName")));
};
// The list counterpart of optional_hint_names: the argument may be None, this result may not.
inline constexpr TypeProducer hint_names = [] { return sequence_out(main_ref("ConstraintHintName")); };
// The union is the element type, so one sequence may mix int, str and CategoryLabel entries.
inline constexpr TypeProducer subscript = [] {
  return optional(sequence_in(union_of({builtin("int"), builtin("str"), core_ref("CategoryLabel")})));
};

// The zelqa.v1 messages the compiler hands back.
inline constexpr TypeProducer zelqa_instance = [] { return fixed("zelqa.v1.Instance", {"zelqa.v1", "builtins"}); };
// Both imports are given although this text itself uses nothing from builtins; all four producers
// in this group carry the same pair.
inline constexpr TypeProducer zelqa_function = [] { return fixed("zelqa.v1.Function", {"zelqa.v1", "builtins"}); };
inline constexpr TypeProducer zelqa_constraints = [] {
  return fixed("builtins.list[zelqa.v1.Constraint]", {"zelqa.v1", "builtins"});
};
inline constexpr TypeProducer zelqa_decision_variable = [] {
  return fixed("zelqa.v1.DecisionVariable", {"zelqa.v1", "builtins"});
};

// Random generation.
StubTypeText generation_option();
// One mapping from a string to an option. generation_options adds another string-keyed level
// around the same shape.
inline constexpr TypeProducer generation_default = [] { return mapping_in(builtin("str"), generation_option()); };
inline constexpr TypeProducer generation_options = [] {
  return mapping_in(builtin("str"), mapping_in(builtin("str"), generation_option()));
};
StubTypeText size_interval();
StubTypeText value_interval();
inline constexpr TypeProducer size_interval_result = [] { return size_interval(); };
inline constexpr TypeProducer value_interval_result = [] { return value_interval(); };
// The size interval comes first in the text, as union_of keeps the order given.
inline constexpr TypeProducer either_interval_result = [] { return union_of({size_interval(), value_interval()}); };
inline constexpr TypeProducer int_or_float = [] { return union_of({builtin("int"), builtin("float")}); };

// Fixed texts of the problem classes, with the imports of the declarations
// they belong to.
inline constexpr TypeProducer fixed_problem = [] { return fixed("Problem", {"typing"}, {{"Problem", kMainModule}}); };
inline constexpr TypeProducer fixed_decorated_problem = [] {
  return fixed("DecoratedProblem", {"typing"}, {{"DecoratedProblem", kMainModule}});
};
// Needs no reference pair, since the name is qualified by the module it imports.
inline constexpr TypeProducer protocol = [] { return fixed("typing.Protocol", {"typing"}); };
// This text also occurs as the argument inside define_result, where it is written out again; a
// change to one must be made in the other.
inline constexpr TypeProducer update_function = [] {
  return fixed("typing.Callable[[DecoratedProblem], typing.Any]", {"typing"}, {{"DecoratedProblem", kMainModule}});
};
inline constexpr TypeProducer define_result = [] {
  // Two classes appear bare, so two references are given. The text is stored exactly as written,
  // including the missing space before Problem.
  return fixed("typing.Callable[[typing.Callable[[DecoratedProblem], typing.Any]],Problem]", {"typing"},
               {{"DecoratedProblem", kMainModule}, {"Problem", kMainModule}});
};
inline constexpr TypeProducer comprehension = [] {
  return fixed("typing.Generator[Expression] | builtins.list[Expression]", {"builtins", "typing"},
               {{"Expression", kCoreModule}});
};
// Problem.Placeholder's overloads: bare `str` and `bool` where the other
// declarations say builtins.
inline constexpr TypeProducer overload_str = [] { return fixed("str", {"builtins", "typing", "zelqa.v1"}); };
inline constexpr TypeProducer overload_bool = [] { return fixed("bool", {"builtins", "typing", "zelqa.v1"}); };
inline constexpr TypeProducer literal_true = [] { return fixed("typing.Literal[True]", {"builtins", "typing", "zelqa.v1"}); };
inline constexpr TypeProducer literal_false = [] {
  return fixed("typing.Literal[False]", {"builtins", "typing", "zelqa.v1"});
};
// Four producers give the text "str" and differ only in the imports they carry: this one has none,
// while overload_str, compiler_str and decorated_str each bring another set. Merging them would
// change the imports, not the visible annotation.
inline constexpr TypeProducer plain_str = [] { return fixed("str", {}); };
inline constexpr TypeProducer compiler_str = [] { return fixed("str", {"zelqa.v1", "builtins"}); };
inline constexpr TypeProducer decorated_str = [] { return fixed("str", {"builtins", "typing"}); };

}  // namespace texts

namespace defaults {

// These four return constant strings and touch no Python object, so they work without an
// interpreter, unlike the repr-based functions below.
inline constexpr TextProducer none_text = [] { return std::string("None"); };
inline constexpr TextProducer false_text = [] { return std::string("False"); };
inline constexpr TextProducer one_text = [] { return std::string("1"); };
inline constexpr TextProducer empty_dict_text = [] { return std::string("{}"); };

// The repr of a value of the parameter's type, made by the module's own
// conversion under the interpreter lock; "..." when it cannot be made.
std::string zero_text();
std::string ten_text();
std::string minimize_text();
std::string natural_text();
// The default generation option as a dictionary; "..." until the module
// converts generation options for Python.
std::string generation_default_text();
std::optional<std::string> core_module();

// A constant holds producers, not finished text, so defining it runs nothing.
inline constexpr StubDefault kNone{none_text};
inline constexpr StubDefault kFalse{false_text};
inline constexpr StubDefault kOne{one_text};
// Takes the address of a function defined elsewhere, so the conversion to Python waits until the
// text is asked for.
inline constexpr StubDefault kZero{&zero_text};
inline constexpr StubDefault kTen{&ten_text};
inline constexpr StubDefault kEmptyDict{empty_dict_text};
// This default and kNatural carry a second producer, core_module, beside the one for the text; the
// others leave it unset.
inline constexpr StubDefault kMinimize{&minimize_text, &core_module};
inline constexpr StubDefault kNatural{&natural_text, &core_module};
inline constexpr StubDefault kGenerationDefault{&generation_default_text};

}  // namespace defaults

}  // namespace corvane::python::stubs
