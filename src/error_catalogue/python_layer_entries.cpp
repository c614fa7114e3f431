// Catalogue entries of the Python layer's own families (TE 600-617,
// CE 600-605, IG 100-107, IE 100, SE 0-11).
#include "support/error_catalogue.h"

namespace corvane {
namespace {

#define CORVANE_PY_ERROR(Enum, Prefix, Number, Variant, Kind, Internal, Title, Template)                             \
  constexpr ErrorCatalogueEntry k##Enum##Variant{Prefix, #Enum, #Variant, Template, Title, "", Number, 0, Internal}; \
  const ErrorCatalogueRegistration register_##Enum##Variant{k##Enum##Variant};
#include "support/python_layer_errors.def"

}  // namespace
}  // namespace corvane
