// ConstraintDetectionError: the error of a detection run, in three
// variants: ConstraintOutOfDomain (a hint's subscripts outside its
// family's domain; only the hint mapping makes it), SarvikError (the
// e-graph layer's error of the run's own steps and of a constraint's
// registration) and ModelError (the error of model analysis, passed on).
// The failure of a run is the error with its frames; the compiler receives
// it through its holder (to_compile_error), which keeps the message, code,
// exception class, internal flag and debug form.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "corvane_ast/debug.h"
#include "corvane_model/model_error.h"
#include "corvane_sarvik/sarvik_conversion_error.h"
#include "corvane_typing/call_stack.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "corvane_zelqa_compiler/errors/compiler_frame.h"
#include "support/error_code.h"

namespace corvane::detection {

struct ConstraintOutOfDomain {
  std::string name;
  std::string subs;
};

class ConstraintDetectionError {
 public:
  static ConstraintDetectionError out_of_domain(std::string name, std::string subs);
  static ConstraintDetectionError sarvik(sarvik_conversion::SarvikConversionError e);
  static ConstraintDetectionError model(model::ModelError e);

  // ConstraintOutOfDomain: "Internal error: the subscript `{subs}` for
  // constraint `{name}` is out of domain."; the others: the held error's.
  std::string message() const;
  // CE 400; IE and the conversion error's number; the model error's code.
  ErrorCode code() const;
  ExceptionKind exception_kind() const;
  bool is_internal() const;

  const std::variant<ConstraintOutOfDomain, sarvik_conversion::SarvikConversionError,
                     std::shared_ptr<const model::ModelError>>&
  variant() const {
    return v_;
  }

 private:
  explicit ConstraintDetectionError(std::variant<ConstraintOutOfDomain, sarvik_conversion::SarvikConversionError,
                                                 std::shared_ptr<const model::ModelError>>
                                        v)
      : v_(std::move(v)) {}

  std::variant<ConstraintOutOfDomain, sarvik_conversion::SarvikConversionError,
               std::shared_ptr<const model::ModelError>>
      v_;
};

// ConstraintOutOfDomain { name: "c", subs: "(3)" }, SarvikError(..),
// ModelError(..).
void write_debug(ast::DebugOut& o, const ConstraintDetectionError& e);

// A failed run: the error and the frames it gathered, innermost first.
using ConstraintDetectionFailure =
    typing::WithCallStack<ConstraintDetectionError, compiler::ConstraintDetectionCallstackItem>;

// The failure without frames.
ConstraintDetectionFailure detection_failure(ConstraintDetectionError e);
// The compiler's holder of the error.
compiler::ConstraintDetectionError to_compiler_error(const ConstraintDetectionError& e);
// The failure as the compiler's error, every frame kept in its order.
compiler::CompileError to_compile_error(ConstraintDetectionFailure failure);

}  // namespace corvane::detection
