// The tree-side wrapper of an evidence record: an `ast::EvidenceNode` that
// holds one record value and forwards equality, hashing and the debug form
// to the record's own operator==, hash_into and write_debug.
#pragma once

#include <string_view>
#include <utility>

#include "corvane_ast/debug.h"
#include "corvane_ast/extension.h"

namespace corvane::typing {

// R names itself through `static constexpr std::string_view kRecordName`.
template <class R, class Base = ast::EvidenceNode>
class EvidenceRecordNode : public Base {
 public:
  explicit EvidenceRecordNode(R r) : record_(std::move(r)) {}
  const R& record() const { return record_; }
  std::string_view record_name() const override { return R::kRecordName; }
  bool equals(const ast::EvidenceNode& other) const override {
    return static_cast<const EvidenceRecordNode&>(other).record_ == record_;
  }
  void hash(Hasher& h) const override { hash_into(h, record_); }
  void write_debug(ast::DebugOut& out) const override { out.value(record_); }

 private:
  R record_;
};

// A record as a node's evidence, held by the record's own node type R::Node.
template <class R>
ast::Evidence record_evidence(R r) {
  return ast::Evidence(Rc<const ast::EvidenceNode>(new typename R::Node(std::move(r))));
}

// The record held by a node's evidence, when it is a record of type R.
template <class R>
const R* evidence_record(const ast::Evidence& e) {
  if (!e || e->record_name() != R::kRecordName) return nullptr;
  return &static_cast<const typename R::Node&>(*e).record();
}

}  // namespace corvane::typing
