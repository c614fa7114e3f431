/*
 * Turns the source of a detected constraint into a stream of its members, each with its constraint
 * id, a typing context and, for a family, the bound variables and their values. The domain decides
 * the stream: a single or instantiated source yields one member, a family one per element of its
 * evaluated domain set. Errors come at two moments: converting, typing and evaluating the detected
 * subscripts or domain fails while the stream is built, whereas a member that the constraint
 * namespace does not have is reported by next(). The streams keep a reference to the compiler,
 * which must therefore outlive them.
 */
#include "corvane_constraint_detection/mapping/source_instances.h"

#include <utility>

#include "corvane_ast/pattern_ops.h"
#include "corvane_ast/print_sink.h"
#include "corvane_constraint_detection/errors/constraint_detection_error.h"
#include "corvane_constraint_detection/mapping/family_member_ids.h"
#include "corvane_constraint_detection/mapping/variables_collection.h"
#include "corvane_model/namespace.h"
#include "corvane_typing/checked_set.h"
#include "corvane_typing/normalize.h"
#include "corvane_typing/pattern_check.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/errors/compile_error_lifts.h"
#include "corvane_zelqa_compiler/errors/instance_data_value_text.h"
#include "corvane_zelqa_compiler/eval/expr_eval.h"
#include "corvane_zelqa_compiler/operations/lambda_pattern.h"
#include "corvane_zelqa_compiler/operations/set_iterator.h"
#include "corvane_zelqa_compiler/operations/subscript_items.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"

namespace corvane::detection {

using compiler::CompileError;
using compiler::ConstraintSubscript;

// Wraps in two steps, first as a detection error and then as a compile error, so that conversion
// failures leave through the same error type as typing and evaluation failures.
CompileError detected_term_error(sarvik_conversion::SarvikConversionError e) {
  return compiler::from_detection_error(to_compiler_error(ConstraintDetectionError::sarvik(std::move(e))));
}

namespace {

// Items are joined by a comma and a space inside brackets: items written as 7 and 0 give "[7, 0]".
// An empty subscript, which is what a single constraint has, gives "[]".
std::string subscript_text(const ConstraintSubscript& s) {
  std::string out = "[";
  ast::StringSink sink(out);
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i > 0) sink.write(", ");
    compiler::write_instance_data_value(sink, s[i]);
  }
  out += "]";
  return out;
}

// The member's id, or ConstraintOutOfDomain naming the subscript.
Result<compiler::ConstraintId, CompileError> member_id(std::optional<compiler::ConstraintId> id, const std::string& name,
                                                       const ConstraintSubscript& s) {
  // The subscript's text is built only on failure, so a member that is found costs no formatting.
  if (id) return *id;
  return err(
      compiler::from_detection_error(compiler::ConstraintDetectionError::out_of_domain(subscript_text(s), name)));
}

// A detected expression back in the model, typed in the namespace's
// context, in the compiler's phase.
Result<ast::LExpr, CompileError> typed_detected_expr(const compiler::Compiler& compiler,
                                                     const sarvik_conversion::AnalysisExpr& term) {
  sarvik_conversion::ConversionResult<ast::LExpr> expr = sarvik_conversion::cvexpr_to_located_expression(term);
  if (!expr.ok()) return err(detected_term_error(std::move(expr).error()));
  // The context is built anew for each expression, so nothing inference may record in it carries
  // over to the next subscript or domain.
  typing::TypingContext cx = model::typing_context_from_namespace(compiler.ns);
  Result<ast::LExpr, typing::TypingError> typed = cx.infer(expr.value());
  if (!typed.ok()) return err(compiler::from_typing_error_with_stack(std::move(typed).error()));
  return std::move(typed).value();
}

