// Texts, codes, exception kinds and debug forms of model and namespace
// errors, and the lifts of other errors into model errors.
#include "corvane_model/model_error.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "corvane_ast/printer.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace corvane::model {

namespace {

// Supplies what is reported for a ModelError or NamespaceError. Fixed attributes sit in tables
// expanded from model_errors.def and are looked up by the index of the error's variant, so entries
// and variant alternatives must keep the same order. Model errors past the end of their table wrap
// an error from another layer, and their code, exception kind and internal flag come from a visit
// instead. Messages and debug forms are built by visits over all alternatives. The functions at
// the end lift typing, namespace and conversion errors into model errors, and from_typing_error
// brings the call stack along.
struct CatalogueEntry {
  std::string_view name;
  std::string_view prefix;
  std::uint32_t number;
  ExceptionKind exception;
  bool internal;
  std::string_view title;
};

// The size is written out by hand: an extra entry in the .def file fails to compile, but a missing
// one would leave a last row with empty texts. The size also marks where the wrapping errors begin
// in code(), exception_kind() and is_internal().
constexpr std::array<CatalogueEntry, 9> kModelCatalogue = {{
#define CORVANE_MODEL_ERROR(Name, Prefix, Number, Exception, Internal, Title, Template) \
  {#Name, Prefix, Number, ExceptionKind::Exception, Internal, Title},
#include "corvane_model/model_errors.def"
}};

// The .def file is included several times with one of its two macros defined each time, so it must
// supply an empty default for the other and undefine them at its end.
constexpr std::array<CatalogueEntry, 3> kNamespaceCatalogue = {{
#define CORVANE_NAMESPACE_ERROR(Name, Prefix, Number, Exception, Internal, Title, Template) \
  {#Name, Prefix, Number, ExceptionKind::Exception, Internal, Title},
#include "corvane_model/model_errors.def"
}};

// The last four names are added by hand, since the wrapping errors have no catalogue entry. After
// nine generated names, SarvikError has index 9 and ConversionError index 12, and the variant's
// alternatives must stand in that order for variant_name() to be right.
constexpr std::array<std::string_view, kModelErrorKindCount> kModelVariantNames = {
#define CORVANE_MODEL_ERROR(Name, Prefix, Number, Exception, Internal, Title, Template) #Name,
#include "corvane_model/model_errors.def"
    "SarvikError", "Namespace", "TypeError", "ConversionError",
};

// The names' texts sorted byte-wise and joined with ", ".
std::string joined_sorted(std::vector<Symbol> names) {
  // Compares the texts, so the order in a message does not depend on how symbols themselves
  // compare. The vector is the function's own copy, and the caller's order is left alone. Repeated
  // names stay, and an empty list gives an empty text, shown as [] in the messages.
  std::sort(names.begin(), names.end(), [](Symbol a, Symbol b) { return a.str() < b.str(); });
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) out += ", ";
    out += names[i].str();
  }
  return out;
}

// Keeps the given order, unlike joined_sorted, and puts each text in backquotes.
std::string joined_quoted(const std::vector<std::string>& texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i != 0) out += ", ";
    out += '`';
    out += texts[i];
    out += '`';
  }
  return out;
}

// Both the message and the debug form of ConflictingConstraintDefinition go through this check, so
// an error built without its constraints throws when it is printed, not when it is made.
const Constraint& deref(const std::shared_ptr<const Constraint>& c) {
  if (!c) throw InternalError("a conflicting constraint definition holds no constraint");
  return *c;
}

}  // namespace

// ---- NamespaceItemKind -------------------------------------------------

std::string_view namespace_item_kind_text(NamespaceItemKind k) {
  // Wording for messages, while namespace_item_kind_name gives the identifier used in debug
  // output. There is no default case; a value outside the enumerators reaches the throw.
  switch (k) {
    case NamespaceItemKind::DecisionVariable: return "decision variable";
    case NamespaceItemKind::Placeholder: return "placeholder";
    case NamespaceItemKind::NamedExpr: return "named expression";
    case NamespaceItemKind::CategoryLabel: return "category label";
  }
  throw InternalError("unknown namespace item kind");
}

std::string_view namespace_item_kind_name(NamespaceItemKind k) {
  switch (k) {
    case NamespaceItemKind::DecisionVariable: return "DecisionVariable";
    case NamespaceItemKind::Placeholder: return "Placeholder";
    case NamespaceItemKind::NamedExpr: return "NamedExpr";
    case NamespaceItemKind::CategoryLabel: return "CategoryLabel";
  }
  throw InternalError("unknown namespace item kind");
}

