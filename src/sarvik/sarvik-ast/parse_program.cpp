// The entry points that turn text into commands, expressions, facts and
// schedules.
#include "sarvik/sarvik-ast/parser.h"

namespace sarvik {

namespace {

// The offset of the first byte that does not belong to a well-formed UTF-8
// character (overlong forms, surrogates and values past U+10FFFF included),
// or npos.
std::size_t program_first_invalid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = b(i);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t n = 0;
    char32_t min = 0;
    char32_t c = 0;
    if ((lead >> 5) == 0x6) {
      n = 2, min = 0x80, c = lead & 0x1F;
    } else if ((lead >> 4) == 0xE) {
      n = 3, min = 0x800, c = lead & 0x0F;
    } else if ((lead >> 3) == 0x1E) {
      n = 4, min = 0x10000, c = lead & 0x07;
    } else {
      return i;
    }
    if (i + n > text.size()) return i;
    for (std::size_t k = 1; k < n; ++k) {
      if ((b(i + k) & 0xC0) != 0x80) return i;
      c = (c << 6) | (b(i + k) & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return i;
    i += n;
  }
  return std::string_view::npos;
}

// The record of a text, or the error for text that is not UTF-8: an empty
// span at the last character boundary before the first bad byte, which is
// the bad byte's own offset.
ParseResult<std::shared_ptr<const SrcFile>> program_source(std::optional<std::string> file_name,
                                                           std::string_view text) {
  std::size_t bad = program_first_invalid_utf8(text);
  if (bad == std::string_view::npos) return SrcFile::make(std::move(file_name), text);
  // The span must lie on boundaries of the record's text, so the record
  // keeps only the valid prefix.
  auto prefix = SrcFile::make(std::move(file_name), text.substr(0, bad));
  return parse_error(Span::text(prefix, bad, bad), "invalid UTF-8 in program text");
}

template <class T, class F>
ParseResult<T> program_parse_one(std::optional<std::string> file_name, std::string_view text, F&& parse) {
  auto source = CORVANE_TRY(program_source(std::move(file_name), text));
  SexpReader reader(source, 0);
  Sexp sexp = CORVANE_TRY(reader.next_sexp());
  return parse(sexp);
}

}  // namespace

ParseResult<std::vector<Command>> parse_program(Parser& parser, std::optional<std::string> file_name,
                                                std::string_view text) {
  auto source = CORVANE_TRY(program_source(std::move(file_name), text));
  std::vector<Sexp> sexps = CORVANE_TRY(read_all_sexps(source, 0));
  std::vector<Command> out;
  for (const Sexp& sexp : sexps) {
    std::vector<Command> commands = CORVANE_TRY(parser.parse_command(sexp));
    for (auto& command : commands) out.push_back(std::move(command));
  }
  return out;
}

ParseResult<Expr> Parser::parse_expr_from_text(std::optional<std::string> file_name, std::string_view text) {
  return program_parse_one<Expr>(std::move(file_name), text, [&](const Sexp& s) { return parse_expr(s); });
}

ParseResult<Fact> Parser::parse_fact_from_text(std::optional<std::string> file_name, std::string_view text) {
  return program_parse_one<Fact>(std::move(file_name), text, [&](const Sexp& s) { return parse_fact(s); });
}

ParseResult<Schedule> Parser::parse_schedule_from_text(std::optional<std::string> file_name, std::string_view text) {
  return program_parse_one<Schedule>(std::move(file_name), text, [&](const Sexp& s) { return parse_schedule(s); });
}

}  // namespace sarvik
