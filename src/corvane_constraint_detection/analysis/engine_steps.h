// The outcome of one engine command batch of the run's analysis steps, as
// the error those steps return: model analysis a model error, the rest
// the run's own.
#pragma once

#include "corvane_constraint_detection/errors/constraint_detection_error.h"
#include "corvane_model/model_error.h"
#include "corvane_sarvik/rule_operations.h"
#include "support/result.h"

namespace corvane::detection {

// The model error SarvikError of a conversion error: its number and its
// message, no frames.
inline model::ModelErrorWithStack model_sarvik_error(const sarvik_conversion::SarvikConversionError& e) {
  return model::model_error(model::me::SarvikError{e.number(), e.message()});
}

inline Result<Unit, model::ModelErrorWithStack> model_step(const sarvik_conversion::RunResult& result) {
  if (result.ok()) return Unit{};
  return err(model_sarvik_error(sarvik_conversion::SarvikConversionError::from_engine_error(result.error())));
}

// The outputs of one batch, or the engine's refusal as SarvikError.
inline Result<std::vector<sarvik::CommandOutput>, ConstraintDetectionFailure> run_step(
    sarvik_conversion::RunResult result) {
  if (result.ok()) return std::move(result).value();
  return err(detection_failure(ConstraintDetectionError::sarvik(
      sarvik_conversion::SarvikConversionError::from_engine_error(result.error()))));
}

}  // namespace corvane::detection
