// Positions and the display form of spans.
#include "sarvik/sarvik-ast/span.h"

#include <fmt/format.h>

#include "support/internal_error.h"

namespace sarvik {

namespace {

// The byte length of the UTF-8 character that starts with `lead`; a stray
// continuation byte counts as one, so that a walk always advances.
std::size_t span_char_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  // The high bits of the lead byte give the length: 0xC3 shifted right by 5 is 0x6, so that
  // character takes two bytes.
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;
}

bool span_is_boundary(std::string_view text, std::size_t offset) {
  if (offset > text.size()) return false;
  // The end of the text counts as a boundary, so a span may reach it; returning here also keeps
  // the index below in range.
  if (offset == text.size()) return true;
  return (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

struct LineColumn {
  std::size_t line = 1;
  std::size_t column = 1;
};

LineColumn span_position(std::string_view text, std::size_t target) {
  LineColumn pos;
  std::size_t i = 0;
  while (i < text.size() && i != target) {
    if (text[i] == '\n') {
      ++pos.line;
      pos.column = 1;
    } else {
      ++pos.column;
    }
    i += span_char_length(static_cast<unsigned char>(text[i]));
  }
  return pos;
}

// The last component of a file path; the whole name when there is none.
std::string_view span_file_display(std::string_view name) {
  std::string_view trimmed = name;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
  std::size_t slash = trimmed.rfind('/');
  std::string_view last = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
  // "src/prog.txt/" shows as prog.txt, while "/" and "a/.." leave no usable last component and are
  // shown whole.
  if (last.empty() || last == ".." || last == ".") return name;
  return last;
}

}  // namespace

std::shared_ptr<const SrcFile> SrcFile::make(std::optional<std::string> name, std::string_view contents) {
  return std::make_shared<const SrcFile>(std::move(name), std::string(contents));
}

Span Span::text(std::shared_ptr<const SrcFile> file, std::size_t start, std::size_t end) {
  Span span;
  span.kind_ = Kind::Text;
  // The offsets are stored unchecked; string() tests them when the text is asked for. Copies of
  // the span share this record, which keeps the file alive.
  span.record_ = std::make_shared<const TextRecord>(TextRecord{std::move(file), start, end});
  return span;
}

Span Span::code(std::source_location where) {
  return code_at(where.file_name(), where.line(), where.column());
}

Span Span::code_at(std::string file, std::uint32_t line, std::uint32_t column) {
  Span span;
  span.kind_ = Kind::Code;
  span.record_ = std::make_shared<const CodeRecord>(CodeRecord{std::move(file), line, column});
  return span;
}

const Span::TextRecord* Span::text_record() const {
  // record_ is untyped, so kind_ alone tells what it points to; whoever sets one must set the
  // other to match.
  return kind_ == Kind::Text ? static_cast<const TextRecord*>(record_.get()) : nullptr;
}

const Span::CodeRecord* Span::code_record() const {
  return kind_ == Kind::Code ? static_cast<const CodeRecord*>(record_.get()) : nullptr;
}

std::string_view Span::string() const {
  const TextRecord* record = text_record();
  if (record == nullptr) return {};
  std::string_view contents = record->file->contents();
  // The order is tested because end - start is unsigned and would wrap around. An offset past the
  // end is no boundary either, so it throws instead of being cut short.
  if (record->start > record->end || !span_is_boundary(contents, record->start) ||
      !span_is_boundary(contents, record->end)) {
    throw corvane::InternalError(fmt::format("span {}..{} does not lie on character boundaries of its text",
                                             record->start, record->end));
  }
  return contents.substr(record->start, record->end - record->start);
}

std::string Span::debug_string() const {
  if (const CodeRecord* code = code_record()) return fmt::format("Code({}:{}:{})", code->file, code->line, code->column);
  if (const TextRecord* record = text_record()) return fmt::format("Text({}..{})", record->start, record->end);
  return "Panic";
}

std::string Span::to_string() const {
  if (const CodeRecord* code = code_record()) {
    return fmt::format("At {}:{} of {}", code->line, code->column, code->file);
  }
  const TextRecord* record = text_record();
  if (record == nullptr) return "In <no location>: ";
  // Taken before the walks below, so that offsets out of order or inside a character throw first.
  std::string_view text = string();
  std::string_view contents = record->file->contents();
  LineColumn from = span_position(contents, record->start);
  // end is exclusive, so the last position shown is that of the character holding byte end - 1:
  // for 0..2 over a two-byte character this is 1, which the loop below moves back to 0.
  std::size_t last = record->end == 0 ? 0 : record->end - 1;
  // An empty span 3..3 gives 2 above and is raised back to 3, so it shows a single position.
  if (last < record->start) last = record->start;
  while (!span_is_boundary(contents, last)) --last;
  LineColumn to = span_position(contents, last);
  const auto& name = record->file->name();
  if (!name) {
    if (from.line == to.line) return fmt::format("In {}:{}-{}: {}", from.line, from.column, to.column, text);
    return fmt::format("In {}:{}-{}:{}: {}", from.line, from.column, to.line, to.column, text);
  }
  std::string_view file = span_file_display(*name);
  if (from.line == to.line) {
    return fmt::format("In {}:{}-{} of {}: {}", from.line, from.column, to.column, file, text);
  }
  return fmt::format("In {}:{}-{}:{} of {}: {}", from.line, from.column, to.line, to.column, file, text);
}

}  // namespace sarvik
