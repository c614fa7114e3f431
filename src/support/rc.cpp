// Iterative destruction of Rc trees.
#include "support/rc.h"

#include <vector>

namespace corvane {
namespace {

// The list of objects waiting to be destroyed while a drain runs on this
// thread, or null when none runs. A plain pointer: it stays readable after
// the thread's own thread-local objects are gone.
thread_local std::vector<const RcObject*>* draining = nullptr;

// Set once the thread's reusable list below has been destroyed. At exit,
// the main thread's thread-local objects die before static ones, so a tree
// held by a static is released after `spare` is gone; such late drains use
// a list of their own instead of the destroyed one.
thread_local bool spare_torn_down = false;

// The list reused by the drains of this thread, so that releasing a tree
// does not allocate each time.
struct SpareList {
  std::vector<const RcObject*> pending;
  ~SpareList() { spare_torn_down = true; }
};
thread_local SpareList spare;

void drain(std::vector<const RcObject*>& pending, const RcObject* first) noexcept {
  draining = &pending;
  delete first;
  while (!pending.empty()) {
    const RcObject* next = pending.back();
    pending.pop_back();
    delete next;
  }
  draining = nullptr;
}

}  // namespace

void RcObject::destroy(const RcObject* object) noexcept {
  if (draining != nullptr) {
    // Running inside another object's destructor: defer, so that the
    // destruction of a long chain is a loop rather than a recursion.
    try {
      draining->push_back(object);
      return;
    } catch (...) {
      // Out of memory for the list: fall through and destroy in place.
    }
    delete object;
    return;
  }
  if (spare_torn_down) {
    std::vector<const RcObject*> late;
    drain(late, object);
    return;
  }
  drain(spare.pending, object);
  if (spare.pending.capacity() > 4096) spare.pending.shrink_to_fit();
}

}  // namespace corvane
