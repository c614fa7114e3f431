// ProofCheckError: why the proof checker (or the evaluation it runs over
// the program) refused a proof. Returned boxed, one heap object per error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sarvik/proofs/proof_store.h"
#include "support/result.h"

namespace sarvik {

class ProofCheckError {
 public:
  enum class Kind : std::uint8_t {
#define PROOF_CHECK_ERROR(variant, message) variant,
#include "sarvik/proofs/proof_check_errors.def"
#undef PROOF_CHECK_ERROR
  };
  // A proof id, a term id or count (decimal), or a text.
  using Value = std::variant<ProofId, std::size_t, std::string>;
  struct Field {
    std::string_view name;
    Value value;
  };

  // The fields in the order the variant's message takes them.
  ProofCheckError(Kind kind, std::vector<Field> fields);

  Kind kind() const { return kind_; }
  const std::vector<Field>& fields() const { return fields_; }
  // The variant's message with the fields in place: proof ids as bare
  // numbers, texts as they are.
  std::string message() const;
  // "TermMismatch { proof_id: ProofId(3), expected_lhs: 0, ... }".
  std::string debug_string() const;

 private:
  Kind kind_;
  std::vector<Field> fields_;
};

using ProofCheckErrorBox = std::unique_ptr<ProofCheckError>;
template <class T>
using ProofCheckResult = corvane::Result<T, ProofCheckErrorBox>;

// The boxed error, ready to return.
corvane::Err<ProofCheckErrorBox> proof_check_error(ProofCheckError::Kind kind,
                                                   std::vector<ProofCheckError::Field> fields);

}  // namespace sarvik
