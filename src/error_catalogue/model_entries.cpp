// Catalogue entries of the model family (MD 0-8) and the namespace family
// (MD 100-102), from the model's own table.
#include "support/error_catalogue.h"

namespace corvane {
namespace {

#define CORVANE_MODEL_ENTRY(Enum, Name, Prefix, Number, Internal, Title, Template)                              \
  constexpr ErrorCatalogueEntry k##Enum##Name{Prefix, #Enum, #Name, Template, Title, "", Number, 0, Internal}; \
  const ErrorCatalogueRegistration register_##Enum##Name{k##Enum##Name};
#define CORVANE_MODEL_ERROR(Name, Prefix, Number, Kind, Internal, Title, Template) \
  CORVANE_MODEL_ENTRY(ModelErrorMessage, Name, Prefix, Number, Internal, Title, Template)
#define CORVANE_NAMESPACE_ERROR(Name, Prefix, Number, Kind, Internal, Title, Template) \
  CORVANE_MODEL_ENTRY(NamespaceErrorMessage, Name, Prefix, Number, Internal, Title, Template)
#include "corvane_model/model_errors.def"
#undef CORVANE_MODEL_ENTRY

}  // namespace
}  // namespace corvane