void write_debug(ast::DebugOut& o, NamespaceItemKind k) { o.unit(namespace_item_kind_name(k)); }

// ---- NameSet -------------------------------------------------------------

NameSet::NameSet(std::vector<Symbol> names) : names_(std::move(names)) {
  // Sorting is needed for the next step too: std::unique drops only neighbouring repeats, and
  // equal symbols have equal texts and so end up side by side. The names b, a, b become a, b.
  std::sort(names_.begin(), names_.end(), [](Symbol a, Symbol b) { return a.str() < b.str(); });
  names_.erase(std::unique(names_.begin(), names_.end()), names_.end());
}

// Scans by symbol equality and so does not rely on the text order of names_.
bool NameSet::contains(Symbol s) const { return std::find(names_.begin(), names_.end(), s) != names_.end(); }

// Entries come out in text order without repeats, as the constructor left them, so equal sets
// print alike.
void write_debug(ast::DebugOut& o, const NameSet& s) { o.set().entries(s.names().begin(), s.names().end()).finish(); }

// ---- NamespaceError ------------------------------------------------------

std::string_view NamespaceError::variant_name() const { return kNamespaceCatalogue[v.index()].name; }

ErrorCode NamespaceError::code() const {
  // The variant's index is the row number, so the three alternatives must be declared in the order
  // of their .def entries; a swap would compile and report the wrong code.
  const CatalogueEntry& e = kNamespaceCatalogue[v.index()];
  return ErrorCode{e.prefix, e.number};
}

std::string_view NamespaceError::title() const { return kNamespaceCatalogue[v.index()].title; }

// The visit has no catch-all, so a new alternative does not compile until it has a text here.
std::string NamespaceError::message() const {
  return std::visit(
      Overloaded{
          [](const nse::UndefinedParameter& e) {
            return fmt::format(
                "No placeholder, named expression, decision variable, or category label named `{}` is defined.\n\n"
                "Currently defined names:\n  - decision variables: [{}]\n  - placeholders: [{}]\n"
                "  - named expressions: [{}]\n  - category labels: [{}]",
                e.name.str(), joined_sorted(e.decision_vars.names()), joined_sorted(e.placeholders.names()),
                joined_sorted(e.named_exprs.names()), joined_sorted(e.category_labels.names()));
          },
          [](const nse::ConflictingName& e) {
            // Stays empty when the existing item has no type, and the sentence then ends after the
            // kind: "already used by a placeholder." With a type, " of type" and the displayed
            // type follow.
            std::string type_part;
            if (e.type_) type_part = " of type `" + ast::display(*e.type_) + "`";
            return fmt::format("The name `{}` is already used by a {}{}.\n\nPossible fix: choose a different name.",
                               e.name.str(), namespace_item_kind_text(e.kind), type_part);
          },
          [](const nse::UndefinedCategoryLabel& e) {
            // The labels are a plain list here, not a NameSet, so joined_sorted does the ordering
            // that the message needs.
            return fmt::format("Undefined category label `{}`; available category labels: [{}]", e.name.str(),
                               joined_sorted(e.labels));
          },
      },
      v);
}

void write_debug(ast::DebugOut& o, const NamespaceError& e) {
  std::visit(Overloaded{
                 [&](const nse::UndefinedParameter& x) {
                   o.record("UndefinedParameter")
                       .field("name", x.name)
                       .field("decision_vars", x.decision_vars)
                       .field("placeholders", x.placeholders)
                       .field("named_exprs", x.named_exprs)
                       .field("category_labels", x.category_labels)
                       .finish();
                 },
                 [&](const nse::ConflictingName& x) {
                   // The names given to field() are output text and are spelled like the members,
                   // including the underscore of type_.
                   o.record("ConflictingName").field("name", x.name).field("kind", x.kind).field("type_", x.type_).finish();
                 },
                 [&](const nse::UndefinedCategoryLabel& x) {
                   o.record("UndefinedCategoryLabel").field("name", x.name).field("labels", x.labels).finish();
                 },
             },
             e.v);
}

void write_debug(ast::DebugOut&, const NamespaceCallStackItem&) {
  throw InternalError("a namespace error holds a call-stack frame, but that frame type has no values");
}

// ---- ModelError ----------------------------------------------------------

std::string_view ModelError::variant_name() const { return kModelVariantNames[v.index()]; }

