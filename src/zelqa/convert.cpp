// Conversion of the domain records into their zelqa.v1 messages. Singular
// doubles go through plus_zero(): the encoder leaves out 0.0 but would write
// the bytes of -0.0, and both must read as "not written".
#include <limits>

#include "zelqa/drain_into.h"
#include "zelqa/instance.h"

namespace zelqa {

namespace {

// -0.0 compares equal to 0, so either zero comes back as +0.0. NaN compares unequal and passes
// through, as does every other value.
double plus_zero(double x) { return x == 0 ? 0.0 : x; }

// Repeated message fields count their elements in an int; a longer list
// could not be encoded anyway (every element takes at least one byte of a
// message limited to 2 GiB), so it is refused before the message grows.
int element_count(std::size_t n) {
  // The comparison is made in size_t, before the narrowing cast. 2147483647 elements still pass;
  // one more throws, where the cast alone could give a negative count.
  if (n > static_cast<std::size_t>(std::numeric_limits<int>::max())) throw MessageTooLarge();
  return static_cast<int>(n);
}

// Copies keys and values and leaves `from` as it was, unlike move_subscripts, which empties its
// source.
template <class Entries>
void copy_parameters(const Parameters& from, Entries* to) {
  to->Reserve(element_count(from.size()));
  for (const auto& [k, v] : from) {
    auto* e = to->Add();
    e->set_key(std::string(k));
    e->set_value(std::string(v));
  }
}

// Shared by fill_linear and fill_quadratic, so that linear terms are written the same way in both.
void add_linear_term(v1::Linear* linear, VariableID id, double c) {
  auto* t = linear->add_terms();
  t->set_id(id.value);
  t->set_coefficient(plus_zero(c));
}

// The constant shares the term map with the variables but has its own field. 3*x1 + 2*x4 + 5
// becomes two terms and the constant 5. The reservation counts the constant too, so it may be one
// slot larger than needed.
void fill_linear(const LinearTerms& terms, v1::Linear* out) {
  out->mutable_terms()->Reserve(element_count(terms.size()));
  for (const auto& [key, c] : terms) {
    if (key.is_constant()) {
      out->set_constant(plus_zero(c));
    } else {
      add_linear_term(out, key.id(), c);
    }
  }
}

// Splits the terms by key: products go to three parallel lists, everything else into the nested
// linear message. 3*x1*x2 + 4*x1 + 5 gives first_ids [1], second_ids [2], coefficients [3], and a
// linear part with the term 4*x1 and the constant 5.
void fill_quadratic(const QuadraticTerms& terms, v1::Quadratic* out) {
  element_count(terms.size());  // bounds the linear part as well
  std::size_t pairs = 0;
  // The comparison adds 1 for each product term, so the lists below are reserved at their exact
  // length.
  for (const auto& [key, c] : terms) pairs += key.tag() == QuadraticTermKey::Tag::Pair;
  out->mutable_first_ids()->Reserve(element_count(pairs));
  out->mutable_second_ids()->Reserve(element_count(pairs));
  out->mutable_coefficients()->Reserve(element_count(pairs));
  for (const auto& [key, c] : terms) {
    switch (key.tag()) {
      case QuadraticTermKey::Tag::Pair:
        // Entry i of the three lists describes one product, so all three must grow together.
        out->add_first_ids(key.lower().value);
        out->add_second_ids(key.upper().value);
        // A list element is written whatever its value, so a zero needs no plus_zero() here.
        out->add_coefficients(c);
        break;
      case QuadraticTermKey::Tag::Variable:
        // mutable_linear() creates the nested message on first use; with product terms alone it
        // stays unset.
        add_linear_term(out->mutable_linear(), key.lower(), c);
        break;
      case QuadraticTermKey::Tag::Constant:
        out->mutable_linear()->set_constant(plus_zero(c));
        break;
    }
  }
}

// Each map entry becomes one monomial: the key's ids in the key's order, then the coefficient. A
// key without ids gives a monomial that holds only its coefficient.
void fill_polynomial(const PolynomialTerms& terms, v1::Polynomial* out) {
  out->mutable_terms()->Reserve(element_count(terms.size()));
  for (const auto& [key, c] : terms) {
    auto* m = out->add_terms();
    auto ids = key.ids();
    m->mutable_ids()->Reserve(element_count(ids.size()));
    for (auto id : ids) m->add_ids(id);
    m->set_coefficient(plus_zero(c));
  }
}

v1::DecisionVariable::Kind kind_to_message(Kind k) {
  switch (k) {
    case Kind::Continuous:
      return v1::DecisionVariable::KIND_CONTINUOUS;
    case Kind::Integer:
      return v1::DecisionVariable::KIND_INTEGER;
    case Kind::Binary:
      return v1::DecisionVariable::KIND_BINARY;
    case Kind::SemiContinuous:
      return v1::DecisionVariable::KIND_SEMI_CONTINUOUS;
    case Kind::SemiInteger:
      return v1::DecisionVariable::KIND_SEMI_INTEGER;
  }
  // Reached only by a value outside the enumerators. The switch has no default, so compilers can
  // warn when a new kind is not handled.
  return v1::DecisionVariable::KIND_UNSPECIFIED;
}

// Appends the elements to the message and then empties the source, so the record no longer holds
// them.
template <class Subscripts, class Repeated>
void move_subscripts(Subscripts& from, Repeated* to) {
  to->Reserve(element_count(from.size()));
  for (auto s : from) to->Add(s);
  from.clear();
}

}  // namespace

// Writes the function in the form it is held in, and leaves this object as alternative 0, which is
// written as the constant zero.
void Function::to_message(v1::Function* out) && {
  // The alternatives are picked by position, so the cases and the std::get indices must follow the
  // order of the types in data_.
  switch (data_.index()) {
    case 0:
      out->set_constant(0.0);
      break;
    case 1:
      out->set_constant(std::get<1>(data_));
      break;
    case 2:
      fill_linear(std::get<2>(data_), out->mutable_linear());
      break;
    case 3:
      fill_quadratic(std::get<3>(data_), out->mutable_quadratic());
      break;
    default:
      fill_polynomial(std::get<4>(data_), out->mutable_polynomial());
      break;
  }
  // Destroys the term map now that it has been copied, so its memory is released before the next
  // record is converted.
  data_.emplace<0>();
}

// The returning overloads in this file build a message and delegate to the filling overload.
// std::move(*this) selects that overload, which is callable only on an rvalue.
v1::Function Function::to_message() && {
  v1::Function out;
  std::move(*this).to_message(&out);
  return out;
}

void DecisionVariable::to_message(v1::DecisionVariable* out) && {
  out->set_id(id.value);
  out->set_kind(kind_to_message(kind));
  // mutable_bound() makes the bound present in the message even when both ends are zero.
  out->mutable_bound()->set_lower(plus_zero(bound.lower));
  out->mutable_bound()->set_upper(plus_zero(bound.upper));
  // Optional texts are moved out when they hold a value; otherwise the field is left unset.
  if (name) out->set_name(std::move(*name));
  move_subscripts(subscripts, out->mutable_subscripts());
  copy_parameters(parameters, out->mutable_parameters());
  if (description) out->set_description(std::move(*description));
  if (substituted_value) out->set_substituted_value(*substituted_value);
}

v1::DecisionVariable DecisionVariable::to_message() && {
  v1::DecisionVariable out;
  std::move(*this).to_message(&out);
  return out;
}

void Constraint::to_message(v1::Constraint* out) && {
  out->set_id(id.value);
  // Anything other than EqualToZero is written as less-than-or-equal, so a new Equality value
  // would need its own case here.
  out->set_equality(equality == Equality::EqualToZero ? v1::EQUALITY_EQUAL_TO_ZERO
                                                      : v1::EQUALITY_LESS_THAN_OR_EQUAL_TO_ZERO);
  std::move(function).to_message(out->mutable_function());
  copy_parameters(parameters, out->mutable_parameters());
  if (name) out->set_name(std::move(*name));
  if (description) out->set_description(std::move(*description));
  move_subscripts(subscripts, out->mutable_subscripts());
}

v1::Constraint Constraint::to_message() && {
  v1::Constraint out;
  std::move(*this).to_message(&out);
  return out;
}

// The constraint is nested whole, with its own id and metadata; the reason and its parameters sit
// beside it.
void RemovedConstraint::to_message(v1::RemovedConstraint* out) && {
  std::move(constraint).to_message(out->mutable_constraint());
  out->set_removed_reason(std::move(removed_reason));
  copy_parameters(removed_reason_parameters, out->mutable_removed_reason_parameters());
}

v1::RemovedConstraint RemovedConstraint::to_message() && {
  v1::RemovedConstraint out;
  std::move(*this).to_message(&out);
  return out;
}

void NamedFunction::to_message(v1::NamedFunction* out) && {
  out->set_id(id.value);
  std::move(function).to_message(out->mutable_function());
  move_subscripts(subscripts, out->mutable_subscripts());
  copy_parameters(parameters, out->mutable_parameters());
  if (name) out->set_name(std::move(*name));
  if (description) out->set_description(std::move(*description));
}

v1::NamedFunction NamedFunction::to_message() && {
  v1::NamedFunction out;
  std::move(*this).to_message(&out);
  return out;
}

void OneHot::to_message(v1::OneHot* out) && {
  out->set_constraint_id(constraint_id.value);
  out->mutable_decision_variables()->Reserve(element_count(decision_variables.size()));
  // The ids come from a set, so the message lists them in set order without repeats, which is what
  // parse_variables requires on the way back.
  for (auto id : decision_variables) out->add_decision_variables(id.value);
}

v1::OneHot OneHot::to_message() && {
  v1::OneHot out;
  std::move(*this).to_message(&out);
  return out;
}

void Sos1::to_message(v1::Sos1* out) && {
  out->set_binary_constraint_id(binary_constraint_id.value);
  out->mutable_big_m_constraint_ids()->Reserve(element_count(big_m_constraint_ids.size()));
  out->mutable_decision_variables()->Reserve(element_count(decision_variables.size()));
  for (auto id : big_m_constraint_ids) out->add_big_m_constraint_ids(id.value);
  for (auto id : decision_variables) out->add_decision_variables(id.value);
}

v1::Sos1 Sos1::to_message() && {
  v1::Sos1 out;
  std::move(*this).to_message(&out);
  return out;
}

void ConstraintHints::to_message(v1::ConstraintHints* out) && {
  out->mutable_one_hot_constraints()->Reserve(element_count(one_hot_constraints.size()));
  out->mutable_sos1_constraints()->Reserve(element_count(sos1_constraints.size()));
  for (auto& h : one_hot_constraints) std::move(h).to_message(out->add_one_hot_constraints());
  for (auto& h : sos1_constraints) std::move(h).to_message(out->add_sos1_constraints());
  // Converting a hint only reads its id sets, so it is this clear that destroys them.
  one_hot_constraints.clear();
  sos1_constraints.clear();
}

v1::ConstraintHints ConstraintHints::to_message() && {
  v1::ConstraintHints out;
  std::move(*this).to_message(&out);
  return out;
}

// Empties the instance while the message grows. element_count may throw MessageTooLarge after
// earlier records have been handed over, so the instance must not be used again, even after a
// failure.
void Instance::to_message(v1::Instance* out) && {
  if (description) *out->mutable_description() = std::move(*description);
  out->mutable_decision_variables()->Reserve(element_count(decision_variables.size()));
  // The map key is ignored because each record writes its own id.
  drain_into(decision_variables,
             [out](VariableID, DecisionVariable& v) { std::move(v).to_message(out->add_decision_variables()); });
  std::move(objective).to_message(out->mutable_objective());
  out->mutable_constraints()->Reserve(element_count(constraints.size()));
  drain_into(constraints, [out](ConstraintID, Constraint& c) { std::move(c).to_message(out->add_constraints()); });
  // Any sense other than Minimize is written as maximize.
  out->set_sense(sense == Sense::Minimize ? v1::Instance::SENSE_MINIMIZE : v1::Instance::SENSE_MAXIMIZE);
  if (parameters) {
    auto* p = out->mutable_parameters();
    *p = std::move(*parameters);
    // The parameters are already a message and are moved in whole, so their values have not passed
    // through plus_zero() yet; a -0.0 among them is corrected here.
    for (auto& e : *p->mutable_values()) e.set_value(plus_zero(e.value()));
  }
  // The hints message is created even when there are no hints.
  std::move(constraint_hints).to_message(out->mutable_constraint_hints());
  out->mutable_removed_constraints()->Reserve(element_count(removed_constraints.size()));
  drain_into(removed_constraints,
             [out](ConstraintID, RemovedConstraint& r) { std::move(r).to_message(out->add_removed_constraints()); });
  out->mutable_decision_variable_dependency()->Reserve(element_count(decision_variable_dependency.size()));
  drain_into(decision_variable_dependency, [out](VariableID id, Function& f) {
    auto* e = out->add_decision_variable_dependency();
    // A Function carries no id, so the key has to be written here; otherwise the link to the
    // variable would be lost.
    e->set_key(id.value);
    std::move(f).to_message(e->mutable_value());
  });
  out->mutable_named_functions()->Reserve(element_count(named_functions.size()));
  drain_into(named_functions,
             [out](NamedFunctionID, NamedFunction& nf) { std::move(nf).to_message(out->add_named_functions()); });
}

v1::Instance Instance::to_message() && {
  v1::Instance out;
  std::move(*this).to_message(&out);
  return out;
}

}  // namespace zelqa
