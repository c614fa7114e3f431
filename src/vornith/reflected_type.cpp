// ReflectedType: registration-time reading of the `sarvik` attributes, and
// the views of the definition.
#include "vornith/reflected_type.h"

#include <fmt/format.h>

#include <charconv>

#include "support/internal_error.h"
#include "vornith/parse.h"

namespace vornith {
namespace {

// Both struct_fields and enum_variants throw this same text, so a caller that picks the wrong view
// sees one message whichever view it was.
constexpr std::string_view kUnreachable = "internal error: entered unreachable code";

// Both pointers lead into the token vector of the attribute that was split, so a KeyValue must not
// outlive the definition tree that owns the attribute.
struct KeyValue {
  const Token* key;
  const Token* value;  // null for a key without value
};

// It never returns, so callers need no return after it and may use what they have just checked,
// such as a non-null value, on the following line.
[[noreturn]] void refuse(std::string_view type_name, std::string_view what) {
  throw corvane::InternalError(fmt::format("type {}: {}", type_name, what));
}

// `key`, `key = literal` or `key = word`, separated by commas.
std::vector<KeyValue> split_keys(std::string_view type_name, const Attribute& attr) {
  if (attr.style != Attribute::Style::List) refuse(type_name, "the sarvik attribute takes a parenthesised key list");
  std::vector<KeyValue> out;
  const auto& t = attr.tokens;
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i].kind != Token::Kind::Ident) refuse(type_name, fmt::format("malformed sarvik key at byte {}", t[i].offset));
    KeyValue kv{&t[i], nullptr};
    ++i;
    if (i < t.size() && t[i].is_punct("=")) {
      // A value is exactly one token. Both `name =` at the end of the list and `name = , universe`
      // stop here, the second because a comma is punctuation.
      if (i + 1 >= t.size() || t[i + 1].kind == Token::Kind::Punct) {
        refuse(type_name, fmt::format("sarvik key `{}` lacks its value", kv.key->text));
      }
      kv.value = &t[i + 1];
      i += 2;
    }
    for (const KeyValue& seen : out) {
      if (seen.key->text == kv.key->text) refuse(type_name, fmt::format("sarvik key `{}` is given twice", kv.key->text));
    }
    out.push_back(kv);
    // Leaving here accepts a last key without a comma. After a trailing comma the loop condition
    // ends the walk instead, so `universe,` reads the same as `universe`.
    if (i == t.size()) break;
    if (!t[i].is_punct(",")) refuse(type_name, fmt::format("malformed sarvik key list at byte {}", t[i].offset));
    ++i;
  }
  return out;
}

// The token kind matters, not just its presence: `name = X` carries a word and is refused, while
// `name = "X"` passes.
std::string string_value(std::string_view type_name, const KeyValue& kv) {
  if (kv.value == nullptr || kv.value->kind != Token::Kind::Str) {
    refuse(type_name, fmt::format("sarvik key `{}` takes a string literal", kv.key->text));
  }
  return kv.value->text;
}

void no_value(std::string_view type_name, const KeyValue& kv) {
  if (kv.value != nullptr) refuse(type_name, fmt::format("sarvik key `{}` takes no value", kv.key->text));
}

// Attributes with another path, such as `doc` or `derive`, are skipped, but inside a `sarvik` list
// an unknown key is an error, so a misspelt key cannot pass unnoticed.
void read_type_keys(const TypeDefinition& def, DeclarationParams& params) {
  for (const Attribute& attr : def.attributes) {
    if (attr.path != "sarvik") continue;
    for (const KeyValue& kv : split_keys(def.name, attr)) {
      const std::string& key = kv.key->text;
      if (key == "name") {
        params.name = string_value(def.name, kv);
      } else if (key == "variant_format") {
        if (!def.is_enum()) refuse(def.name, "sarvik key `variant_format` belongs on an enumeration");
        std::string format = string_value(def.name, kv);
        std::size_t first = format.find("{}");
        // The second search starts just past the first placeholder. For `S{}` the first is at 1
        // and the search from 3 finds nothing, so it passes; `{}{}` is refused.
        // variant_constructor_name relies on this check when it replaces the placeholder without
        // testing for it.
        if (first == std::string::npos || format.find("{}", first + 2) != std::string::npos) {
          refuse(def.name, "sarvik key `variant_format` needs exactly one `{}`");
        }
        params.variant_format = std::move(format);
      } else if (key == "custom_cost") {
        no_value(def.name, kv);
        params.custom_cost = true;
      } else if (key == "universe") {
        no_value(def.name, kv);
        params.universe = true;
      } else if (key == "vec_repr") {
        if (kv.value == nullptr) refuse(def.name, "sarvik key `vec_repr` takes `list`, `vec` or `Vec`");
        // The comparison is case-sensitive, and `vec` and `Vec` select different encodings.
        const std::string& word = kv.value->text;
        if (word == "list") {
          params.vec_repr = ListEncoding::List;
        } else if (word == "vec") {
          params.vec_repr = ListEncoding::Vector;
        } else if (word == "Vec") {
          params.vec_repr = ListEncoding::Records;
        } else {
          refuse(def.name, "sarvik key `vec_repr` takes `list`, `vec` or `Vec`");
        }
      } else {
        refuse(def.name, fmt::format("unknown sarvik key `{}` on the type", key));
      }
    }
  }
}

