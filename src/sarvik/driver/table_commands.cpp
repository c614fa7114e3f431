// The table commands that move rows between text and tables:
// print-function (a listing or CSV records, to the output or a file) and
// input (a tab-separated file read into a function).
#include <fmt/format.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <limits>
#include <string_view>
#include <system_error>

#include "sarvik/driver/egraph.h"
#include "sarvik/driver/rule_translator.h"
#include "sarvik/extraction/function_row_listing.h"
#include "sarvik/sarvik-bridge/table_action.h"
#include "support/log.h"

namespace sarvik {

namespace {

constexpr const char* kCommandLogTarget = "sarvik";

Error last_io_error(const std::string& path, const Span& span) {
  return Error(Error::IoError::from_code(path, std::error_code(errno, std::generic_category()), span));
}

// The code point starting at `at`, and its length; none for a malformed
// sequence (overlong forms, surrogates and values past U+10FFFF included).
std::optional<std::pair<char32_t, std::size_t>> decode_utf8(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return std::pair{char32_t(lead), std::size_t{1}};
  std::size_t length = 0;
  char32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (at + length > s.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return std::pair{cp, length};
}

bool valid_utf8(std::string_view s) {
  for (std::size_t at = 0; at < s.size();) {
    const auto decoded = decode_utf8(s, at);
    if (!decoded) return false;
    at += decoded->second;
  }
  return true;
}

// Unicode's White_Space property.
bool white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Both ends stripped of white space; the text is valid UTF-8.
std::string_view trim(std::string_view s) {
  while (!s.empty()) {
    const auto [cp, length] = *decode_utf8(s, 0);
    if (!white_space(cp)) break;
    s.remove_prefix(length);
  }
  while (!s.empty()) {
    std::size_t start = s.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    const auto [cp, length] = *decode_utf8(s, start);
    if (!white_space(cp)) break;
    s.remove_suffix(length);
  }
  return s;
}

std::optional<double> parse_f64(std::string_view text) {
  // from_chars takes no plus sign; "inf", "infinity" and "nan" it reads in
  // any letter case.
  std::string_view number = text;
  if (!number.empty() && number.front() == '+') {
    number.remove_prefix(1);
    if (!number.empty() && number.front() == '-') return std::nullopt;
  }
  if (number.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // Out of range is still a number: it rounds to infinity or zero.
  if ((ec != std::errc() && ec != std::errc::result_out_of_range) || end != number.data() + number.size()) {
    return std::nullopt;
  }
  if (ec == std::errc::result_out_of_range) {
    std::string copy(number);
    value = std::strtod(copy.c_str(), nullptr);
  }
  // "nan(chars)" is a from_chars extension, not a number of the format.
  if (number.find('(') != std::string_view::npos) return std::nullopt;
  return value;
}

// One field as the column's sort reads it; none when it does not convert.
std::optional<sarvik_bridge::LiteralValue> convert_field(std::string_view field, const std::string& sort) {
  if (sort == "i64") {
    std::int64_t value = 0;
    if (!parse_i64_literal(field, &value)) return std::nullopt;
    return sarvik_bridge::LiteralValue(value);
  }
  if (sort == "f64") {
    const std::optional<double> value = parse_f64(field);
    if (!value) return std::nullopt;
    return sarvik_bridge::LiteralValue(OrderedDouble(*value));
  }
  if (sort == "String") return sarvik_bridge::LiteralValue(std::string(field));
  return sarvik_bridge::LiteralValue(std::monostate{});
}

}  // namespace

EngineResult<std::optional<CommandOutput>> EGraph::print_function(const Span& span, const std::string& name,
                                                                  std::optional<std::uint64_t> rows,
                                                                  const std::optional<std::string>& file,
                                                                  PrintFunctionMode mode) {
  // The file is opened first and as written: directly, never through a
  // shell.
  std::FILE* out = nullptr;
  if (file) {
    out = std::fopen(file->c_str(), "wb");
    if (out == nullptr) return corvane::err(last_io_error(*file, span));
  }
  struct Closer {
    std::FILE*& file;
    ~Closer() {
      if (file != nullptr) std::fclose(file);
    }
  } closer{out};
  const FunctionRowListing listing = CORVANE_TRY(FunctionRowListing::list_printed(*this, name, rows, mode));
  FunctionRowTerms terms = listing.terms(*this, 0, listing.size());
  listing.log_columns();
  CommandOutput::PrintFunction printed{functions_.at(name), std::move(terms.termdag), {}, mode};
  for (std::size_t i = 0; i < terms.terms.size(); ++i) printed.rows.emplace_back(terms.terms[i], (*terms.outputs)[i]);
  CommandOutput output(std::move(printed));
  if (!file) return std::optional<CommandOutput>(std::move(output));
  corvane::log(corvane::LogLevel::Info, kCommandLogTarget, "Writing output to file");
  const std::string text = output.to_string();
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) return corvane::err(last_io_error(*file, span));
  std::FILE* done = out;
  out = nullptr;
  if (std::fclose(done) != 0) return corvane::err(last_io_error(*file, span));
  return std::optional<CommandOutput>();
}

EngineResult<corvane::Unit> EGraph::input_file(const Span& span, const std::string& name, const std::string& file) {
  const auto found = functions_.find(name);
  if (type_info_.get_func_type(name) == nullptr || found == functions_.end()) {
    return corvane::err(Error(Error::BackendError{fmt::format("Unrecognized function name {}", name)}));
  }
  const Function& function = found->second;
  const bool custom = function.decl.subtype == DeclSubtype::Custom;
  std::vector<std::string> columns;
  for (const SortPtr& sort : function.schema.input) {
    const std::string sort_name = sort->name();
    if (sort_name != "i64" && sort_name != "f64" && sort_name != "String") {
      return corvane::err(Error(Error::BackendError{fmt::format("Unsupported type {} for input", sort_name)}));
    }
    columns.push_back(sort_name);
  }
  if (custom) {
    const std::string sort_name = function.schema.output->name();
    if (sort_name != "i64" && sort_name != "String" && sort_name != "Unit") {
      return corvane::err(Error(Error::BackendError{fmt::format("Unsupported type {} for input", sort_name)}));
    }
    columns.push_back(sort_name);
  }

  corvane::log_lazy(corvane::LogLevel::Info, kCommandLogTarget, [&] { return fmt::format("Opening file '{}'...", file); });
  // The path is used as written, opened directly; a read error (a
  // directory, say) is the system's, not an empty file.
  std::string text;
  {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (in == nullptr) return corvane::err(last_io_error(file, span));
    char chunk[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) text.append(chunk, got);
    const bool failed = std::ferror(in) != 0;
    const int error = errno;
    std::fclose(in);
    if (failed) {
      return corvane::err(
          Error(Error::IoError::from_code(file, std::error_code(error, std::generic_category()), span)));
    }
  }
  if (!valid_utf8(text)) return corvane::err(Error(Error::IoError{file, "stream did not contain valid UTF-8", span}));
  corvane::log_lazy(corvane::LogLevel::Debug, kCommandLogTarget, [&] {
    std::string shown = "[";
    for (std::size_t i = 0; i < columns.size(); ++i) shown += (i > 0 ? ", " : "") + columns[i];
    return shown + "]";
  });

  // Every row is converted before any is staged, so a bad line inserts
  // nothing.
  std::vector<std::vector<Value>> rows;
  const auto format_error = [&] { return Error(Error::InputFileFormatError{file}); };
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (columns.empty()) continue;
    std::vector<Value> row;
    std::size_t at = 0;
    for (std::size_t column = 0; column < columns.size(); ++column) {
      if (at == std::string_view::npos) return corvane::err(format_error());
      const std::size_t tab = line.find('\t', at);
      const std::string_view field =
          trim(tab == std::string_view::npos ? line.substr(at) : line.substr(at, tab - at));
      at = tab == std::string_view::npos ? std::string_view::npos : tab + 1;
      const auto converted = convert_field(field, columns[column]);
      if (!converted) return corvane::err(format_error());
      row.push_back(sarvik_bridge::base_value_constant(backend_, *converted).val);
    }
    // A field left over, an empty one after a trailing tab included.
    if (at != std::string_view::npos) return corvane::err(format_error());
    rows.push_back(std::move(row));
  }
  corvane::log(corvane::LogLevel::Debug, kCommandLogTarget, "Successfully loaded file.");

  // One merge per row: the rows of one merge land in the table's hash
  // order, and the table should keep the file's order (and fresh ids
  // follow it).
  sarvik_bridge::TableAction action(backend_, function.backend_id);
  for (const std::vector<Value>& row : rows) {
    {
      ExecutionState state(backend_.database());
      if (custom) {
        action.insert(state, row);
      } else {
        action.lookup_or_default(state, row);
      }
    }
    backend_.database().merge_all();
  }
  backend_.flush_updates();
  if (std::optional<std::string> failure = backend_.take_panic_message()) {
    return corvane::err(Error(Error::BackendError{"Panic: " + *failure}));
  }
  corvane::log_lazy(corvane::LogLevel::Info, kCommandLogTarget,
                    [&] { return fmt::format("Read {} facts into {} from '{}'.", rows.size(), name, file); });
  return corvane::Unit{};
}

}  // namespace sarvik
