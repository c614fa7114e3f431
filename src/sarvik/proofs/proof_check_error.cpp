// The messages and debug forms of proof-check errors.
#include "sarvik/proofs/proof_check_error.h"

#include <fmt/args.h>
#include <fmt/format.h>

#include <array>

#include "support/internal_error.h"
#include "support/overloaded.h"
#include "support/print_quote.h"

namespace sarvik {

namespace {

// Turns a proof-check error, held as a kind and a list of named fields, into text. The kind
// selects a table row with the variant's name and its message template; the constructor checks the
// field count against that template, so that the later formatting finds one argument per hole. The
// user message and the debug form share one value printer, which a flag switches between plain and
// debug text.
struct ProofCheckVariant {
  std::string_view name;
  std::string_view message;
};

// The rows follow the order of the .def entries, and the lookup below indexes them by the enum's
// numeric value, so the two orders must match.
constexpr std::array kProofCheckVariants = {
#define PROOF_CHECK_ERROR(variant, message) ProofCheckVariant{#variant, message},
#include "sarvik/proofs/proof_check_errors.def"
#undef PROOF_CHECK_ERROR
};

const ProofCheckVariant& proof_check_variant(ProofCheckError::Kind kind) {
  // A kind beyond the table throws std::out_of_range instead of reading past its end.
  return kProofCheckVariants.at(static_cast<std::size_t>(kind));
}

std::string proof_check_value_text(const ProofCheckError::Value& value, bool debug_form) {
  return std::visit(corvane::Overloaded{
                        [&](ProofId id) { return debug_form ? debug(id) : std::to_string(id.raw()); },
                        [](std::size_t n) { return std::to_string(n); },
                        [&](const std::string& s) { return debug_form ? corvane::quoted(s) : s; },
                    },
                    value);
}

}  // namespace

ProofCheckError::ProofCheckError(Kind kind, std::vector<Field> fields) : kind_(kind), fields_(std::move(fields)) {
  const std::string_view message = proof_check_variant(kind).message;
  std::size_t holes = 0;
  // The search resumes two characters on, past the hole just found: "{} and {}" matches at 0 and
  // 7, giving 2 holes. Only the literal "{}" counts, so a hole with a format spec would be missed.
  for (std::size_t at = message.find("{}"); at != std::string_view::npos; at = message.find("{}", at + 2)) ++holes;
  if (holes != fields_.size()) {
    throw corvane::InternalError(fmt::format("proof check error {} takes {} fields, given {}",
                                             proof_check_variant(kind).name, holes, fields_.size()));
  }
}

std::string ProofCheckError::message() const {
  fmt::dynamic_format_arg_store<fmt::format_context> args;
  // Each value becomes a string first, so every hole receives a string whatever the field holds.
  // The store keeps its own copies, which lets these temporaries end before the formatting.
  for (const Field& field : fields_) args.push_back(proof_check_value_text(field.value, false));
  return fmt::vformat(proof_check_variant(kind_).message, args);
}

std::string ProofCheckError::debug_string() const {
  std::string out(proof_check_variant(kind_).name);
  // Without fields the bare variant name is the whole form; otherwise it reads like Name { a: 1,
  // b: 2 }.
  if (fields_.empty()) return out;
  out += " { ";
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("{}: {}", fields_[i].name, proof_check_value_text(fields_[i].value, true));
  }
  return out + " }";
}

corvane::Err<ProofCheckErrorBox> proof_check_error(ProofCheckError::Kind kind,
                                                   std::vector<ProofCheckError::Field> fields) {
  return corvane::Err<ProofCheckErrorBox>{std::make_unique<ProofCheckError>(kind, std::move(fields))};
}

}  // namespace sarvik
