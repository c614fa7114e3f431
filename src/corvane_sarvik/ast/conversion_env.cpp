// The conversion environment: fresh names, binder scopes and lookups.
#include "corvane_sarvik/ast/conversion_env.h"

#include <array>
#include <string>
#include <utility>

#include "corvane_ast/pattern_ops.h"
#include "support/internal_error.h"

namespace corvane::sarvik_ast {

// The pointer reaches into the table's own map, so it is good only while the table lives and the
// entry stays.
const ast::LaTeX* LaTeXNameTable::custom_latex(Symbol name) const {
  auto it = custom_latex_by_name.find(name);
  return it == custom_latex_by_name.end() ? nullptr : &it->second;
}

const ast::SetStyle* LaTeXNameTable::set_style(Symbol name) const {
  auto it = set_style_by_name.find(name);
  return it == set_style_by_name.end() ? nullptr : &it->second;
}

// The nonce source, name table and raw-name set are each allocated here, because later calls
// dereference these handles without a null check and copies share what they point to.
ConversionEnv ConversionEnv::default_env() {
  ConversionEnv env;
  env.nonce_source_ = std::make_shared<env_detail::NonceSource>(
      env_detail::NonceSource{Xoshiro256StarStar::from_nonce(corvane::Nonce::fresh())});
  env.names_ = std::make_shared<const LaTeXNameTable>();
  env.raw_names_ = std::make_shared<std::set<Symbol>>();
  return env;
}

ConversionEnv ConversionEnv::with_names(LaTeXNameTable names) {
  ConversionEnv env = default_env();
  env.names_ = std::make_shared<const LaTeXNameTable>(std::move(names));
  env.latex_ = true;
  return env;
}

std::uint64_t ConversionEnv::next_suffix(Symbol name) const {
  const std::uint64_t* s = next_suffix_.find(name);
  return s ? *s : 0;
}

// A local source takes precedence and leaves the family's `drawn` count as it was; only draws from
// the shared generator are counted there.
Nonce ConversionEnv::draw_nonce() {
  if (local_nonces_ != nullptr) return local_nonces_->next();
  ++nonce_source_->drawn;
  return Nonce{static_cast<std::int64_t>(nonce_source_->generator.next())};
}

// Suffixes count up per name from 0: the first "x" gets 0 and moves the counter to 1, the second
// gets 1. The counter belongs to this copy, so two copies of one environment can both hand out
// suffix 0; their nonces are then what tells the variables apart.
Variable ConversionEnv::fresh_variable(Symbol name) {
  std::uint64_t suffix = next_suffix(name);
  next_suffix_ = next_suffix_.set(name, suffix + 1);
  const Nonce nonce = draw_nonce();
  nonces_ = nonces_.set(env_detail::NameSuffix{name, suffix}, nonce);
  return Variable{name, suffix, nonce};
}

// The nonce is drawn and dropped so that the variables after it get the same nonces as if
// fresh_variable had been called.
void ConversionEnv::reserve_variable(Symbol name) {
  next_suffix_ = next_suffix_.set(name, next_suffix(name) + 1);
  (void)draw_nonce();
}

ConversionEnv ConversionEnv::drawing_from(LocalNonces& nonces) const {
  ConversionEnv copy = *this;
  copy.local_nonces_ = &nonces;
  return copy;
}

void ConversionEnv::draw_from(LocalNonces& nonces) { local_nonces_ = &nonces; }

std::vector<Nonce> ConversionEnv::nonces_ahead(std::size_t count) const {
  // Copied by value: stepping the copy leaves the family's generator in place until skip_nonces
  // moves it.
  Xoshiro256StarStar ahead = nonce_source_->generator;
  std::vector<Nonce> out;
  out.reserve(count);
  for (std::size_t k = 0; k < count; ++k) out.push_back(Nonce{static_cast<std::int64_t>(ahead.next())});
  return out;
}

void ConversionEnv::skip_nonces(std::uint64_t count) {
  for (std::uint64_t k = 0; k < count; ++k) (void)nonce_source_->generator.next();
  nonce_source_->drawn += count;
}

LocalNonces LocalNonces::guessed(std::span<const Nonce> range) {
  LocalNonces nonces(range);
  nonces.counts_past_range_ = true;
  return nonces;
}

// With a guessed range of two, the first two draws return its nonces and the third returns
// Nonce{0} and brings `drawn_` to 3, which is how past_range() comes to be true. A range that was
// not guessed throws on that third draw.
Nonce LocalNonces::next() {
  if (!counting_ && drawn_ < range_.size()) return range_[drawn_++];
  if (!counting_ && !counts_past_range_) throw InternalError("a conversion drew more nonces than it had counted");
  ++drawn_;
  return Nonce{0};
}

std::pair<ConversionEnv, Variable> ConversionEnv::with_fresh_variable(Symbol name) const {
  ConversionEnv copy = *this;
  Variable v = copy.fresh_variable(name);
  return {std::move(copy), v};
}

void ConversionEnv::bind_fresh(Symbol name) {
  Variable v = fresh_variable(name);
  if (local_nonces_ != nullptr) local_nonces_->enter_scope();
  scopes_ = scopes_.push({v});
}

ConversionEnv ConversionEnv::with_bound_fresh(Symbol name) const {
  ConversionEnv copy = *this;
  copy.bind_fresh(name);
  return copy;
}

namespace {

Symbol unnamed_binder_name() {
  static const Symbol kUnnamed = Symbol::intern("x");
  return kUnnamed;
}

}  // namespace

// Every variable is named before the scope is pushed, so a variable's index in `vars` is its
// offset. Two offsets without hints become x with successive suffixes, not one shared variable.
ConversionEnv ConversionEnv::bind_pattern(const ast::Pattern& pattern) const {
  ConversionEnv copy = *this;
  const Symbol unnamed = unnamed_binder_name();
  std::vector<Variable> vars;
  for (const auto& hint : ast::vars_by_offset(pattern)) {
    vars.push_back(copy.fresh_variable(hint ? hint->inner.name : unnamed));
  }
  if (local_nonces_ != nullptr) local_nonces_->enter_scope();
  copy.scopes_ = copy.scopes_.push(std::move(vars));
  return copy;
}

ConversionEnv ConversionEnv::bind_variables(std::vector<Variable> vars) const {
  ConversionEnv copy = *this;
  // No nonce is drawn here, so this mark is the only trace the scope leaves in the local nonces.
  if (local_nonces_ != nullptr) local_nonces_->enter_scope();
  copy.scopes_ = copy.scopes_.push(std::move(vars));
  return copy;
}

std::optional<Variable> ConversionEnv::lookup(const ast::BoundVar& bv) const {
  // The binder index picks the scope, and a null result means it reaches past the outermost one.
  const std::vector<Variable>* scope = scopes_.scope_at(bv.binder_index);
  if (scope == nullptr) return std::nullopt;
  if (bv.var_offset >= scope->size()) {
    throw InternalError("bound variable offset " + std::to_string(bv.var_offset) + " beyond its scope of " +
                        std::to_string(scope->size()) + " variables");
  }
  const Variable& v = (*scope)[bv.var_offset];
  // The nonce recorded on this line for the name and suffix wins; the variable's own serves when
  // none was recorded.
  const Nonce* n = nonces_.find(env_detail::NameSuffix{v.name, v.suffix});
  return Variable{v.name, v.suffix, n ? *n : v.nonce};
}

std::vector<Variable> ConversionEnv::innermost_scope() const {
  const std::vector<Variable>* scope = scopes_.innermost();
  return scope == nullptr ? std::vector<Variable>{} : *scope;
}

namespace {

Symbol positional_name(std::size_t position, std::span<const Symbol> names) {
  static const Symbol kIndex = Symbol::intern("i");
  return position < names.size() ? names[position] : kIndex;
}

}  // namespace

// Positions run on from `first`: with the six default names, first 4 and count 3 give m, n and
// then i.
std::vector<BinderTree> ConversionEnv::fresh_index_variables(std::size_t count, std::size_t first,
                                                             std::span<const Symbol> names) {
  std::vector<BinderTree> out;
  out.reserve(count);
  for (std::size_t j = 0; j < count; ++j) {
    out.push_back(BinderTree{fresh_variable(positional_name(first + j, names))});
  }
  return out;
}

std::vector<BinderTree> ConversionEnv::fresh_index_variables_with_latex(std::span<const ast::LExpr> items,
                                                                        std::size_t first,
                                                                        std::span<const Symbol> names) {
  std::vector<BinderTree> out;
  out.reserve(items.size());
  // A styled item still uses up its position: of three items with only the middle one styled, from
  // position 0, the others are named i and k.
  for (std::size_t j = 0; j < items.size(); ++j) {
    std::optional<Symbol> styled = set_element_symbol(items[j]);
    if (styled) mark_raw_name(*styled);
    out.push_back(BinderTree{fresh_variable(styled ? *styled : positional_name(first + j, names))});
  }
  return out;
}

// The set is shared, so the mark is seen by every copy of the family, including those made
// earlier.
void ConversionEnv::mark_raw_name(Symbol name) { raw_names_->insert(name); }
bool ConversionEnv::is_raw_name(Symbol name) const { return raw_names_->contains(name); }

std::optional<Symbol> set_element_symbol(const ast::LExpr& set) {
  const ast::LaTeXMetadata& meta = ast::extension_metadata(ast::node_extension(set.inner));
  const auto& style = meta.set_style();
  if (!style || !style->element) return std::nullopt;
  return Symbol::intern(style->element->to_string());
}

std::span<const Symbol> index_variable_names() {
  // Static, so the returned span stays valid after the call.
  static const std::array<Symbol, 6> kNames = {Symbol::intern("i"), Symbol::intern("j"), Symbol::intern("k"),
                                               Symbol::intern("l"), Symbol::intern("m"), Symbol::intern("n")};
  return kNames;
}

// Calling each function runs its static initialiser, which interns x first and then i to n; later
// calls intern nothing more.
void intern_fallback_names() {
  (void)unnamed_binder_name();
  (void)index_variable_names();
}

}  // namespace corvane::sarvik_ast
