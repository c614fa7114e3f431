// The name forms of resolved call annotations.
#include "sarvik/front_end/action_lowering.h"

namespace sarvik {

// The plain form writes the head alone, so two calls of one head read the same; the debug form and
// the hash also take in the result variable.
void append_name(std::string& out, const ResolvedCallAnnotation& a) { append_name(out, a.head); }

void append_name_debug(std::string& out, const ResolvedCallAnnotation& a) {
  out += "{ call: ";
  append_name_debug(out, a.head);
  out += ", result: ";
  append_name_debug(out, a.result);
  out += " }";
}

void hash_name(corvane::Hasher& h, const ResolvedCallAnnotation& a) {
  hash_name(h, a.head);
  hash_name(h, a.result);
}

}  // namespace sarvik
