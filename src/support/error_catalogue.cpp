// The catalogue's lock-free list of registrations and the template filler.
#include "support/error_catalogue.h"

#include <algorithm>
#include <atomic>
#include <charconv>

#include "support/internal_error.h"

namespace corvane {

namespace {

// Head of the list; registrations push with a compare-and-swap, so the
// static initialisers of several libraries need no lock and no ordering.
std::atomic<const ErrorCatalogueRegistration*>& catalogue_head() {
  // Being local to the function, the head is ready at its first use, whichever static initialiser
  // gets here first.
  static std::atomic<const ErrorCatalogueRegistration*> head{nullptr};
  return head;
}

// Resolves the text between one pair of braces: an empty name takes the next positional text and
// advances the caller's counter, a number picks a positional text without moving that counter, and
// anything else is looked up in `named`, where the first match wins. The returned view points into
// the caller's spans and lives only as long as they do.
std::string_view field_text(std::string_view name, std::span<const TemplateField> named,
                            std::span<const std::string> positional, std::size_t& next_positional) {
  if (name.empty()) {
    if (next_positional >= positional.size()) throw InternalError("error template has more {} than texts");
    return positional[next_positional++];
  }
  std::size_t index = 0;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), index);
  // The digits must use up the whole name: "1" is index 1, while "1a" or a number too large for
  // size_t is looked up as a field name.
  if (ec == std::errc() && end == name.data() + name.size()) {
    if (index >= positional.size()) throw InternalError("error template refers to a missing positional text");
    return positional[index];
  }
  for (const TemplateField& f : named) {
    if (f.name == name) return f.value;
  }
  throw InternalError("error template names the unknown field `" + std::string(name) + "`");
}

}  // namespace

ErrorCatalogueRegistration::ErrorCatalogueRegistration(const ErrorCatalogueEntry& entry) : entry_(&entry) {
  auto& head = catalogue_head();
  next_ = head.load(std::memory_order_relaxed);
  // A failed exchange writes the current head into next_, so the empty body simply retries with
  // the right link. The release order pairs with the acquire load in error_catalogue(), which
  // therefore sees entry_ and next_ already set.
  while (!head.compare_exchange_weak(next_, this, std::memory_order_release, std::memory_order_relaxed)) {
  }
}

std::vector<const ErrorCatalogueEntry*> error_catalogue() {
  std::vector<const ErrorCatalogueEntry*> entries;
  for (const ErrorCatalogueRegistration* r = catalogue_head().load(std::memory_order_acquire); r != nullptr;
       r = r->next_) {
    entries.push_back(r->entry_);
  }
  std::sort(entries.begin(), entries.end(), [](const ErrorCatalogueEntry* a, const ErrorCatalogueEntry* b) {
    if (a->prefix != b->prefix) return a->prefix < b->prefix;
    return a->number < b->number;
  });
  return entries;
}

std::string fill_template(std::string_view tmpl, std::span<const TemplateField> named,
                          std::span<const std::string> positional) {
  std::string out;
  out.reserve(tmpl.size());
  std::size_t next_positional = 0;
  for (std::size_t i = 0; i < tmpl.size(); ++i) {
    char c = tmpl[i];
    if (c == '}') {
      if (i + 1 >= tmpl.size() || tmpl[i + 1] != '}') throw InternalError("lone `}` in an error template");
      out += '}';
      ++i;
      continue;
    }
    if (c != '{') {
      out += c;
      continue;
    }
    if (i + 1 < tmpl.size() && tmpl[i + 1] == '{') {
      out += '{';
      ++i;
      continue;
    }
    // The name ends at the first `}`, so "{a}}" is the field `a` followed by a lone brace, which
    // throws on the next step.
    std::size_t close = tmpl.find('}', i + 1);
    if (close == std::string_view::npos) throw InternalError("unclosed `{` in an error template");
    out += field_text(tmpl.substr(i + 1, close - i - 1), named, positional, next_positional);
    // Scanning resumes after the placeholder in the template, so braces inside an inserted text
    // are copied as they are.
    i = close;
  }
  return out;
}

}  // namespace corvane