// The one member of a single or instantiated source.
class OneMember final : public SourceInstances {
 public:
  OneMember(const compiler::Compiler& compiler, std::string name, ConstraintSubscript subscript,
            std::optional<SingleSourceId> looked_up = std::nullopt)
      : compiler_(compiler), name_(std::move(name)), subscript_(std::move(subscript)), looked_up_(looked_up) {}
  std::optional<SourceInstanceItem> next() override {
    // The flag is set before the lookup, so a failed lookup is returned once and the next call
    // ends the stream instead of repeating the error.
    if (done_) return std::nullopt;
    done_ = true;
    // The outer optional tells whether a lookup was made, the inner id whether it found anything.
    // A lookup made beforehand that found nothing is thus not repeated here: it goes straight to
    // the out-of-domain error.
    Result<compiler::ConstraintId, CompileError> id = member_id(
        looked_up_ ? looked_up_->id : compiler_.constraint_namespace.lookup(name_, subscript_), name_, subscript_);
    if (!id.ok()) return SourceInstanceItem(err(std::move(id).error()));
    // The two empty lists are the bound variables and their values: a member without a family
    // binds none, so the plain namespace context is enough to type its terms.
    return SourceInstanceItem(SourceInstance{
        id.value(), std::make_shared<typing::TypingContext>(model::typing_context_from_namespace(compiler_.ns)), {}, {}});
  }

 private:
  const compiler::Compiler& compiler_;
  const std::string name_;
  const ConstraintSubscript subscript_;
  // The namespace's answer for a single source, when looked up beforehand.
  const std::optional<SingleSourceId> looked_up_;
  bool done_ = false;
};

// Walks the evaluated domain set and gives one item per element. An error concerns only its own
// element: the iterator has already moved on, so a caller that calls next() again gets the
// following element.
class FamilyMembers final : public SourceInstances {
 public:
  FamilyMembers(const compiler::Compiler& compiler, std::string name, std::vector<Symbol> bound_vars,
                typing::CheckedLambdaPattern pattern, bool tuple_elements, compiler::SetIterator elements)
      : compiler_(compiler),
        name_(std::move(name)),
        ids_(compiler.constraint_namespace.family(name_)),
        bound_vars_(std::move(bound_vars)),
        pattern_(std::move(pattern)),
        tuple_elements_(tuple_elements),
        elements_(std::move(elements)) {}

  std::optional<SourceInstanceItem> next() override {
    std::optional<compiler::EvalValue> element = elements_.next();
    if (!element) return std::nullopt;
    // Counted before any step that can fail, so an element that ends in an error still uses up its
    // number and the later ones keep their place in the set.
    const std::uint64_t position = position_++;
    Result<ConstraintSubscript, CompileError> subscript = element_subscript(*element, position);
    if (!subscript.ok()) return SourceInstanceItem(err(std::move(subscript).error()));
    Result<compiler::ConstraintId, CompileError> id = member_id(ids_.id(subscript.value()), name_, subscript.value());
    if (!id.ok()) return SourceInstanceItem(err(std::move(id).error()));
    // Binding consumes the element, so it has to follow element_subscript, which reads the same
    // value.
    compiler::EvalResult<compiler::PatternBindings> bound =
        compiler::bind_lambda_pattern(std::move(*element), pattern_.bindings.size(), pattern_.dict);
    if (!bound.ok()) return SourceInstanceItem(err(std::move(bound).error()));
    // Built at the first member that binds and then shared: later members receive the same
    // pointer, since the variables' types come from the pattern and are equal for the whole
    // family. Only the values differ. A change made through one member's context would show in the
    // others.
    if (!context_) {
      context_ = std::make_shared<typing::TypingContext>(model::typing_context_from_namespace(compiler_.ns));
      // Variables and pattern bindings are paired by index; the double bound stops at the shorter
      // list.
      for (std::size_t k = 0; k < bound_vars_.size() && k < pattern_.bindings.size(); ++k) {
        context_->set_fvar_type(bound_vars_[k], pattern_.bindings[k].type);
      }
    }
    SourceInstance member{id.value(), context_, bound_vars_, {}};
    member.bound_values = std::move(bound).value();
    return SourceInstanceItem(std::move(member));
  }