// Conversion errors have no catalogue row to hold an exception kind, so it is chosen here from the
// error's own kind. A new kind needs a case, or it reaches the throw at the end.
ExceptionKind conversion_exception_kind(typing::ConversionErrorKind k) {
  using K = typing::ConversionErrorKind;
  switch (k) {
    // These concern operands or shapes that do not fit the operation, reported as a type problem.
    case K::CouldNotConvertValue:
    case K::ShapeError:
    case K::UnsupportedComparisonOperatorOnCategoryLabel:
    case K::CategoryLabelCannotBeConstrained:
    case K::InvalidLogicalOperationInvolvingDecisionVariable:
      return ExceptionKind::TypeError;
    // Here the kind of operand is acceptable and the value itself is the trouble, such as a key of
    // -1 where a natural is required.
    case K::ValueOutOfRange:
    case K::JaggedArrayDepthUndetermined:
    case K::DivideByZero:
    case K::ZelqaCoefficientError:
      return ExceptionKind::ValueError;
    case K::InvalidConstraintSense:
      return ExceptionKind::ModelingError;
  }
  throw InternalError("unknown conversion error kind");
}

ErrorCode ModelError::code() const {
  // Indices 0 to 8 are answered by the table; 9 to 12 are the wrapping errors and go on to the
  // visit.
  if (v.index() < kModelCatalogue.size()) {
    const CatalogueEntry& e = kModelCatalogue[v.index()];
    return ErrorCode{e.prefix, e.number};
  }
  // Type and conversion errors share the prefix TE, and the offset of 500 keeps them apart:
  // conversion error number 3 becomes 503. Type error numbers must therefore stay below that
  // range. The generic arm is there because a visitor must accept every alternative; the catalogue
  // kinds have already returned.
  return std::visit(Overloaded{
                        [](const me::SarvikError& e) { return ErrorCode{"IE", e.number}; },
                        [](const me::Namespace& e) { return e.error.code(); },
                        [](const me::TypeError& e) { return ErrorCode{"TE", e.error.number()}; },
                        [](const me::ConversionError& e) { return ErrorCode{"TE", 500 + e.error.number()}; },
                        [](const auto&) -> ErrorCode { throw InternalError("model error without a code"); },
                    },
                    v);
}

ExceptionKind ModelError::exception_kind() const {
  if (v.index() < kModelCatalogue.size()) return kModelCatalogue[v.index()].exception;
  // A namespace error answers for itself and a conversion error is sorted by its kind, while
  // SarvikError and TypeError each have one fixed kind.
  return std::visit(Overloaded{
                        [](const me::SarvikError&) { return ExceptionKind::CompileError; },
                        [](const me::Namespace& e) { return e.error.exception_kind(); },
                        [](const me::TypeError&) { return ExceptionKind::TypeError; },
                        [](const me::ConversionError& e) { return conversion_exception_kind(e.error.kind()); },
                        [](const auto&) -> ExceptionKind { throw InternalError("model error without a class"); },
                    },
                    v);
}

bool ModelError::is_internal() const {
  if (v.index() < kModelCatalogue.size()) return kModelCatalogue[v.index()].internal;
  // SarvikError always counts as internal and a conversion error never does; for namespace and
  // type errors the wrapped error decides.
  return std::visit(Overloaded{
                        [](const me::SarvikError&) { return true; },
                        [](const me::Namespace& e) { return e.error.is_internal(); },
                        [](const me::TypeError& e) { return e.error.is_internal(); },
                        [](const me::ConversionError&) { return false; },
                        [](const auto&) -> bool { throw InternalError("model error without a flag"); },
                    },
                    v);
}

