// TextSink: where printers and debug forms write their text. A write may
// fail (a full buffer, a closed stream); after the first failure a printer
// writes nothing more and reports the failure.
#pragma once

#include <string>
#include <string_view>

namespace corvane::ast {

class TextSink {
 public:
  virtual ~TextSink() = default;
  // Returns false when the text could not be written.
  virtual bool write(std::string_view text) = 0;
};

// Appends to a string; never fails.
class StringSink final : public TextSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  bool write(std::string_view text) override {
    out_.append(text);
    return true;
  }

 private:
  std::string& out_;
};

}  // namespace corvane::ast
