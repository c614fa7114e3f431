// Dictionary key descriptions as type nodes: one element and a tuple of
// elements, of placeholders and of total dictionaries.
#include <gtest/gtest.h>

#include <string>

#include "corvane_ast/builders.h"
#include "corvane_ast/debug.h"
#include "corvane_model/key_type_argument.h"
#include "corvane_sarvik/ast/dict_key_cvtype.h"

namespace corvane::sarvik_ast {
namespace dict_key_cvtype_test {

using A = AnalysisUniverse;
using model::key_argument::Natural;
using model::key_argument::String;

template <class Spec>
std::string node_of(const Spec& spec) {
  return ast::debug(dict_key_spec_to_cvtype<A>(spec, ConversionEnv::default_env(), nullptr));
}

TEST(DictKeyCVType, KeyDescriptionsBecomeTheirTypes) {
  // The key (str, 3) of a placeholder: a tuple of a string and the
  // naturals below 3.
  const model::PartialDictKeySpec pair = model::PartialDictKeySpec::from_type(model::PartialKeyType::tuple(
      {model::key_type_element_from_spec({String{}}), model::key_type_element_from_spec({Natural{3}})}));
  EXPECT_EQ(node_of(pair), "Tuple([String, RangeNat(Scalar(3.0))])");

  EXPECT_EQ(node_of(model::key_type_from_spec({String{}})), "String");

  const model::TotalDictKeySpec labels = model::TotalDictKeySpec::from_type(model::TotalKeyType::prim(
      model::TotalKeyElement{model::key::Literal{ast::Variants{Symbol::intern("a"), Symbol::intern("b")}}}));
  EXPECT_EQ(node_of(labels), R"(LiteralString(["a", "b"]))");
}

}  // namespace dict_key_cvtype_test
}  // namespace corvane::sarvik_ast
