// The text of key domains in messages: products by their components,
// explicit domains by their first three keys.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/domains/dict_keys_domain.h"

namespace corvane::compiler {
namespace domain_display_test {

using E = SubscriptElement;

// Wraps the elements in the order given. An empty list is accepted and makes a key of no items,
// which prints as ().
Subscript key(std::vector<E> e) { return Subscript(std::move(e)); }

// Interns each name and collects them into one literal component. With no names the component
// still exists but has no variants, which the table below expects as {}.
KeyComponentDomain lit(std::initializer_list<const char*> names) {
  ast::Variants v;
  for (const char* n : names) v.insert(Symbol::intern(n));
  return KeyComponentDomain::literal(std::move(v));
}

TEST(DomainDisplay, Products) {
  auto def = std::make_shared<model::CategoryLabelDef>();
  def->name = Symbol::intern("Colour");
  def->labels.insert(model::PrimValue::string("red"));
  struct Case {
    DictKeysDomain domain;
    std::string want;
  };
  // A range prints just its length, a literal its names in braces, a category label its
  // definition's name in backquotes and not its labels. A product of no components is (), unlike
  // (0), a product of one empty range. The last row is 2^64 - 1, so a length that passed through a
  // signed type would show up as a wrong number.
  const std::vector<Case> cases = {
      {DictKeysDomain::product({KeyComponentDomain::range_nat(3), lit({"p", "q"})}), "(3, {p, q})"},
      {DictKeysDomain::product({}), "()"},
      {DictKeysDomain::product({KeyComponentDomain::range_nat(0)}), "(0)"},
      {DictKeysDomain::product({lit({}), KeyComponentDomain::category_label(def)}), "({}, `Colour`)"},
      {DictKeysDomain::product({KeyComponentDomain::range_nat(18446744073709551615u)}), "(18446744073709551615)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.domain.display(), c.want);
}

TEST(DomainDisplay, ExplicitKeysCutAfterThree) {
  // The keys are deliberately out of sorted order, with (q,-1) between two p keys, so the expected
  // texts also fix that keys print in the order given.
  std::vector<Subscript> keys = {key({E::string("p"), E::integer(3)}), key({E::string("q"), E::integer(-1)}),
                                 key({E::string("p"), E::integer(2)}), key({E::string("r"), E::integer(0)})};
  struct Case {
    std::size_t count;
    std::string want;
  };
  const std::vector<Case> cases = {
      {0, "[]"},
      {1, "[(p,3)]"},
      {3, "[(p,3), (q,-1), (p,2)]"},
      {4, "[(p,3), (q,-1), (p,2), ...]"},
  };
  for (const auto& c : cases) {
    // Takes the first count keys, so count must not exceed the four listed above. Counts 3 and 4
    // sit on either side of the cut: three keys print without an ellipsis, a fourth adds it.
    const auto d = DictKeysDomain::concrete(std::vector<Subscript>(keys.begin(), keys.begin() + c.count));
    EXPECT_EQ(d.display(), c.want);
  }
  // A key of one item has no trailing comma, and a key of no items is still listed.
  EXPECT_EQ(DictKeysDomain::concrete({key({E::integer(7)}), key({})}).display(), "[(7), ()]");
}

// A sink that refuses every write after the first few characters.
class ShortSink : public ast::TextSink {
 public:
  explicit ShortSink(std::size_t room) : room_(room) {}
  bool write(std::string_view text) override {
    // A piece is taken whole or not at all, and a refusal leaves room_ as it was, so a shorter
    // piece sent later could still get in.
    if (text.size() > room_) return false;
    room_ -= text.size();
    written += text;
    return true;
  }
  std::string written;

 private:
  std::size_t room_;
};

TEST(DomainDisplay, AFailedWriteStopsTheText) {
  const auto d = DictKeysDomain::concrete({key({E::integer(1)}), key({E::integer(2)})});
  // The four characters of "[(1)" leave room for one more, and the next piece is refused. Had fmt
  // gone on after that, a one-character piece could have slipped into the last place and changed
  // the written text.
  ShortSink sink(5);
  EXPECT_FALSE(d.fmt(sink));
  EXPECT_EQ(sink.written, "[(1)");
  ShortSink roomy(100);
  EXPECT_TRUE(d.fmt(roomy));
  EXPECT_EQ(roomy.written, "[(1), (2)]");
}

}  // namespace domain_display_test
}  // namespace corvane::compiler