// Returns nullopt for a variant without a cost, which keeps an absent cost apart from an explicit
// cost of 0.
std::optional<std::uint64_t> read_variant_cost(std::string_view type_name, const Variant& variant) {
  std::optional<std::uint64_t> cost;
  for (const Attribute& attr : variant.attributes) {
    if (attr.path != "sarvik") continue;
    for (const KeyValue& kv : split_keys(type_name, attr)) {
      if (kv.key->text != "cost") {
        refuse(type_name, fmt::format("unknown sarvik key `{}` on variant {}", kv.key->text, variant.name));
      }
      // split_keys already refuses a repeated key within one list; this catches a second cost
      // given in a separate `sarvik` attribute on the same variant.
      if (cost) refuse(type_name, fmt::format("variant {} has two costs", variant.name));
      const std::string_view fail_text = "sarvik key `cost` of variant {} takes an unsigned integer";
      // The pattern is a runtime variable shared by two failures, so fmt::runtime is needed to
      // turn off the compile-time format check.
      if (kv.value == nullptr || kv.value->kind != Token::Kind::Number) refuse(type_name, fmt::format(fmt::runtime(fail_text), variant.name));
      const std::string& text = kv.value->text;
      std::uint64_t value = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      // from_chars stops at the first character it cannot use, so `1.5` yields 1 without an error
      // and is caught by the end test. A number above the 64-bit range sets ec instead.
      if (ec != std::errc() || end != text.data() + text.size()) {
        refuse(type_name, fmt::format(fmt::runtime(fail_text), variant.name));
      }
      cost = value;
    }
  }
  return cost;
}

void refuse_on_fields(std::string_view type_name, const Fields& fields) {
  for (const Field& field : fields.fields) {
    for (const Attribute& attr : field.attributes) {
      if (attr.path == "sarvik") refuse(type_name, "sarvik keys belong on the type or its variants, not on fields");
    }
  }
}

}  // namespace

// The tree is local and dropped at the end; the names, parameters and costs taken from it are
// kept. Any refusal throws out of the constructor, so no object with unchecked keys exists.
ReflectedType::ReflectedType(std::string definition, std::optional<std::string> sort_name)
    : definition_(std::move(definition)), sort_name_override_(std::move(sort_name)) {
  TypeDefinition def = parse_type_definition(definition_);
  type_name_ = def.name;
  // Lifetimes are stored along with type parameters, in declaration order, and self_type tells
  // them apart by their leading quote.
  for (const GenericParam& param : def.generics) parameter_names_.push_back(param.name);
  read_type_keys(def, params_);
  if (def.is_struct()) {
    refuse_on_fields(type_name_, std::get<Fields>(def.data));
    return;
  }
  for (const Variant& variant : std::get<std::vector<Variant>>(def.data)) {
    refuse_on_fields(type_name_, variant.fields);
    if (auto cost = read_variant_cost(type_name_, variant)) variant_costs_.emplace_back(variant.name, *cost);
  }
}

TypeDefinition ReflectedType::type_definition() const { return parse_type_definition(definition_); }

std::string ReflectedType::sort_name() const {
  if (sort_name_override_) return *sort_name_override_;
  if (params_.name) return *params_.name;
  return type_name_;
}

std::vector<Field> ReflectedType::struct_fields() const {
  TypeDefinition def = type_definition();
  if (!def.is_struct()) throw corvane::InternalError(std::string(kUnreachable));
  // The fields belong to a local tree that is about to go away, so they are moved out; without
  // std::move this would copy them.
  return std::move(std::get<Fields>(def.data).fields);
}

std::vector<Variant> ReflectedType::enum_variants() const {
  TypeDefinition def = type_definition();
  if (!def.is_enum()) throw corvane::InternalError(std::string(kUnreachable));
  return std::move(std::get<std::vector<Variant>>(def.data));
}

// With the format `S{}`, `Line` becomes `SLine`. The name is not checked against the declared
// variants.
std::string ReflectedType::variant_constructor_name(std::string_view variant) const {
  if (!params_.variant_format) return std::string(variant);
  std::string name = *params_.variant_format;
  name.replace(name.find("{}"), 2, variant);
  return name;
}

// An undeclared variant gives nullopt too, just like a declared one without a cost.
std::optional<std::uint64_t> ReflectedType::variant_cost(std::string_view variant) const {
  for (const auto& [name, cost] : variant_costs_) {
    if (name == variant) return cost;
  }
  return std::nullopt;
}

TypeExpr ReflectedType::self_type() const {
  TypeExpr self = TypeExpr::path(type_name_);
  if (parameter_names_.empty()) return self;
  PathSegment& segment = self.segments().back();
  segment.args = PathSegment::Args::Angle;
  for (const std::string& name : parameter_names_) {
    if (name.starts_with('\'')) {
      segment.generic_args.push_back({GenericArg::Kind::Lifetime, name});
      continue;
    }
    // A type argument is an empty entry here, and its expression goes into children(). The two
    // must be pushed together to keep their order matched: `<'a, X>` gives two generic arguments
    // but one child.
    segment.generic_args.push_back({GenericArg::Kind::Type, {}});
    self.children().push_back(TypeExpr::path(name));
  }
  return self;
}

}  // namespace vornith