 private:
  // As constraint evaluation names a family's members: a tuple element by
  // its components, any other element as itself or, without a subscript
  // form, by its position.
  Result<ConstraintSubscript, CompileError> element_subscript(const compiler::EvalValue& element,
                                                              std::uint64_t position) const {
    // Decided by the domain's element type and not by the value at hand, so one family names its
    // members in one way. Here a component without a subscript form is an error; the fallback to
    // the position below is not open to tuples.
    if (tuple_elements_) {
      compiler::EvalResult<std::vector<compiler::EvalValue>> parts = compiler::into_tuple(element);
      if (!parts.ok()) return err(std::move(parts).error());
      ConstraintSubscript s;
      for (compiler::EvalValue& part : parts.value()) {
        compiler::EvalResult<compiler::SubscriptItem> item = compiler::subscript_item_from_eval_value(std::move(part));
        if (!item.ok()) return err(std::move(item).error());
        s.push_back(std::move(item).value());
      }
      return s;
    }
    compiler::EvalResult<compiler::SubscriptItem> item = compiler::subscript_item_from_eval_value(element);
    if (item.ok()) return ConstraintSubscript{std::move(item).value()};
    // Positions count from 0: the third element of the set, if it has no subscript form, is looked
    // up as [2].
    return ConstraintSubscript{compiler::SubscriptItem(ast::Number(static_cast<std::int64_t>(position)))};
  }

  const compiler::Compiler& compiler_;
  const std::string name_;
  // The family is looked up once: the namespace does not change while
  // hints are mapped.
  FamilyMemberIds ids_;
  const std::vector<Symbol> bound_vars_;
  const typing::CheckedLambdaPattern pattern_;
  const bool tuple_elements_;
  compiler::SetIterator elements_;
  std::uint64_t position_ = 0;
  // The namespace's context with the bound variables typed by the pattern.
  std::shared_ptr<typing::TypingContext> context_;
};

}  // namespace

// Looks nothing up yet: a name the namespace does not know still gives a stream, whose first
// next() returns the error.
Result<SourceInstancesPtr, CompileError> single_source_instances(const compiler::Compiler& compiler, std::string name) {
  return SourceInstancesPtr(std::make_unique<OneMember>(compiler, std::move(name), ConstraintSubscript{}));
}

// Not finding the constraint is no error here. The empty id is carried along until
// single_member_id or the stream's next() turns it into one.
SingleSourceId single_source_id(const compiler::Compiler& compiler, const std::string& name) {
  return SingleSourceId{compiler.constraint_namespace.lookup(name, ConstraintSubscript{})};
}

// The same answer from a family already at hand. A null family and a family without a member at
// the empty subscript both give an empty id.
SingleSourceId single_source_id(const compiler::ConstraintFamily* family) {
  if (family == nullptr) return SingleSourceId{};
  const auto found = family->lookup(ConstraintSubscript{});
  if (!found) return SingleSourceId{};
  return SingleSourceId{found->id};
}

// Gives the id or error that the stream's first next() would give, without building a stream or a
// typing context.
Result<compiler::ConstraintId, CompileError> single_member_id(const std::string& name, SingleSourceId looked_up) {
  return member_id(looked_up.id, name, ConstraintSubscript{});
}

Result<SourceInstancesPtr, CompileError> single_source_instances(const compiler::Compiler& compiler, std::string name,
                                                                 SingleSourceId looked_up) {
  return SourceInstancesPtr(std::make_unique<OneMember>(compiler, std::move(name), ConstraintSubscript{}, looked_up));
}

Result<SourceInstancesPtr, CompileError> instantiated_source_instances(
    const compiler::Compiler& compiler, std::string name, std::span<const sarvik_conversion::AnalysisExpr> subscripts) {
  // Each detected subscript is converted, typed and evaluated to a value, in order: expressions
  // that evaluate to 7 and 0 name the member [7, 0]. The first failure ends the work and no stream
  // is made. Unlike a family's element, a value without a subscript form has no position to fall
  // back on, so it is an error.
  ConstraintSubscript subscript;
  for (const sarvik_conversion::AnalysisExpr& term : subscripts) {
    Result<ast::LExpr, CompileError> typed = typed_detected_expr(compiler, term);
    if (!typed.ok()) return err(std::move(typed).error());
    compiler::EvalResult<compiler::EvalValue> value = compiler::eval_expr_traced(compiler, typed.value());
    if (!value.ok()) return err(std::move(value).error());
    compiler::EvalResult<compiler::SubscriptItem> item =
        compiler::subscript_item_from_eval_value(std::move(value).value());
    if (!item.ok()) return err(std::move(item).error());
    subscript.push_back(std::move(item).value());
  }
  return SourceInstancesPtr(std::make_unique<OneMember>(compiler, std::move(name), std::move(subscript)));
}

