// Span and SrcFile: where a node of the engine's command language came from.
// A span points into parsed text (a shared source-file record plus two byte
// offsets), at a place in the engine's own code, or nowhere. Line and column
// are computed only when a span is displayed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <source_location>
#include <string>
#include <string_view>

namespace sarvik {

// One parsed text, shared by every span into it; immutable once made.
class SrcFile {
 public:
  static std::shared_ptr<const SrcFile> make(std::optional<std::string> name, std::string_view contents);

  SrcFile(std::optional<std::string> name, std::string contents)
      : name_(std::move(name)), contents_(std::move(contents)) {}

  const std::optional<std::string>& name() const { return name_; }
  const std::string& contents() const { return contents_; }

 private:
  std::optional<std::string> name_;
  std::string contents_;
};

class Span {
 public:
  enum class Kind : std::uint8_t { Panic, Text, Code };

  struct TextRecord {
    std::shared_ptr<const SrcFile> file;
    std::size_t start;
    std::size_t end;
  };
  struct CodeRecord {
    std::string file;
    std::uint32_t line;
    std::uint32_t column;
  };

  // No location.
  Span() = default;
  static Span panic() { return Span(); }
  static Span text(std::shared_ptr<const SrcFile> file, std::size_t start, std::size_t end);
  // The place in the engine's code that builds the node.
  static Span code(std::source_location where = std::source_location::current());
  static Span code_at(std::string file, std::uint32_t line, std::uint32_t column);

  Kind kind() const { return kind_; }
  // The record of a Text span, or null.
  const TextRecord* text_record() const;
  const CodeRecord* code_record() const;

  // The spanned source text of a Text span; empty for the other kinds.
  // Throws InternalError when the offsets do not lie on character
  // boundaries in order.
  std::string_view string() const;

  // "In 1:4-4: x", "In 1:1-2:3 of prog.txt: ...", "At 238:58 of F"; a span
  // without location displays as "In <no location>: ".
  std::string to_string() const;
  // A short structural form for internal diagnostics: Text(3..4),
  // Code(F:238:58), Panic. It never walks the text, so it costs the same for
  // every span.
  std::string debug_string() const;
  friend std::ostream& operator<<(std::ostream& os, const Span& span) { return os << span.to_string(); }

  // Spans carry no meaning for the equality of syntax nodes.
  friend bool operator==(const Span&, const Span&) { return true; }

 private:
  Kind kind_ = Kind::Panic;
  std::shared_ptr<const void> record_;
};

}  // namespace sarvik