// The tables drop the Template argument of the .def macro, so the wording of the catalogue errors
// is composed here. As there is no catch-all arm, an alternative without a text does not compile.
std::string ModelError::message() const {
  return std::visit(
      Overloaded{
          [](const me::InconsistentDimensionAndShape& e) {
            // Entries are joined by ", ", so a shape of 2 and 3 is shown as [2, 3] and an empty
            // one as [].
            std::string shape;
            for (std::size_t i = 0; i < e.shape.size(); ++i) {
              if (i != 0) shape += ", ";
              shape += shape_entry_text(e.shape[i]);
            }
            return fmt::format(
                "Dimension mismatch: placeholder `{}` is declared to be of dimension {}, but given inconsistent "
                "shape [{}]",
                e.name.str(), e.dim, shape);
          },
          [](const me::ConflictingPlaceholderParameters& e) {
            // The two lists name the parameters that clash, each in backquotes and in the order
            // the error holds them.
            return fmt::format(
                "Conflicting placeholder parameters for `{}`.\n\nCannot specify both dict-related parameters ({}) "
                "and array-related parameters ({}).",
                e.name.str(), joined_quoted(e.dict_params), joined_quoted(e.array_params));
          },
          [](const me::ConflictingDecisionVariableParameters& e) {
            return fmt::format(
                "Conflicting decision variable parameters for `{}`.\n\nCannot specify both `dict_keys` and `shape`.",
                e.name.str());
          },
          [](const me::NestedConstraintNotSupported&) {
            // Wrapped in std::string because std::visit needs the same return type from all arms,
            // and a bare literal would give a pointer.
            return std::string(
                "Nested comparisons are not supported in constraints yet.\n\nA constraint must be a single `<=`, "
                "`>=`, or `==` comparison.");
          },
          [](const me::JaggedArrayConstraintNotSupported&) {
            return std::string(
                "Constraints comparing jagged arrays are not supported.\n\nPossible fix: compare regular arrays or "
                "scalar elements instead.");
          },
          [](const me::ConflictingConstraintDefinition& e) {
            // Both constraints must be present, as deref throws on a null pointer; each is printed
            // with the place of its own definition so the two can be compared.
            return fmt::format(
                "Constraint `{}` has a conflicting definition.\n\n  existing: {}\n      defined at: {}\n  new: {}\n"
                "      defined at: {}\n\nPossible fix: use a unique name or make the definitions identical.",
                e.name, constraint_text(deref(e.existing)), src_span_text(e.existing_loc),
                constraint_text(deref(e.new_)), src_span_text(e.new_loc));
          },
          [](const me::InconsistentConstraintDimension& e) {
            // Numbered placeholders, since the name appears twice in the text but is passed once.
            return fmt::format(
                "Constraint `{0}` is defined again with a different number of subscripts.\n\nThe existing definition "
                "uses {1} subscript(s), but the new one uses {2}.\n\nPossible fix: give every definition of `{0}` the "
                "same number of subscripts, or use a different constraint name.",
                e.name, e.expected_dim, e.actual_dim);
          },
          [](const me::ConstraintMustBeComparison& e) {
            return fmt::format(
                "A constraint must be defined by a comparison expression such as `x + y <= b`, but got `{}`.\n\n"
                "Possible fix: write the constraint as a `<=`, `>=`, or `==` comparison.",
                e.expression);
          },
          [](const me::NamedExprNotZelqaStorable& e) {
            // Name and type arrive as finished texts, so nothing is looked up or formatted from a
            // type here.
            return fmt::format(
                "The named expression `{}` has type `{}`, which cannot be stored as an ZELQA NamedFunction.\n\n"
                "Only the following types can be stored:\n  - numeric scalars\n  - tensors of numeric scalars\n"
                "  - dicts of numeric scalars with a fully known key set\n\nPossible fix: pass "
                "`save_in_zelqa=False` or change the definition to a supported type.",
                e.name, e.type_name);
          },
          [](const me::SarvikError& e) { return e.message; },
          [](const me::Namespace& e) { return e.error.message(); },
          [](const me::TypeError& e) { return e.error.message(); },
          [](const me::ConversionError& e) { return e.error.message(); },
      },
      v);
}

