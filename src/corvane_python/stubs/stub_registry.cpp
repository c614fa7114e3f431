// The heads of the type-stub record lists.
#include "corvane_python/stubs/stub_registry.h"

namespace corvane::python::stubs {

// Constant initialisation makes each head null before any dynamic initialiser runs, in whatever
// order the object files initialise. Otherwise a head initialised late could be reset to null and
// lose records already pushed to it.
constinit std::atomic<const StubNode<StubClass>*> StubClass_head{nullptr};
constinit std::atomic<const StubNode<StubMethodBlock>*> StubMethodBlock_head{nullptr};
constinit std::atomic<const StubNode<StubEnum>*> StubEnum_head{nullptr};
constinit std::atomic<const StubNode<StubFunction>*> StubFunction_head{nullptr};
// The name must stay Record##_head, as StubRegistry in the header builds it.
constinit std::atomic<const StubNode<StubModuleVariable>*> StubModuleVariable_head{nullptr};
constinit std::atomic<const StubNode<StubTypeAlias>*> StubTypeAlias_head{nullptr};
constinit std::atomic<const StubNode<StubReexport>*> StubReexport_head{nullptr};
constinit std::atomic<const StubNode<StubModuleDoc>*> StubModuleDoc_head{nullptr};

}  // namespace corvane::python::stubs
