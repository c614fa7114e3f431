// LiteralText: the text of a string literal.
//
// A shared, immutable string behind one pointer. A literal's value is a
// variant of its four kinds, as large as its largest, so an inline
// std::string would make every integer literal carry its 32 bytes; this
// handle keeps the string kind no larger than the numeric ones. The empty
// text needs no block.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "support/rc.h"

namespace corvane::ast {

class LiteralText {
 public:
  LiteralText() = default;
  LiteralText(std::string s) {
    if (!s.empty()) box_ = Rc<const Box>::make(std::move(s));
  }
  LiteralText(std::string_view s) : LiteralText(std::string(s)) {}
  LiteralText(const char* s) : LiteralText(std::string(s)) {}

  const std::string& str() const {
    static const std::string kEmpty;
    return box_ ? box_->text : kEmpty;
  }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }
  std::string_view view() const { return str(); }
  const char* data() const { return str().data(); }
  std::size_t size() const { return str().size(); }
  bool empty() const { return !box_; }

  friend bool operator==(const LiteralText& a, const LiteralText& b) {
    return a.box_.get() == b.box_.get() || a.str() == b.str();
  }
  friend bool operator==(const LiteralText& a, std::string_view b) { return a.view() == b; }

 private:
  struct Box final : RcObject {
    explicit Box(std::string t) : text(std::move(t)) {}
    const std::string text;
  };
  Rc<const Box> box_;
};

}  // namespace corvane::ast
