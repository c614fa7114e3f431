// Iterative destruction of Rc trees.
#include "support/rc.h"

#include <vector>

namespace corvane {
namespace {

struct DestroyQueue {
  bool draining = false;
  std::vector<const RcObject*> pending;
};

thread_local DestroyQueue queue;

}  // namespace

void RcObject::destroy(const RcObject* object) noexcept {
  DestroyQueue& q = queue;
  if (q.draining) {
    // Running inside another object's destructor: defer, so that the
    // destruction of a long chain is a loop rather than a recursion.
    try {
      q.pending.push_back(object);
      return;
    } catch (...) {
      // Out of memory for the queue: fall through and destroy in place.
    }
    delete object;
    return;
  }
  q.draining = true;
  delete object;
  while (!q.pending.empty()) {
    const RcObject* next = q.pending.back();
    q.pending.pop_back();
    delete next;
  }
  q.draining = false;
  if (q.pending.capacity() > 4096) q.pending.shrink_to_fit();
}

}  // namespace corvane
