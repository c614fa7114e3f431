// CompilerError: names, codes, messages and debug forms.
#include "corvane_zelqa_compiler/errors/compiler_error.h"

#include <algorithm>

#include <fmt/format.h>

#include "corvane_ast/print_fixity.h"
#include "corvane_typing/debug_forms.h"
#include "corvane_zelqa_compiler/domains/subscript_message_text.h"
#include "corvane_zelqa_compiler/errors/value_print.h"
#include "support/error_code_table.h"
#include "support/overloaded.h"
#include "support/print_quote.h"

namespace corvane::compiler {

namespace ce = compiler_error;

namespace {

// Turns the variant inside a CompilerError into its kind name, code, message, exception kind,
// internal flag and debug form. The position in the variant is the shared key: it picks the name
// from this table and, before TensorError, is also the number of the CE code. From TensorError on,
// the alternatives are errors of other layers, which supply their own message and code. The
// exception kind and internal flag are then looked up by that code, except for constraint
// detection errors, which carry both themselves.
constexpr std::string_view kCompilerErrorKindNames[kCompilerErrorKindCount] = {
    "DanglingBoundVariable",
    "MissingPlaceholderValue",
    "UndefinedInstanceValue",
    "MissingCategoryLabel",
    "ConflictingNameWithNonPlaceholder",
    "CyclicParameterDependency",
    "InvalidApplication",
    "Impossible",
    "IndexOutOfBound",
    "JaggedSubscriptOutOfBound",
    "StepCannotBeZero",
    "EmptyFold",
    "JsonSerializeError",
    "ZelqaError",
    "LenAtExceedsDimension",
    "PositiveLenAtOnJaggedArray",
    "InvalidDictKey",
    "UndefinedFixedVariable",
    "FixedValueOutOfDomain",
    "ZelqaConstraintHintError",
    "ScalarFixedValueForIndexedVariable",
    "SubscriptedFixedValueForScalarVariable",
    "TensorError",
    "DVarNamespaceError",
    "ConstraintNamespaceError",
    "ConstraintDetectionError",
    "JaggedArrayError",
    "InstanceGenerationError",
    "NamespaceError",
    "TypeError",
    "ConversionError",
};
// This checks the number of names, not their order. A new or moved alternative needs its name at
// the same position in the table, or kind_name and the debug form show the name of another kind.
static_assert(std::variant_size_v<decltype(CompilerError::v)> == kCompilerErrorKindCount);

// The names as text, sorted by their bytes and joined by ", ".
std::string sorted_names(const std::vector<Symbol>& names) {
  std::vector<std::string_view> texts;
  texts.reserve(names.size());
  for (Symbol s : names) texts.push_back(s.str());
  // Sorting makes the text independent of the order in which the names were gathered: y, x and x,
  // y both give "x, y". The order is by bytes, so B comes before a and x10 before x2.
  std::sort(texts.begin(), texts.end());
  std::string out;
  for (std::string_view t : texts) {
    if (!out.empty()) out += ", ";
    out += t;
  }
  return out;
}

// A fixed value: the shortest positional decimal (1.0 as 1), NaN, inf, -inf.
std::string fixed_value_text(double x) { return format_float_positional(x); }

// The elements without brackets, since the message formats supply them: a subscript of 1 and the
// string k gives 1, "k", which a message shows as x[1, "k"].
std::string subscript_list(const Subscript& s) {
  std::string text;
  ast::StringSink sink(text);
  write_subscript_elements(sink, s, ", ");
  return text;
}

// The one source of message text, behind both fmt and message. There is no catch-all lambda here,
// unlike in code and write_debug, so a new alternative needs its own case. Every lambda must
// return the same type, as std::visit requires.
std::string message_text(const CompilerError& e) {
  return std::visit(
      Overloaded{
          [](const ce::DanglingBoundVariable& x) {
            // Only the binder index is shown; the loc kept with the error appears in the debug
            // form.
            return fmt::format(
                "Internal error: dangling bound variable `bvar({})` found while evaluating an expression.",
                x.index.binder_index);
          },
          [](const ce::MissingPlaceholderValue& x) {
            return fmt::format(
                "Missing value for placeholder `{}` (declared as {}).\n\nPossible fix: provide a value for it in the "
                "instance data.",
                x.name.str(), x.spec.repr_text());
          },
          [](const ce::UndefinedInstanceValue& x) {
            // Without candidates a list of expected names would be blank, so the hint says that no
            // instance data is accepted. With candidates n and a it reads "expected one of: a, n".
            const std::string hint =
                x.candidates.empty()
                    ? std::string("the model declares no placeholders or category labels, so it accepts no instance "
                                  "data")
                    : "expected one of: " + sorted_names(x.candidates);
            return fmt::format("Unknown instance data entry `{}`; {}", x.name.str(), hint);
          },
          [](const ce::MissingCategoryLabel& x) {
            return fmt::format(
                "Missing value for category label `{}`.\n\nPossible fix: provide its labels in the instance data or "
                "generation config.",
                x.name.str());
          },
          [](const ce::ConflictingNameWithNonPlaceholder& x) {
            return fmt::format(
                "Instance data entry `{}` conflicts with an existing {} of the same name.\n\nOnly placeholders and "
                "category labels can receive instance data.",
                x.name.str(), model::namespace_item_kind_text(x.kind));
          },
          [](const ce::CyclicParameterDependency& x) {
            std::string cycle;
            for (const model::ParameterRef& r : x.cycle) {
              // The references are joined exactly as stored, and the first is not repeated at the
              // end by this loop. A cycle stored as a, b, a reads "a -> b -> a"; stored as a, b it
              // reads "a -> b".
              if (!cycle.empty()) cycle += " -> ";
              cycle += r.name.str();
            }
            return fmt::format(
                "Cyclic dependency between model parameters: {}.\n\nPossible fix: break the cycle by removing one of "
                "the references forming the cycle.",
                cycle);
          },
          [](const ce::InvalidApplication& x) {
            return fmt::format(
                "Internal error: cannot call `{}` as a function because the expression did not evaluate to a "
                "function value.",
                format_value(x.head));
          },
          [](const ce::Impossible& x) { return fmt::format("Internal error: {}.", x.message); },
          [](const ce::IndexOutOfBound& x) {
            // All three numbers are printed as stored: index 5, dim 0 and size 3 give "Index 5 is
            // out of bounds for axis 0, which has size 3".
            return fmt::format("Index {} is out of bounds for axis {}, which has size {}", x.index, x.dim, x.size);
          },
          [](const ce::JaggedSubscriptOutOfBound& x) {
            // These subscripts are a list of values rather than a Subscript, so they are joined
            // here with format_value instead of going through subscript_list.
            std::string list;
            for (std::size_t i = 0; i < x.subscripts.size(); ++i) {
              if (i > 0) list += ", ";
              list += format_value(x.subscripts[i]);
            }
            return fmt::format("Subscript [{}] is out of bounds for the jagged array", list);
          },
          [](const ce::StepCannotBeZero& x) {
            // The construct is placed right after "The step of a", so its text has to read as a
            // noun in that position.
            return fmt::format("The step of a {} cannot be zero.\n\nPossible fix: use a non-zero step.", x.construct);
          },
          [](const ce::EmptyFold& x) {
            return fmt::format(
                "`{}` requires a non-empty collection.\n\nPossible fix: ensure the iterated range, set, or array is "
                "non-empty.",
                ast::display(x.op));
          },
          [](const ce::JsonSerializeError& x) {
            // The format adds the closing period, so a stored message that ends in one would show
            // two. The same holds for Impossible and ZelqaConstraintHintError, while ZelqaError's
            // message is printed last with nothing added.
            return fmt::format("Internal error: failed to serialize to JSON: {}.", x.message);
          },
          [](const ce::ZelqaError& x) { return fmt::format("Failed to build the ZELQA instance: {}", x.message); },
          [](const ce::LenAtExceedsDimension& x) {
            // With index 2 and shape_len 2 the text reads "len_at(2) exceeds the 2 dimension(s)":
            // shape_len is the number of axes, not the length of one.
            return fmt::format(
                "Internal error: `len_at({})` exceeds the {} dimension(s) of the array.\n\nThis should have been "
                "caught by the type checker.",
                x.index, x.shape_len);
          },
          [](const ce::PositiveLenAtOnJaggedArray& x) {
            return fmt::format(
                "Internal error: `len_at({})` on a jagged array (only `len_at(0)` is allowed).\n\nThis should have "
                "been caught by the type checker.",
                x.index);
          },
          [](const ce::InvalidDictKey& x) {
            return fmt::format(
                "Dict key `{}` was not found in the dict.\n\nPossible fix: make sure an entry with this key exists in "
                "the data.",
                format_value(x.value));
          },
          [](const ce::UndefinedFixedVariable& x) {
            return fmt::format(
                "Unknown decision variable(s) in `fixed_variables`: {}.\n\nOnly variables defined in the problem can "
                "be fixed.",
                sorted_names(x.names));
          },
          [](const ce::FixedValueOutOfDomain& x) {
            // The name is passed twice, once for the element and once for the variable.
            // domain_phrase brings its own word and quotes, so its place in the format is bare:
            // value 1.0 for x at 5 with one axis of 3 gives the value as 1, the element as x[5]
            // and the domain as shape `(3)`. A dictionary domain must have its key set here, since
            // domain_phrase throws InternalError without it.
            return fmt::format(
                "The fixed value `{}` is assigned to `{}[{}]`, which is outside the {} of decision variable `{}`.\n\n"
                "Possible fix: use a subscript within the variable's shape or declared keys.",
                fixed_value_text(x.value), x.name.str(), subscript_list(x.subscript), domain_phrase(x.domain),
                x.name.str());
          },
          [](const ce::ZelqaConstraintHintError& x) {
            return fmt::format("Internal error: failed to register constraint hints on the ZELQA instance: {}.",
                               x.message);
          },
          [](const ce::ScalarFixedValueForIndexedVariable& x) {
            // There is no subscript to show, so the domain tells the user what the variable looks
            // like, as in "which has shape `(2,3)`". The key set of a dictionary domain is needed
            // here too.
            return fmt::format(
                "The scalar fixed value `{}` is assigned to the non-scalar decision variable `{}`, which has {}.\n\n"
                "Possible fix: fix each element individually.",
                fixed_value_text(x.value), x.name.str(), domain_phrase(x.domain));
          },
          [](const ce::SubscriptedFixedValueForScalarVariable& x) {
            // The name fills three places: the element that was given, the variable that is
            // scalar, and the target to use instead. The domain is left out because a scalar has
            // no axes or keys to name.
            return fmt::format(
                "The fixed value `{}` is assigned to `{}[{}]`, but `{}` is a scalar decision variable.\n\nPossible "
                "fix: assign it to `{}` directly.",
                fixed_value_text(x.value), x.name.str(), subscript_list(x.subscript), x.name.str(), x.name.str());
          },
          [](const model::DelayedArrayError& x) { return x.message(); },
          [](const DVarNamespaceError& x) { return x.message(); },
          [](const ConstraintNamespaceError& x) { return x.message(); },
          [](const ConstraintDetectionError& x) { return x.message(); },
          [](const model::JaggedArrayError& x) { return x.message(); },
          [](const InstanceGenerationError& x) { return x.message(); },
          [](const model::NamespaceError& x) { return x.message(); },
          [](const typing::TypeError& x) { return x.message(); },
          [](const typing::ConversionError& x) { return x.message(); },
      },
      e.v);
}

}  // namespace

// The name is found by position alone: index 2 gives "UndefinedInstanceValue".
std::string_view CompilerError::kind_name() const { return kCompilerErrorKindNames[v.index()]; }

ErrorCode CompilerError::code() const {
  // For the compiler's own kinds the position is the code number, so IndexOutOfBound at position 8
  // is CE 8 and EmptyFold at position 11 is CE 11. Inserting or moving an alternative before
  // TensorError therefore changes the codes of those after it, and the rows of the error code
  // table have to follow.
  if (v.index() < static_cast<std::size_t>(CompilerErrorKind::TensorError))
    return ErrorCode{"CE", static_cast<std::uint32_t>(v.index())};
  // ConstraintDetectionError holds its code as a data member, not a method, so it has its own
  // lambda. Being no template, that lambda is preferred over the generic one for this type.
  return std::visit(Overloaded{
                        [](const ConstraintDetectionError& x) { return x.code; },
                        [](const auto& x) -> ErrorCode {
                          // std::visit instantiates this lambda for the early alternatives as
                          // well, even though they have already returned, so the call must compile
                          // away for types without code(). A wrapped error added later needs a
                          // code() method, since without one it compiles and yields an empty
                          // ErrorCode.
                          if constexpr (requires { x.code(); }) {
                            return x.code();
                          } else {
                            // The first 22 variants were answered above.
                            return ErrorCode{};
                          }
                        },
                    },
                    v);
}

// A constraint detection error carries its own kind, which takes precedence over the table row for
// its code. The other alternatives take the kind from the row, so errors with the same code share
// it.
ExceptionKind CompilerError::exception_kind() const {
  if (const auto* d = std::get_if<ConstraintDetectionError>(&v)) return d->kind;
  return error_code_row(code()).kind;
}

// Follows the same split as exception_kind, so that both answers about one error come from the
// same source.
bool CompilerError::is_internal() const {
  if (const auto* d = std::get_if<ConstraintDetectionError>(&v)) return d->internal;
  return error_code_row(code()).internal;
}

// The whole text is built first and handed over in a single write, whose result is returned.
bool CompilerError::fmt(ast::TextSink& out) const { return out.write(message_text(*this)); }

std::string CompilerError::message() const { return message_text(*this); }

void write_debug(ast::DebugOut& o, const CompilerError& e) {
  const std::string_view name = e.kind_name();
  // Alternatives with named fields print as a record. Those with just a message text, and the
  // wrapped errors caught by the last lambda, print as a tuple under the kind name. That lambda
  // also takes any new alternative without a case of its own, which then needs a debug form
  // itself.
  std::visit(Overloaded{
                 [&](const ce::DanglingBoundVariable& x) {
                   ast::write_record(o, name, ast::field("index", x.index), ast::field("loc", x.loc));
                 },
                 [&](const ce::MissingPlaceholderValue& x) {
                   ast::write_record(o, name, ast::field("name", x.name), ast::field("spec", x.spec));
                 },
                 [&](const ce::UndefinedInstanceValue& x) {
                   // The candidates appear here in their stored order, while the message sorts
                   // them.
                   ast::write_record(o, name, ast::field("name", x.name), ast::field("candidates", x.candidates));
                 },
                 [&](const ce::MissingCategoryLabel& x) { ast::write_record(o, name, ast::field("name", x.name)); },
                 [&](const ce::ConflictingNameWithNonPlaceholder& x) {
                   ast::write_record(o, name, ast::field("name", x.name), ast::field("kind", x.kind));
                 },
                 [&](const ce::CyclicParameterDependency& x) {
                   // The references are written whole, where the message shows just their names.
                   ast::write_record(o, name, ast::field("cycle", x.cycle));
                 },
                 [&](const ce::InvalidApplication& x) {
                   ast::write_record(o, name, ast::field("head", x.head), ast::field("loc", x.loc));
                 },
                 [&](const ce::Impossible& x) { ast::write_record(o, name, ast::field("message", x.message)); },
                 [&](const ce::IndexOutOfBound& x) {
                   ast::write_record(o, name, ast::field("index", x.index), ast::field("dim", x.dim),
                                     ast::field("size", x.size));
                 },
                 [&](const ce::JaggedSubscriptOutOfBound& x) {
                   ast::write_record(o, name, ast::field("subscripts", x.subscripts));
                 },
                 [&](const ce::StepCannotBeZero& x) {
                   ast::write_record(o, name, ast::field("construct", x.construct));
                 },
                 [&](const ce::EmptyFold& x) { ast::write_record(o, name, ast::field("operator", x.op)); },
                 [&](const ce::JsonSerializeError& x) { ast::write_tuple(o, name, x.message); },
                 [&](const ce::ZelqaError& x) { ast::write_tuple(o, name, x.message); },
                 [&](const ce::LenAtExceedsDimension& x) {
                   ast::write_record(o, name, ast::field("index", x.index), ast::field("shape_len", x.shape_len));
                 },
                 [&](const ce::PositiveLenAtOnJaggedArray& x) {
                   ast::write_record(o, name, ast::field("index", x.index));
                 },
                 [&](const ce::InvalidDictKey& x) { ast::write_record(o, name, ast::field("value", x.value)); },
                 [&](const ce::UndefinedFixedVariable& x) { ast::write_record(o, name, ast::field("names", x.names)); },
                 [&](const ce::FixedValueOutOfDomain& x) {
                   // The value is written as a plain field and not through fixed_value_text, so
                   // its debug form may differ from the message.
                   ast::write_record(o, name, ast::field("name", x.name), ast::field("value", x.value),
                                     ast::field("subscript", x.subscript), ast::field("domain", x.domain));
                 },
                 [&](const ce::ZelqaConstraintHintError& x) { ast::write_tuple(o, name, x.message); },
                 [&](const ce::ScalarFixedValueForIndexedVariable& x) {
                   ast::write_record(o, name, ast::field("name", x.name), ast::field("value", x.value),
                                     ast::field("domain", x.domain));
                 },
                 [&](const ce::SubscriptedFixedValueForScalarVariable& x) {
                   ast::write_record(o, name, ast::field("name", x.name), ast::field("value", x.value),
                                     ast::field("subscript", x.subscript));
                 },
                 [&](const auto& wrapped) { ast::write_tuple(o, name, wrapped); },
             },
             e.v);
}

}  // namespace corvane::compiler
