// ConstraintDetectionError: the holder's constructors and debug form.
#include "corvane_zelqa_compiler/errors/constraint_detection_error.h"

#include <utility>

#include "support/error_code_table.h"

namespace corvane::compiler {
namespace {

// Builds the holder in two steps: out_of_domain writes the message and makes a form that keeps its
// own copies of the subscript and name, and with_code then adds the class and internal flag from
// the code table. write_debug prints through the form when there is one, so the debug output can
// show an error type the holder itself does not know.
class OutOfDomainForm final : public ConstraintDetectionErrorForm {
 public:
  OutOfDomainForm(std::string_view subs, std::string_view name) : subs_(subs), name_(name) {}
  void write_debug(ast::DebugOut& o) const override {
    o.record("ConstraintOutOfDomain").field("name", name_).field("subs", subs_).finish();
  }

 private:
  std::string subs_;
  std::string name_;
};

}  // namespace

ConstraintDetectionError ConstraintDetectionError::out_of_domain(std::string_view subs, std::string_view name) {
  std::string text = "Internal error: the subscript `";
  text += subs;
  text += "` for constraint `";
  text += name;
  text += "` is out of domain.";
  return with_code(ErrorCode{"CE", 400}, std::move(text), std::make_shared<OutOfDomainForm>(subs, name));
}

ConstraintDetectionError ConstraintDetectionError::with_code(
    ErrorCode code, std::string text, std::shared_ptr<const ConstraintDetectionErrorForm> form) {
  const ErrorCodeRow& row = error_code_row(code);
  return ConstraintDetectionError{row.code(), row.kind, row.internal, std::move(text), std::move(form)};
}

void write_debug(ast::DebugOut& o, const ConstraintDetectionError& e) {
  // A null form is allowed: the output then falls back to the code and message.
  if (e.form) {
    e.form->write_debug(o);
    return;
  }
  o.record("ConstraintDetectionError").field("code", e.code.text()).field("text", e.text).finish();
}

}  // namespace corvane::compiler
