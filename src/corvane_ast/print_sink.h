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

// Appends to a string until it holds at least `limit` bytes, then refuses
// more, which stops a printer early: the string is a prefix of the full
// text and, when the text is longer, at least `limit` bytes long. For texts
// that are cut to a length anyway, where printing a huge tree whole would
// cost time proportional to its size.
class PrefixSink final : public TextSink {
 public:
  PrefixSink(std::string& out, std::size_t limit) : out_(out), limit_(limit) {}
  bool write(std::string_view text) override {
    if (out_.size() >= limit_) return false;
    out_.append(text);
    return true;
  }

 private:
  std::string& out_;
  std::size_t limit_;
};

}  // namespace corvane::ast
