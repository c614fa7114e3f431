// The definition parser: attributes, visibility, the record or enumeration
// head and its body. Definitions nest only as deep as a variant's fields,
// so this part descends by plain calls; every type inside goes through the
// type parser's own stack.
#include <utility>

#include "vornith/parse.h"
#include "vornith/type_parser.h"

namespace vornith {

// Turns the text of one struct or enum definition into a TypeDefinition, and reads the string out
// of an attribute. The text is tokenised once, and one object then walks the tokens; field types
// and type bounds are read by parse_type_at from the same token vector and position, so the walk
// resumes right after the type. The readers of bracketed lists, except variants, are entered with
// the opening bracket already taken, and take the closing one themselves. A token that does not
// fit ends the parse by an exception, so no partial definition comes back.
std::optional<std::string> Attribute::string_value() const {
  if (style != Style::NameValue || tokens.size() != 1 || tokens[0].kind != Token::Kind::Str) return std::nullopt;
  return tokens[0].text;
}

namespace {

class DefinitionParser {
 public:
  explicit DefinitionParser(std::string_view text) : tokens_(tokenize(text)), cursor_(tokens_, pos_) {}

  TypeDefinition run() {
    TypeDefinition def;
    def.attributes = attributes();
    def.is_pub = visibility();
    bool is_enum = false;
    if (peek().is_ident("enum")) {
      is_enum = true;
    } else if (!peek().is_ident("struct")) {
      parse_failure(peek(), "expected `struct` or `enum`");
    }
    take();
    def.name = ident("a type name");
    if (eat("<")) def.generics = generics();
    if (is_enum) {
      def.data = variants();
    } else {
      def.data = record_body();
    }
    // Refuses a second item, and also a `;` after `struct A {}`, since only the positional and
    // empty bodies take one.
    if (peek().kind != Token::Kind::End) parse_failure(peek(), "unexpected text after the definition");
    return def;
  }

 private:
  const Token& peek(std::size_t ahead = 0) const { return cursor_.peek(ahead); }
  const Token& take() { return cursor_.take(); }
  bool eat(std::string_view punct) { return cursor_.eat(punct); }
  void expect(std::string_view punct) { cursor_.expect(punct); }
  std::string ident(std::string_view what) {
    if (peek().kind != Token::Kind::Ident) parse_failure(peek(), "expected " + std::string(what));
    return take().text;
  }
  TypeExpr type() { return parse_type_at(tokens_, pos_); }

  // The tokens up to the bracket that closes the one just taken.
  std::vector<Token> balanced(std::string_view close) {
    std::vector<Token> out;
    int depth = 0;
    while (true) {
      const Token& t = peek();
      if (t.kind == Token::Kind::End) parse_failure(t, "unbalanced brackets in an attribute");
      // Tested before the depth changes, so only a closer outside all inner brackets ends the
      // list. In `cfg(any(a, b))` the first `)` is met at depth 1 and kept, the second at depth 0
      // and dropped, leaving `any ( a , b )`.
      if (depth == 0 && t.is_punct(close)) {
        take();
        return out;
      }
      if (t.is_punct("(") || t.is_punct("[") || t.is_punct("{")) ++depth;
      if (t.is_punct(")") || t.is_punct("]") || t.is_punct("}")) --depth;
      out.push_back(take());
    }
  }

  std::vector<Attribute> attributes() {
    std::vector<Attribute> out;
    while (eat("#")) {
      expect("[");
      Attribute attr;
      attr.path = ident("an attribute name");
      while (eat("::")) attr.path += "::" + ident("an attribute name");
      if (eat("(")) {
        attr.style = Attribute::Style::List;
        attr.tokens = balanced(")");
      } else if (eat("=")) {
        attr.style = Attribute::Style::NameValue;
        const Token& value = peek();
        // `true` and `false` arrive as identifiers, so they are admitted by name. Exactly one
        // token is stored, the count string_value asks for.
        if (value.kind != Token::Kind::Str && value.kind != Token::Kind::Number && value.kind != Token::Kind::Char &&
            !value.is_ident("true") && !value.is_ident("false")) {
          parse_failure(value, "expected a literal");
        }
        attr.tokens.push_back(take());
      }
      expect("]");
      out.push_back(std::move(attr));
    }
    return out;
  }

