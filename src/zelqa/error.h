// zelqa::Error: the owned, type-erased error of the instance build and of
// Instance::set_constraint_hints. It keeps the wrapped error; its message is
// the wrapped error's message.
#pragma once

#include <string>
#include <variant>

#include "zelqa/instance_error.h"
#include "zelqa/parse_error.h"

namespace zelqa {

class Error {
 public:
  Error(InstanceError e) : inner_(std::move(e)) {}
  Error(ParseError e) : inner_(std::move(e)) {}
  // A plain message error without further structure.
  static Error message_only(std::string text) { return Error(std::move(text)); }

  const InstanceError* instance_error() const { return std::get_if<InstanceError>(&inner_); }
  const ParseError* parse_error() const { return std::get_if<ParseError>(&inner_); }

  std::string message() const;

 private:
  explicit Error(std::string text) : inner_(std::move(text)) {}
  std::variant<InstanceError, ParseError, std::string> inner_;
};

}  // namespace zelqa
