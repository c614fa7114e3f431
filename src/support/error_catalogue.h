// The error catalogue: one ErrorCatalogueEntry per error variant, with its
// code, title and message template, pushed onto a process-wide list by
// load-time registrations; and fill_template, which turns a template and
// field texts into the variant's message. No raise reads the catalogue; it
// lists every code for documentation and is checked against the error
// types in tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/error_code.h"

namespace corvane {

struct ErrorCatalogueEntry {
  std::string_view prefix;
  std::string_view enum_name;
  std::string_view variant_name;
  // Named placeholders in braces ("{type_name}"), "{}" or "{0}" for the
  // positional texts of a variant without field names, "{{" and "}}" for
  // literal braces.
  std::string_view template_;
  std::string_view title;
  std::string_view note;  // empty in every entry
  std::uint32_t number = 0;
  std::uint8_t severity = 0;
  bool internal = false;

  ErrorCode code() const { return ErrorCode{prefix, number, severity}; }
};

// Pushes its entry onto the catalogue when constructed; a namespace-scope
// object of this type registers an entry while the library loads. The entry
// must live for the rest of the process (a constant with static storage).
class ErrorCatalogueRegistration {
 public:
  explicit ErrorCatalogueRegistration(const ErrorCatalogueEntry& entry);
  ErrorCatalogueRegistration(const ErrorCatalogueRegistration&) = delete;
  ErrorCatalogueRegistration& operator=(const ErrorCatalogueRegistration&) = delete;

 private:
  friend std::vector<const ErrorCatalogueEntry*> error_catalogue();
  const ErrorCatalogueEntry* entry_;
  const ErrorCatalogueRegistration* next_ = nullptr;
};

// Every registered entry, ordered by prefix (byte order) and number.
std::vector<const ErrorCatalogueEntry*> error_catalogue();

struct TemplateField {
  std::string_view name;
  std::string value;
};

// The template with "{name}" replaced by the text of the field of that name,
// "{}" by the positional texts in order, "{N}" by positional text N, and
// "{{"/"}}" by one brace. A placeholder with no text to fill it, or a lone
// brace, is an InternalError: the template and its caller disagree.
std::string fill_template(std::string_view tmpl, std::span<const TemplateField> named,
                          std::span<const std::string> positional = {});

}  // namespace corvane
