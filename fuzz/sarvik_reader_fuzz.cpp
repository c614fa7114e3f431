// Fuzz target: the engine's program reader and grammar on arbitrary bytes
// (included files can hold anything). Every command that parses prints; a
// parse error has offsets on character boundaries of its text and a display
// of the fixed shape.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "sarvik/sarvik-ast/parser.h"

namespace {

using corvane::fuzz::require;

bool on_boundary(std::string_view text, std::size_t offset) {
  if (offset > text.size()) return false;
  return offset == text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  sarvik::Parser parser;
  auto commands = sarvik::parse_program(parser, std::nullopt, input);
  if (commands.ok()) {
    for (const auto& command : commands.value()) (void)command.to_string();
    return 0;
  }
  const sarvik::ParseError& error = commands.error();
  const auto* record = error.span.text_record();
  require(record != nullptr, "a parse error without a text span");
  const std::string_view text = record->file->contents();
  require(text == input.substr(0, text.size()), "the error's text is not the input");
  require(record->start <= record->end, "a parse error span that runs backwards");
  require(on_boundary(text, record->start) && on_boundary(text, record->end),
          "a parse error offset off a character boundary");
  const std::string display = error.to_string();
  require(display.starts_with("In "), "a parse error display that does not start with \"In \"");
  require(display.find("\nparse error: ") != std::string::npos, "a parse error display without its message line");
  return 0;
}