// Follows the alternatives one by one: those with data print as records with named fields, those
// without as a bare name, and the wrapping errors as a tuple around the inner error's own debug
// form. Record names are written out here and are not taken from kModelVariantNames, so a rename
// has to be made in both places.
void write_debug(ast::DebugOut& o, const ModelError& e) {
  std::visit(Overloaded{
                 [&](const me::InconsistentDimensionAndShape& x) {
                   o.record("InconsistentDimensionAndShape")
                       .field("name", x.name)
                       .field("dim", x.dim)
                       .field("shape", x.shape)
                       .finish();
                 },
                 [&](const me::ConflictingPlaceholderParameters& x) {
                   o.record("ConflictingPlaceholderParameters")
                       .field("name", x.name)
                       .field("dict_params", x.dict_params)
                       .field("array_params", x.array_params)
                       .finish();
                 },
                 [&](const me::ConflictingDecisionVariableParameters& x) {
                   o.record("ConflictingDecisionVariableParameters").field("name", x.name).finish();
                 },
                 [&](const me::NestedConstraintNotSupported&) { o.unit("NestedConstraintNotSupported"); },
                 [&](const me::JaggedArrayConstraintNotSupported&) { o.unit("JaggedArrayConstraintNotSupported"); },
                 [&](const me::ConflictingConstraintDefinition& x) {
                   // Prints the constraints themselves, not the pointers. The member new_ appears
                   // as new, which C++ does not allow as a member name.
                   o.record("ConflictingConstraintDefinition")
                       .field("name", x.name)
                       .field("existing", deref(x.existing))
                       .field("existing_loc", x.existing_loc)
                       .field("new", deref(x.new_))
                       .field("new_loc", x.new_loc)
                       .finish();
                 },
                 [&](const me::InconsistentConstraintDimension& x) {
                   o.record("InconsistentConstraintDimension")
                       .field("name", x.name)
                       .field("expected_dim", x.expected_dim)
                       .field("actual_dim", x.actual_dim)
                       .finish();
                 },
                 [&](const me::ConstraintMustBeComparison& x) {
                   o.record("ConstraintMustBeComparison").field("expression", x.expression).finish();
                 },
                 [&](const me::NamedExprNotZelqaStorable& x) {
                   o.record("NamedExprNotZelqaStorable").field("name", x.name).field("type_name", x.type_name).finish();
                 },
                 [&](const me::SarvikError& x) {
                   // This error holds its number and message directly and has no inner object to
                   // print, so the inner record is written by hand to give it the same nested form
                   // as the other wrapping errors.
                   o.tuple("SarvikError")
                       .field_with([&](ast::DebugOut& out) {
                         out.record("SarvikConversionError")
                             .field("number", x.number)
                             .field("message", x.message)
                             .finish();
                       })
                       .finish();
                 },
                 [&](const me::Namespace& x) { o.tuple("Namespace").field(x.error).finish(); },
                 [&](const me::TypeError& x) { o.tuple("TypeError").field(x.error).finish(); },
                 [&](const me::ConversionError& x) { o.tuple("ConversionError").field(x.error).finish(); },
             },
             e.v);
}

// ---- Lifts ---------------------------------------------------------------

ModelErrorWithStack model_error(ModelError e) { return ModelErrorWithStack(std::move(e)); }

// Wraps the error and carries its call stack over frame by frame in the same order. The argument
// is owned, so the error and the frames are moved, not copied.
ModelErrorWithStack from_typing_error(typing::TypingError e) {
  // Moves only the error member out of e; the call stack is still whole for the loop below.
  ModelErrorWithStack out(ModelError{me::TypeError{std::move(e.error)}});
  out.call_stack.frames.reserve(e.call_stack.frames.size());
  // The reference is not const so that each frame can be moved into its shared, read-only holder;
  // copies of the model error then share the frame.
  for (typing::TypingCallstackItem& f : e.call_stack.frames) {
    out.call_stack.frames.emplace_back(
        model_frame::Typing{std::make_shared<const typing::TypingCallstackItem>(std::move(f))});
  }
  return out;
}

ModelErrorWithStack from_namespace_error(NamespaceErrorWithStack e) {
  // The frame type of namespace errors has no values, so there is nothing
  // to carry over.
  if (!e.call_stack.frames.empty()) throw InternalError("a namespace error holds call-stack frames");
  // The stack is known to be empty here, so dropping it loses nothing.
  return model_error(me::Namespace{std::move(e.error)});
}

// For a namespace error that never had a call stack attached, so no check for frames is needed.
ModelErrorWithStack from_namespace_error(NamespaceError e) { return model_error(me::Namespace{std::move(e)}); }

// A conversion error comes without a call stack, so the result starts with an empty one.
ModelErrorWithStack from_conversion_error(typing::ConversionError e) {
  return model_error(me::ConversionError{std::move(e)});
}

// Rewords a type mismatch in the terms of the caller: description replaces the expected type,
// while the actual type and the location are kept. Other errors are lifted unchanged.
ModelErrorWithStack from_bound_typing_error(typing::TypingError e, std::string description) {
  // The pointer leads into e, so the parts are taken before e goes out of use. This branch builds
  // a new error without the call stack; when the test fails, nothing has been moved and the final
  // line can hand over e whole, frames included.
  if (auto* mismatch = std::get_if<typing::te::TypeMismatch>(&e.error.v)) {
    typing::te::TypeMismatch lifted{std::move(description), std::move(mismatch->actual), mismatch->loc};
    return model_error(me::TypeError{typing::TypeError(std::move(lifted))});
  }
  return from_typing_error(std::move(e));
}

}  // namespace corvane::model
