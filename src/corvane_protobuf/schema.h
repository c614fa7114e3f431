// The messages of the model-serialisation schema (proto/corvane_schema/
// model.proto) as plain structs: the writer fills them and encodes them
// (encode_message.h), the reader decodes bytes into them (decode_message.h)
// and rebuilds the model from them. Optional fields are std::optional,
// oneofs std::variant with std::monostate for "no member", enumerations the
// int32 read from the wire, so that undefined values reach the checks that
// refuse them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corvane::protobuf::schema {

using Id = std::optional<std::uint64_t>;
using Ids = std::vector<std::uint64_t>;

// Declared outside LatexMetadata: a nested struct with default member
// initializers is not default-constructible, for clang, while its enclosing
// class is incomplete, and `std::optional<SetStyle>` there then refuses
// emplace() for good.
struct LatexSetStyle {
  std::optional<std::string> element;
  std::int32_t kind = 0;
};

struct LatexMetadata {
  using SetStyle = LatexSetStyle;
  std::optional<std::string> custom_latex;
  std::optional<SetStyle> set_style;
  std::vector<std::int32_t> subscript_styles;
};

struct NumberLit {
  std::int32_t type = 0;
  std::uint64_t value = 0;
};
struct Literal {
  std::variant<std::monostate, NumberLit, std::string, bool> lit;
};
struct FVar { std::optional<std::string> name; };
struct BVar { Id binder_index; Id var_offset; };
struct Tuple { Ids component_ids; };
struct List { Ids element_ids; };
struct Dict { Ids keys; Ids values; };
struct Slice { Id start_id; Id stop_id; Id step_id; };
struct Lambda { Id body_id; Id pattern_id; };
struct App { Id left_id; Id right_id; };
// Both CategoryLabelRef members of ExprNode, kept apart by type.
struct IterCategoryLabels { std::optional<std::string> label; };
struct CategoryLabelCount { std::optional<std::string> label; };
struct UnaryNumeric { std::int32_t kind = 0; Id operand_id; };
struct UnaryLogical { std::int32_t kind = 0; Id operand_id; };
struct BinaryNumeric { std::int32_t kind = 0; Id left_id; Id right_id; };
struct BinaryLogical { std::int32_t kind = 0; Id left_id; Id right_id; };
struct Comparison { std::int32_t kind = 0; Id left_id; Id right_id; };
struct NumericFold { std::int32_t kind = 0; Id operand_id; };
struct TensorFold { std::int32_t kind = 0; Id operand_id; Ids axis_ids; Ids axes; };
struct ArrayApplication { std::int32_t kind = 0; Id func_id; Id operand_id; };
struct ArrayOp { std::int32_t kind = 0; Id operand_id; };
struct Roll { Id array_id; Id offset_id; Id axis; };
struct LenAt { Id operand_id; Id axis; };
struct Subscript { Id body_id; Ids subscript_ids; };
struct DictOp { std::int32_t kind = 0; Id dict_id; };
struct Enumerate { Id operand_id; };
struct NdEnumerate { Id operand_id; };
struct Unique { Id operand_id; };
struct Range { Id start_id; Id stop_id; Id step_id; };
struct GenArray { Id func_id; Ids shape_ids; };
struct GenDict { Id key_id; Id func_id; };

// The oneof `kind`: alternative i (from 1) is the member numbered i + 1,
// and the last one, CategoryLabelCount, the member numbered 31.
using NodeKind = std::variant<std::monostate, Literal, FVar, BVar, Tuple, List, Dict, Slice, Lambda, App,
                              IterCategoryLabels, UnaryNumeric, UnaryLogical, BinaryNumeric, BinaryLogical,
                              Comparison, NumericFold, TensorFold, ArrayApplication, ArrayOp, Roll, LenAt, Subscript,
                              DictOp, Enumerate, NdEnumerate, Unique, Range, GenArray, GenDict, CategoryLabelCount>;
inline constexpr std::uint32_t kFirstNodeKindField = 2;
inline constexpr std::uint32_t kCategoryLabelCountField = 31;

struct ExprNode {
  // Most nodes carry the empty metadata, so its fields are held apart and
  // only when one is set; `has_latex` says whether the field was there.
  bool has_latex = false;
  std::unique_ptr<LatexMetadata> latex;
  NodeKind kind;
};

struct Expr {
  std::uint64_t root_id = 0;
  // Decoded nodes (the reader's side).
  std::vector<ExprNode> nodes;
  // The writer's side: each node already in its wire form (the content of
  // one `expr_nodes` entry), since its node set is keyed by those bytes.
  std::vector<std::string> encoded_nodes;
};

struct CategoryLabelRef { std::optional<std::string> label; };

struct DataType;
struct DataTypeTuple { std::vector<DataType> types; };
struct DataType {
  std::variant<std::monostate, std::int32_t, DataTypeTuple, Expr, CategoryLabelRef> dtype;
};

struct Variants { std::vector<std::string> variants; };
// The member `str` holds its int32, which carries no meaning.
struct KeyTypeStr { std::int32_t value = 0; };
struct KeyTypeScalar { std::int32_t kind = 0; };
struct KeyType {
  std::variant<std::monostate, Expr, Variants, CategoryLabelRef, KeyTypeStr, KeyTypeScalar> type;
};
struct DictType { std::vector<KeyType> key_types; };
struct DictKeyExpr { std::optional<Expr> inner; };
// TotalDict and PartialDict share their layout.
struct DictSpec {
  std::variant<std::monostate, DictType, DictKeyExpr> spec;
};

struct PlaceholderArrayRepr {
  std::optional<std::uint64_t> ndim;
  std::vector<Expr> shape_exprs;
  std::optional<bool> jagged;
};
struct TotalDict { DictSpec spec; };
struct PartialDict { DictSpec spec; };
struct Placeholder {
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> custom_latex;
  std::optional<DataType> dtype;
  std::variant<std::monostate, PlaceholderArrayRepr, TotalDict, PartialDict> repr;
};

struct DecisionVarArrayRepr { std::vector<Expr> shapes; };
struct DecisionVar {
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> custom_latex;
  std::int32_t kind = 0;
  std::variant<std::monostate, DecisionVarArrayRepr, TotalDict> repr;
  std::optional<Expr> lower_bound;
  std::optional<Expr> upper_bound;
};

struct NamedExpr {
  std::optional<std::string> name;
  std::optional<Expr> expr;
  std::optional<std::string> description;
  std::optional<std::string> custom_latex;
  std::optional<bool> save_in_zelqa;
};

struct Parameter {
  std::variant<std::monostate, DecisionVar, Placeholder, NamedExpr> var;
};

struct CategoryLabel {
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> custom_latex;
};

struct Namespace {
  std::vector<Parameter> parameters;
  std::vector<CategoryLabel> cat_labels;
};

struct SimpleComparison {
  std::optional<std::int32_t> sense;
  std::optional<Expr> left;
  std::optional<Expr> right;
};
struct ComparisonFamily {
  std::optional<Expr> domain;
  std::optional<Expr> body;
};
struct Constraint {
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::variant<std::monostate, SimpleComparison, ComparisonFamily> body;
};
struct ConstraintList { std::vector<Constraint> constraints; };

struct Problem {
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::int32_t> sense;
  std::optional<Namespace> namespace_;
  std::optional<Expr> objective;
  // Entries in byte-wise key order; a later entry of a key replaces the
  // earlier one.
  std::map<std::string, ConstraintList> constraints;
};

struct Message {
  std::uint64_t version = 0;
  std::optional<Problem> problem;
};

}  // namespace corvane::protobuf::schema