  // `pub`, or `pub(crate)` and the like.
  bool visibility() {
    if (!peek().is_ident("pub")) return false;
    take();
    // A positional field may be `pub (A, B)`: there the third token is a comma, so the parenthesis
    // is left for the type. `pub(crate)` has `)` in that place, and `pub(in a::b)` is known by its
    // `in`.
    if (peek().is_punct("(") && peek(1).kind == Token::Kind::Ident && (peek(2).is_punct(")") || peek(1).is_ident("in"))) {
      take();
      balanced(")");
    }
    return true;
  }

  // `<>` and a trailing comma both end at the loop's condition. After `:` at least one bound must
  // follow; a path type stops before `+`, so `T: A + B` yields two bounds.
  std::vector<GenericParam> generics() {
    std::vector<GenericParam> out;
    while (!eat(">")) {
      GenericParam param;
      if (peek().kind == Token::Kind::Lifetime) {
        param.name = take().text;
      } else {
        param.name = ident("a type parameter");
      }
      if (eat(":")) {
        do {
          if (peek().kind == Token::Kind::Lifetime) {
            param.bounds.push_back(TypeExpr::path(take().text));
          } else {
            param.bounds.push_back(type());
          }
        } while (eat("+"));
      }
      out.push_back(std::move(param));
      if (!eat(",")) {
        expect(">");
        break;
      }
    }
    return out;
  }

  // An empty `{}` keeps the Named shape with no fields. After a field without a comma only `}` may
  // follow, so a missing separator fails.
  Fields named_fields() {
    Fields fields{Fields::Shape::Named, {}};
    while (!eat("}")) {
      Field field;
      field.attributes = attributes();
      field.is_pub = visibility();
      field.name = ident("a field name");
      expect(":");
      field.type = type();
      fields.fields.push_back(std::move(field));
      if (!eat(",")) {
        expect("}");
        break;
      }
    }
    return fields;
  }

  // Stops after `)` without asking for `;`, because variants share this reader and only a struct
  // body ends that way.
  Fields positional_fields() {
    Fields fields{Fields::Shape::Positional, {}};
    while (!eat(")")) {
      Field field;
      field.attributes = attributes();
      field.is_pub = visibility();
      field.type = type();
      fields.fields.push_back(std::move(field));
      if (!eat(",")) {
        expect(")");
        break;
      }
    }
    return fields;
  }

  Fields record_body() {
    if (eat("{")) return named_fields();
    if (eat("(")) {
      Fields fields = positional_fields();
      expect(";");
      return fields;
    }
    expect(";");
    return Fields{};
  }

  std::vector<Variant> variants() {
    expect("{");
    std::vector<Variant> out;
    while (!eat("}")) {
      Variant variant;
      variant.attributes = attributes();
      variant.name = ident("a variant name");
      if (eat("(")) {
        variant.fields = positional_fields();
      } else if (eat("{")) {
        variant.fields = named_fields();
      }
      // An explicit discriminant is read past; nothing uses it.
      if (eat("=")) {
        while (!peek().is_punct(",") && !peek().is_punct("}")) {
          // The loop's own condition stays true at the end of the text, so an unfinished
          // discriminant has to be caught here.
          if (peek().kind == Token::Kind::End) parse_failure(peek(), "expected `}`");
          take();
        }
      }
      out.push_back(std::move(variant));
      if (!eat(",")) {
        expect("}");
        break;
      }
    }
    return out;
  }

  // Declared before cursor_, as is pos_: members are built in declaration order, and cursor_ is
  // constructed from both.
  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  TokenCursor cursor_;
};

}  // namespace

TypeDefinition parse_type_definition(std::string_view text) { return DefinitionParser(text).run(); }

}  // namespace vornith
