// ConstraintDetectionError: texts, codes, classes, debug forms and the
// hand-over to the compiler's holder.
#include "corvane_constraint_detection/errors/constraint_detection_error.h"

#include <utility>

#include "corvane_zelqa_compiler/errors/compile_error_lifts.h"
#include "support/overloaded.h"

namespace corvane::detection {
namespace {

// The holder's debug form: this error's own, from a copy it keeps.
class DetectionErrorForm final : public compiler::ConstraintDetectionErrorForm {
 public:
  explicit DetectionErrorForm(ConstraintDetectionError e) : e_(std::move(e)) {}
  // The qualification is needed: inside the class the member write_debug hides the free function
  // of that name, so an unqualified call would not find it.
  void write_debug(ast::DebugOut& o) const override { detection::write_debug(o, e_); }

 private:
  ConstraintDetectionError e_;
};

}  // namespace

ConstraintDetectionError ConstraintDetectionError::out_of_domain(std::string name, std::string subs) {
  return ConstraintDetectionError(ConstraintOutOfDomain{std::move(name), std::move(subs)});
}

ConstraintDetectionError ConstraintDetectionError::sarvik(sarvik_conversion::SarvikConversionError e) {
  return ConstraintDetectionError(std::move(e));
}

// The model error goes behind a shared pointer to const, so copies of a ConstraintDetectionError,
// such as the one the debug form keeps, share a single model error.
ConstraintDetectionError ConstraintDetectionError::model(model::ModelError e) {
  return ConstraintDetectionError(std::make_shared<const model::ModelError>(std::move(e)));
}

// Each alternative has its own lambda and there is no catch-all, so a new alternative does not
// compile until it is handled here; code, exception_kind and write_debug work the same way.
std::string ConstraintDetectionError::message() const {
  return std::visit(Overloaded{
                        [](const ConstraintOutOfDomain& x) {
                          return "Internal error: the subscript `" + x.subs + "` for constraint `" + x.name +
                                 "` is out of domain.";
                        },
                        [](const sarvik_conversion::SarvikConversionError& x) { return x.message(); },
                        [](const std::shared_ptr<const model::ModelError>& x) { return x->message(); },
                    },
                    v_);
}

// A conversion error supplies just its number and the class letters are added here, so number 7
// becomes IE 7, while a model error brings its whole code.
ErrorCode ConstraintDetectionError::code() const {
  return std::visit(Overloaded{
                        [](const ConstraintOutOfDomain&) { return ErrorCode{"CE", 400}; },
                        [](const sarvik_conversion::SarvikConversionError& x) { return ErrorCode{"IE", x.number()}; },
                        [](const std::shared_ptr<const model::ModelError>& x) { return x->code(); },
                    },
                    v_);
}

ExceptionKind ConstraintDetectionError::exception_kind() const {
  return std::visit(Overloaded{
                        [](const ConstraintOutOfDomain&) { return ExceptionKind::ModelingError; },
                        [](const sarvik_conversion::SarvikConversionError&) { return ExceptionKind::CompileError; },
                        [](const std::shared_ptr<const model::ModelError>& x) { return x->exception_kind(); },
                    },
                    v_);
}

// Not a visit: whatever is not a model error counts as internal, so a new alternative would get
// true here without a compile error.
bool ConstraintDetectionError::is_internal() const {
  if (const auto* m = std::get_if<std::shared_ptr<const model::ModelError>>(&v_)) return (*m)->is_internal();
  return true;
}

// The labels are output text, independent of the C++ type names: a SarvikConversionError prints
// under SarvikError. The model error is dereferenced so that its own form is nested, not the
// pointer.
void write_debug(ast::DebugOut& o, const ConstraintDetectionError& e) {
  std::visit(Overloaded{
                 [&](const ConstraintOutOfDomain& x) {
                   o.record("ConstraintOutOfDomain").field("name", x.name).field("subs", x.subs).finish();
                 },
                 [&](const sarvik_conversion::SarvikConversionError& x) {
                   o.tuple("SarvikError").field(x).finish();
                 },
                 [&](const std::shared_ptr<const model::ModelError>& x) { o.tuple("ModelError").field(*x).finish(); },
             },
             e.variant());
}

ConstraintDetectionFailure detection_failure(ConstraintDetectionError e) {
  return ConstraintDetectionFailure(std::move(e));
}

// Message, code, kind and flag are computed now. The debug form is written later, so it gets its
// own copy of the error and does not depend on e staying alive.
compiler::ConstraintDetectionError to_compiler_error(const ConstraintDetectionError& e) {
  return compiler::ConstraintDetectionError{e.code(), e.exception_kind(), e.is_internal(), e.message(),
                                            std::make_shared<DetectionErrorForm>(e)};
}

// The error is only read and the frames alone are moved, so the two arguments touch separate
// members and their evaluation order does not matter.
compiler::CompileError to_compile_error(ConstraintDetectionFailure failure) {
  compiler::DetectionFailure lifted(to_compiler_error(failure.error), std::move(failure.call_stack));
  return compiler::from_detection_error_with_stack(std::move(lifted));
}

}  // namespace corvane::detection