Result<SourceInstancesPtr, CompileError> family_source_instances(const compiler::Compiler& compiler, std::string name,
                                                                 const sarvik_conversion::AnalysisExpr& domain,
                                                                 const sarvik_conversion::AnalysisExpr& elements) {
  Result<ast::LExpr, CompileError> typed = typed_detected_expr(compiler, domain);
  if (!typed.ok()) return err(std::move(typed).error());
  Result<typing::SetExpression, typing::TypingError> set = typing::SetExpression::from_typed(std::move(typed).value());
  if (!set.ok()) return err(compiler::from_typing_error_with_stack(std::move(set).error()));
  // Taken while the set is still whole, as evaluation below consumes it. The normalized type
  // serves twice: the pattern is checked against it, and its kind decides whether members are
  // named by tuple components.
  const ast::Type element_type = typing::normalize(set.value().element_type().inner, typing::kStandardPasses);

  sarvik_conversion::ConversionResult<ast::Pattern> pattern = sarvik_conversion::pattern_from_cvexpr(elements);
  if (!pattern.ok()) return err(detected_term_error(std::move(pattern).error()));
  std::vector<Symbol> bound_vars;
  ast::Pattern bound_pattern = std::move(pattern).value();
  // A binder that names one variable twice stays open: its pattern check
  // then refuses the free leaves.
  if (std::optional<std::vector<Symbol>> names = ast::fvar_symbols(bound_pattern)) {
    bound_vars = std::move(*names);
    // Replaces the named variables by bound ones, with bound_vars keeping the names in order so
    // that next() can pair them with the checked bindings again.
    bound_pattern = ast::abstract_fvars(bound_pattern, bound_vars);
  }
  Result<typing::CheckedLambdaPattern, typing::TypingError> checked =
      typing::check_lambda_pattern(ast::LPattern(std::move(bound_pattern)), ast::LType(element_type));
  if (!checked.ok()) return err(compiler::from_typing_error_with_stack(std::move(checked).error()));

  // Evaluation comes after the pattern check, so a binder that does not fit the element type is
  // reported before any evaluation error of the domain.
  compiler::EvalResult<compiler::EvalValue> value =
      compiler::eval_expr_traced(compiler, std::move(set).value().into_expr());
  if (!value.ok()) return err(std::move(value).error());
  compiler::EvalResult<compiler::SetValue> values = compiler::into_set(std::move(value).value());
  if (!values.ok()) return err(std::move(values).error());
  compiler::EvalResult<compiler::SetIterator> iterator = compiler::iter(std::move(values).value());
  if (!iterator.ok()) return err(std::move(iterator).error());
  const bool tuple_elements = element_type.kind() == ast::TypeKind::Tuple;
  return SourceInstancesPtr(std::make_unique<FamilyMembers>(compiler, std::move(name), std::move(bound_vars),
                                                            std::move(checked).value(), tuple_elements,
                                                            std::move(iterator).value()));
}

// A family and an instantiated constraint carry detected expressions to work out first; a domain
// of neither kind is taken as a single constraint with the empty subscript.
Result<SourceInstancesPtr, CompileError> source_instances(const compiler::Compiler& compiler,
                                                          const ConstraintSource& source) {
  if (const auto* f = std::get_if<ConstraintDomain::Family>(&source.domain.v)) {
    return family_source_instances(compiler, source.name, f->domain, f->elements);
  }
  if (const auto* i = std::get_if<ConstraintDomain::Instantiated>(&source.domain.v)) {
    return instantiated_source_instances(compiler, source.name, i->subscripts);
  }
  return single_source_instances(compiler, source.name);
}

}  // namespace corvane::detection
