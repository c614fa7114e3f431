// Debug forms of the typing values.
#include "corvane_typing/debug_forms.h"
#include "support/overloaded.h"

#include "corvane_typing/evidence.h"

namespace corvane::typing {

namespace {

using ast::DebugOut;

}  // namespace

// Bool is the one value tested for; whatever else the enum holds is written as Set, so a further
// enumerator would print as Set without a compile error.
void write_debug(DebugOut& o, BinaryLogicalDict d) { o.unit(d == BinaryLogicalDict::Bool ? "Bool" : "Set"); }

// The side becomes the name of the form and the expression its single positional field, so a left
// evidence prints under Left and the type name EitherExpr does not appear in the text.
void write_debug(DebugOut& o, const EitherExpr& e) {
  o.tuple(e.side == EitherExpr::Side::Left ? "Left" : "Right").field(e.expr).finish();
}

// The visitor has one branch per payload and no generic fallback, so a new alternative in the
// variant that no branch accepts stops the build here instead of printing nothing. The names are
// spelled out as literals in each branch, unlike the TypeError and frame overloads below, which
// ask a helper for the name; renaming a payload type therefore leaves the printed text as it was.
void write_debug(DebugOut& o, const ConversionError& e) {
  std::visit(Overloaded{
                 [&](const conv::CouldNotConvertValue& x) {
                   // Three shapes are used in this visitor: record for payloads with labelled
                   // fields, tuple for a single unlabelled value, and unit for a payload without
                   // data. Each record or tuple chain ends with finish(), while unit is a complete
                   // call by itself.
                   o.record("CouldNotConvertValue").field("from", x.from).field("to", x.to).finish();
                 },
                 [&](const conv::InvalidConstraintSense& x) { o.tuple("InvalidConstraintSense").field(x.op).finish(); },
                 [&](const conv::InvalidLogicalOperationInvolvingDecisionVariable& x) {
                   // The member is called operator_ because operator is a C++ keyword; the label
                   // is a string and can carry the plain word. Label and member name are
                   // independent, so renaming the member does not change the output.
                   o.record("InvalidLogicalOperationInvolvingDecisionVariable")
                       .field("operator", x.operator_)
                       .field("lhs", x.lhs)
                       .field("rhs", x.rhs)
                       .finish();
                 },
                 [&](const conv::JaggedArrayDepthUndetermined&) { o.unit("JaggedArrayDepthUndetermined"); },
                 [&](const conv::ShapeError& x) { o.tuple("ShapeError").field(x.text).finish(); },
                 [&](const conv::DivideByZero& x) { o.record("DivideByZero").field("lhs", x.lhs).finish(); },
                 [&](const conv::ZelqaCoefficientError& x) {
                   // The payload carries a text, which goes out as the one positional field, in
                   // the same way as for ShapeError.
                   o.tuple("ZelqaCoefficientError").field(x.text).finish();
                 },
                 [&](const conv::UnsupportedComparisonOperatorOnCategoryLabel& x) {
                   // Here the member is op but the label is still "operator", which keeps the
                   // wording equal to the logical operation record above.
                   o.record("UnsupportedComparisonOperatorOnCategoryLabel").field("operator", x.op).finish();
                 },
                 [&](const conv::CategoryLabelCannotBeConstrained& x) {
                   o.record("CategoryLabelCannotBeConstrained").field("name", x.name).finish();
                 },
                 [&](const conv::ValueOutOfRange& x) {
                   // Both the refused value and the range it was held against are written, in that
                   // order, so the message can be understood without the expression it came from.
                   o.record("ValueOutOfRange").field("value", x.value).field("range", x.range).finish();
                 },
             },
             e.v);
}

// The name is fetched once, before the visit, and the branches capture it by reference. It is a
// view, so the text behind it has to stay alive until the chosen branch has finished writing.
// Since the label comes from variant_name(), a branch decides on the fields and on the record or
// tuple shape, but not on the name.
void write_debug(DebugOut& o, const TypeError& e) {
  const std::string_view name = e.variant_name();
  // Overload resolution picks the branch by payload type, so the order of the lambdas has no
  // effect. The order of the field() calls within a lambda does: it is the order of the printed
  // text. In the branches that print loc, it comes last.
  std::visit(
      Overloaded{
          [&](const te::DanglingBoundVar& x) { o.record(name).field("bvar", x.bvar).field("loc", x.loc).finish(); },
          [&](const te::LenAtExceedsDimension& x) {
            o.record(name).field("index", x.index).field("shape", x.shape).field("loc", x.loc).finish();
          },
          [&](const te::NonZeroLenAtJagged& x) { o.record(name).field("index", x.index).field("loc", x.loc).finish(); },
          [&](const te::ShapeNotSupportedForJagged& x) { o.record(name).field("loc", x.loc).finish(); },
          [&](const te::TypeMismatch& x) {
            o.record(name).field("expected", x.expected).field("actual", x.actual).field("loc", x.loc).finish();
          },
          [&](const te::UnboundVariable& x) { o.record(name).field("name", x.name).field("loc", x.loc).finish(); },
          [&](const te::CouldNotInferType& x) { o.record(name).field("expr", x.expr).field("loc", x.loc).finish(); },
          [&](const te::CouldNotInferEmptyListType& x) {
            o.record(name).field("expr", x.expr).field("loc", x.loc).finish();
          },
          [&](const te::CouldNotInferEmptyDictType& x) {
            o.record(name).field("expr", x.expr).field("loc", x.loc).finish();
          },
          [&](const te::IncompatibleTypesForList& x) {
            // The field types holds a whole list, yet it is passed to field() like a single value;
            // how the list is written is left to the overload for its type.
            o.record(name).field("expr", x.expr).field("types", x.types).field("loc", x.loc).finish();
          },
          [&](const te::IncompatibleTypesForDict& x) {
            o.record(name).field("expr", x.expr).field("types", x.types).field("loc", x.loc).finish();
          },
          [&](const te::IncompatibleTypes& x) {
            // The two types are numbered rather than called expected and actual, unlike
            // TypeMismatch, so this form does not say which side was at fault.
            o.record(name).field("type1", x.type1).field("type2", x.type2).field("loc", x.loc).finish();
          },
          [&](const te::ExpectedFunction& x) {
            o.record(name).field("got", x.got).field("arg_types", x.arg_types).field("loc", x.loc).finish();
          },
          [&](const te::ExpectedDict& x) {
            // The labels differ between variants for similar data: ty and expression here, type_
            // and expr elsewhere. They repeat the member names, so making them uniform would alter
            // the debug text.
            o.record(name).field("ty", x.ty).field("expression", x.expression).field("loc", x.loc).finish();
          },
          [&](const te::InstanceNotFound& x) {
            // The trailing underscore of type_ is part of the printed label, not just of the
            // member name.
            o.record(name).field("kind", x.kind).field("type_", x.type_).field("loc", x.loc).finish();
          },
          [&](const te::BinaryInstanceNotFound& x) {
            // This is the two-operand counterpart of InstanceNotFound: the same kind and loc, with
            // type1 and type2 in place of the one type_.
            o.record(name)
                .field("kind", x.kind)
                .field("type1", x.type1)
                .field("type2", x.type2)
                .field("loc", x.loc)
                .finish();
          },
          [&](const te::InvalidDimension& x) {
            o.record(name).field("expected", x.expected).field("dim", x.dim).field("loc", x.loc).finish();
          },
          [&](const te::NotSubscriptable& x) { o.record(name).field("type_", x.type_).field("loc", x.loc).finish(); },
          [&](const te::DimensionMismatch& x) {
            // The whole shape and the whole subscript are written, so a reader can compare their
            // lengths and entries from the text alone.
            o.record(name).field("shape", x.shape).field("subscript", x.subscript).field("loc", x.loc).finish();
          },
          [&](const te::FirstDimensionMismatch& x) {
            o.record(name).field("expected", x.expected).field("actual", x.actual).field("loc", x.loc).finish();
          },
          [&](const te::InvalidAxis& x) {
            o.record(name).field("axis", x.axis).field("ndim", x.ndim).field("loc", x.loc).finish();
          },
          [&](const te::DuplicateAxis& x) { o.record(name).field("axis", x.axis).field("loc", x.loc).finish(); },
          [&](const te::Impossible& x) { o.record(name).field("message", x.message).finish(); },
          [&](const te::CouldNotInferFunction& x) {
            // Neither this record nor Impossible writes a loc; the text holds just the two ends of
            // the function type.
            o.record(name).field("domain", x.domain).field("codomain", x.codomain).finish();
          },
          [&](const te::DanglingFVarInPattern& x) {
            o.record(name).field("name", x.name).field("pattern", x.pattern).field("loc", x.loc).finish();
          },
          [&](const te::ConversionError& x) { o.tuple(name).field(x.error).finish(); },
      },
      e.v);
}

// The item is itself the variant, so it is visited directly, without the .v member the error types
// go through. The definition is qualified with frame:: to match the declaration in that namespace;
// defined unqualified here, it would be a different function from the one the header declares
// there. As above, the name comes from a helper and is captured by reference for the duration of
// the visit.
void frame::write_debug(DebugOut& o, const TypingCallstackItem& f) {
  const std::string_view name = frame_name(f);
  std::visit(
      Overloaded{
          [&](const frame::Check& x) {
            // Check, Infer and InferArrow write no loc; each starts with the expression being
            // typed and then gives what it is typed against or applied to.
            o.record(name).field("expression", x.expression).field("type_", x.type_).finish();
          },
          [&](const frame::Infer& x) {
            o.record(name).field("expression", x.expression).field("arguments", x.arguments).finish();
          },
          [&](const frame::InferArrow& x) {
            o.record(name).field("expression", x.expression).field("domain_type", x.domain_type).finish();
          },
          [&](const frame::InferSupertype& x) {
            // Unlike the other inference frames above it, this one takes an input and a list of
            // argument types, and it does write a loc.
            o.record(name).field("input", x.input).field("arg_types", x.arg_types).field("loc", x.loc).finish();
          },
          [&](const frame::ConvertType& x) { o.record(name).field("original_type", x.original_type).finish(); },
          [&](const frame::CheckToBool& x) { o.record(name).field("type_", x.type_).field("loc", x.loc).finish(); },
          [&](const frame::CheckFoldable& x) { o.record(name).field("type_", x.type_).field("loc", x.loc).finish(); },
          [&](const frame::CheckFunctor& x) { o.record(name).field("type_", x.type_).field("loc", x.loc).finish(); },
          [&](const frame::CheckSubscript& x) {
            o.record(name)
                .field("body_type", x.body_type)
                .field("index_types", x.index_types)
                .field("loc", x.loc)
                .finish();
          },
          [&](const frame::CheckNumericFold& x) {
            // The operator precedes the type here, while CheckMonoid and the unary operator frames
            // write type_ first. The sequence differs per frame, so a shared helper for these
            // similar records would change some of the texts.
            o.record(name).field("operator", x.op).field("type_", x.type_).field("loc", x.loc).finish();
          },
          [&](const frame::CheckTensorFold& x) {
            // The fold over a tensor names the body and the axis instead of a type_, so four
            // fields are written.
            o.record(name)
                .field("operator", x.op)
                .field("body", x.body)
                .field("axis", x.axis)
                .field("loc", x.loc)
                .finish();
          },
          [&](const frame::CheckMonoid& x) {
            o.record(name).field("type_", x.type_).field("operator", x.op).field("loc", x.loc).finish();
          },
          [&](const frame::CheckComparison& x) {
            // The comparison, binary logical and binary numeric frames write the same four fields
            // in the same order. The frame name is what tells their texts apart.
            o.record(name)
                .field("lhs_type", x.lhs_type)
                .field("rhs_type", x.rhs_type)
                .field("operator", x.op)
                .field("loc", x.loc)
                .finish();
          },
          [&](const frame::CheckBinaryLogicalOp& x) {
            o.record(name)
                .field("lhs_type", x.lhs_type)
                .field("rhs_type", x.rhs_type)
                .field("operator", x.op)
                .field("loc", x.loc)
                .finish();
          },
          [&](const frame::CheckBinaryNumericOp& x) {
            o.record(name)
                .field("lhs_type", x.lhs_type)
                .field("rhs_type", x.rhs_type)
                .field("operator", x.op)
                .field("loc", x.loc)
                .finish();
          },
          [&](const frame::CheckUnaryLogicalOp& x) {
            o.record(name).field("type_", x.type_).field("operator", x.op).field("loc", x.loc).finish();
          },
          [&](const frame::CheckUnaryNumericOp& x) {
            o.record(name).field("type_", x.type_).field("operator", x.op).field("loc", x.loc).finish();
          },
          [&](const frame::CheckTensorLikeOp& x) {
            o.record(name).field("type_", x.type_).field("operator", x.op).field("loc", x.loc).finish();
          },
          [&](const frame::CheckRows& x) {
            // CheckRows, CheckIndices and CheckNDEnumerate put the array expression next to its
            // type; CheckEnumerate writes the type alone.
            o.record(name).field("type_", x.type_).field("array", x.array).field("loc", x.loc).finish();
          },
          [&](const frame::CheckIndices& x) {
            o.record(name).field("type_", x.type_).field("array", x.array).field("loc", x.loc).finish();
          },
          [&](const frame::CheckEnumerate& x) { o.record(name).field("type_", x.type_).field("loc", x.loc).finish(); },
          [&](const frame::CheckNDEnumerate& x) {
            o.record(name).field("type_", x.type_).field("array", x.array).field("loc", x.loc).finish();
          },
          [&](const frame::InferOrder& x) { o.record(name).field("arg", x.arg).field("loc", x.loc).finish(); },
          [&](const frame::CheckPattern& x) { o.record(name).field("pat", x.pat).field("ty", x.ty).finish(); },
      },
      f);
}

}  // namespace corvane::typing
