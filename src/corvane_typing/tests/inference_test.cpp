// Inference of leaves, literals and collections; frames of failures; the
// pending-argument guard; infer_supertype; the kinds whose rules come later.
#include <gtest/gtest.h>

#include "corvane_typing/element_steps.h"
#include "corvane_typing/literal_types.h"
#include "corvane_typing/tests/spine_fixtures.h"

namespace corvane::typing::testing {
namespace inference_test {

TEST(InferLeaves, LiteralsAndTuples) {
  struct Case {
    LExpr expr;
    const char* type;
  };
  // An integer literal gets its kind from its value: -1 is int, 0 and 1 are binary, 2 is natural.
  // Collections join their element types, so 0, 1 and 5 give natural, and a nested list adds an
  // axis. The dynamic b joined with the static 2 gives natural!, so the dynamic mark survives the
  // join.
  const Case cases[] = {
      {u_int(-1), "int"},
      {u_int(0), "binary"},
      {u_int(1), "binary"},
      {u_int(2), "natural"},
      {u_float(2.0), "float"},
      {u_str("a"), "Literal[\"a\"]"},
      {u_tuple({u_int(1), u_float(2.0)}), "Tuple[binary, float]"},
      {u_tuple({}), "Tuple[]"},
      {u_list({u_int(0), u_int(1), u_int(5)}), "Array[3; natural]"},
      {u_list({u_int(0), u_int(1)}), "Array[2; binary]"},
      {u_list({u_list({u_int(1), u_int(2)}), u_list({u_int(3), u_int(4)})}), "Array[2, 2; natural]"},
      {u_list({u_var("b"), u_int(2)}), "Array[2; natural!]"},
      {u_dict({{u_int(1), u_float(2.0)}, {u_int(2), u_float(3.0)}}), "PartialDict[natural; float]"},
      {u_slice(u_int(1), std::nullopt, u_int(-1)), "Slice"},
      {u_labels("Colors"), "Set[CategoryLabel(\"Colors\")]"},
      {u_label_count("Colors"), "natural"},
  };
  // The rows share one context. It supplies the two names they use: b as a dynamic binary, and the
  // label set Colors.
  TypingContext cx = context({{"b", dyn(ScalarKind::Binary)}}, {"Colors"});
  for (const Case& c : cases) {
    SCOPED_TRACE(display(c.expr));
    EXPECT_EQ(printed(success(cx.infer(c.expr))), c.type);
  }
}

// A string literal carries two types: the node is the singleton Literal["a"], while the record
// inside it is plain str. A change to one must not leak into the other.
TEST(InferLeaves, StringLiteralRecordIsTypedStr) {
  TypingContext cx;
  LExpr typed = success(cx.infer(u_str("a", span(3))));
  const auto& record = typed.inner.as<node::Literal>().literal;
  EXPECT_EQ(display(extension_type(record.inner.ext())), "str");
  const auto& lit_type = type_of(typed).as<ty::LiteralString>();
  // The variants take the span of the source literal, so later errors can point at it.
  EXPECT_EQ(lit_type.variants.src_span, span(3));
  // Typed literals built without a context follow the same value rule: 1 is binary and -3 is int.
  EXPECT_EQ(display(type_of(LExpr(typed_int_literal(1)))), "binary");
  EXPECT_EQ(display(type_of(LExpr(typed_int_literal(-3)))), "int");
}

TEST(InferLeaves, CollectionFailuresListTheirTypesInSourceOrder) {
  TypingContext cx;
  {
    // An empty list has no element to take a type from, so it fails at its own span. The empty
    // tuple, by contrast, has the type Tuple[].
    const TypingError& e = failure(cx.infer(u_list({}, span(1))));
    EXPECT_EQ(error_as<te::CouldNotInferEmptyListType>(e).loc, span(1));
  }
  {
    const TypingError& e = failure(cx.infer(u_dict({}, span(2))));
    EXPECT_EQ(error_as<te::CouldNotInferEmptyDictType>(e).loc, span(2));
  }
  {
    const TypingError& e = failure(cx.infer(u_list({u_int(1), u_str("a")}, span(3))));
    const auto& m = error_as<te::IncompatibleTypesForList>(e);
    EXPECT_EQ(m.loc, span(3));
    // The error carries the type of both elements, not just the one that did not fit, and keeps
    // them as they were written.
    ASSERT_EQ(m.types.items.size(), 2u);
    EXPECT_EQ(display(m.types.items[0]), "binary");
    EXPECT_EQ(display(m.types.items[1]), "Literal[\"a\"]");
  }
  {
    // The keys 1 and 2 join to natural, so the failure comes from the values alone: float has no
    // join with a string literal. Each item is a key and value pair, and the value type is its
    // second half.
    const TypingError& e = failure(cx.infer(u_dict({{u_int(1), u_float(2.0)}, {u_int(2), u_str("x")}}, span(4))));
    const auto& m = error_as<te::IncompatibleTypesForDict>(e);
    EXPECT_EQ(m.loc, span(4));
    ASSERT_EQ(m.types.items.size(), 2u);
    EXPECT_EQ(display(m.types.items[0].second), "float");
    EXPECT_EQ(display(m.types.items[1].second), "Literal[\"x\"]");
  }
}

TEST(InferLeaves, RepeatedDictKeyKeepsFirstPositionAndLastValue) {
  TypingContext cx;
  LExpr typed = success(cx.infer(u_dict({{u_int(2), u_float(1.0)}, {u_int(3), u_float(2.0)}})));
  // Built by hand: the same key at two places.
  DictEntries d;
  // Three insertions leave two entries. The second key 2 differs from the first only in its span,
  // which does not count for equality, so 1.5 replaces 7 in place and key 2 stays in front of key
  // 3.
  d.insert_or_assign(u_int(2), u_int(7));
  d.insert_or_assign(u_int(3), u_int(8));
  d.insert_or_assign(u_int(2, span(9)), u_float(1.5));
  LExpr dict(Expr::make(node::Dict{std::move(d), LaTeXMetadata{}}));
  LExpr t2 = success(cx.infer(dict));
  const auto& entries = t2.inner.as<node::Dict>().entries;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(display(entries.begin()->second), "1.5");
  // The value type proves which value was kept: 1.5 and 8 join to float, whereas 7 and 8 would
  // have given natural.
  EXPECT_EQ(printed(t2), "PartialDict[natural; float]");
  EXPECT_EQ(printed(typed), "PartialDict[natural; float]");
}

TEST(InferLeaves, SliceStopsAtTheFirstFailingPart) {
  TypingContext cx;
  // The start 2.5 is checked against int and fails. The unbound stop is never reached, or the
  // error would be UnboundVariable instead of a mismatch.
  const TypingError& e = failure(cx.infer(u_slice(u_float(2.5, span(1)), u_var("undefined"), std::nullopt)));
  const auto& m = error_as<te::TypeMismatch>(e);
  EXPECT_EQ(m.expected, "int");
  EXPECT_EQ(m.actual, "float");
  // Frames are listed innermost first: the Check of the part, then the two Infer frames that a
  // call of infer adds for the slice.
  EXPECT_EQ(frames(e), (Frames{"Check", "Infer", "Infer"}));
}

TEST(InferLeaves, UnboundNamesAndLabelSets) {
  TypingContext cx;
  const TypingError& v = failure(cx.infer(u_var("nowhere", span(5))));
  // An unbound variable reports no location even though its node has span 5. Label sets, label
  // counts and dangling bound variables do report the span of their node.
  EXPECT_TRUE(error_as<te::UnboundVariable>(v).loc.is_none());
  const TypingError& l = failure(cx.infer(u_labels("Nowhere", span(6))));
  EXPECT_EQ(error_as<te::UnboundVariable>(l).loc, span(6));
  const TypingError& c = failure(cx.infer(u_label_count("Nowhere", span(7))));
  EXPECT_EQ(error_as<te::UnboundVariable>(c).loc, span(7));
  // No binder surrounds this bound variable, so inference meets it unopened and hands both of its
  // indices back in the error.
  const TypingError& b = failure(cx.infer(u_bvar(1, 2, span(8))));
  EXPECT_EQ(error_as<te::DanglingBoundVar>(b).bvar, (BoundVar{1, 2}));
  EXPECT_EQ(error_as<te::DanglingBoundVar>(b).loc, span(8));
}

TEST(InferFrames, FunctionsAndApplications) {
  TypingContext cx = context({{"f", arr(nat(), flt())}});
  {
    // A function named without an argument gets no type. The error keeps the domain and codomain
    // that were found, so the message can show them.
    const TypingError& e = failure(cx.infer(u_var("f")));
    const auto& m = error_as<te::CouldNotInferFunction>(e);
    EXPECT_EQ(display(m.domain), "natural");
    EXPECT_EQ(display(m.codomain), "float");
    EXPECT_EQ(frames(e), (Frames{"InferSupertype", "Infer", "Infer"}));
  }
  {
    // The argument 3 is inferred before the head, and its type travels inward as a pending
    // argument. The head 2 then turns out to be a natural, and the error points at the head, not
    // at the application.
    const TypingError& e = failure(cx.infer(u_app(u_int(2, span(1)), u_int(3), span(2))));
    const auto& m = error_as<te::ExpectedFunction>(e);
    EXPECT_EQ(m.got, "an expression of type `natural`");
    EXPECT_EQ(m.loc, span(1));
    EXPECT_EQ(frames(e), (Frames{"InferSupertype", "Infer", "Infer", "Infer"}));
    // Frame 0 is InferSupertype and frame 1 is the Infer of the head, the one that carries the
    // pending natural. The two outer Infer frames belong to the application.
    const auto& with_args = std::get<frame::Infer>(e.call_stack.frames[1]);
    ASSERT_EQ(with_args.arguments.size(), 1u);
    EXPECT_EQ(display(with_args.arguments[0]), "natural");
  }
  {
    // The components of the tuple are never inferred: the unbound name
    // would fail otherwise.
    const TypingError& e = failure(cx.infer(u_app(u_tuple({u_var("undefined")}, span(3)), u_int(3))));
    const auto& m = error_as<te::ExpectedFunction>(e);
    EXPECT_EQ(m.got, "a tuple expression");
    EXPECT_EQ(m.loc, span(3));
    // There is no InferSupertype frame here, because the guard refuses a tuple before a type
    // exists that could be specialised.
    EXPECT_EQ(frames(e), (Frames{"Infer", "Infer", "Infer"}));
  }
  EXPECT_EQ(printed(success(cx.infer(u_app(u_var("f"), u_int(3))))), "float");
}

TEST(InferFrames, GuardTextsOfTheKindsThatAreNeverFunctions) {
  // One plain 2 serves as each operand, even where a node would need a function, a set or a
  // tensor. That works only because the guard answers before the operands are inferred.
  const LExpr x = u_int(2);
  auto make = [](auto payload) { return LExpr(Expr::make(std::move(payload))); };
  struct Case {
    LExpr expr;
    const char* got;
  };
  const Case cases[] = {
      {u_tuple({x}), "a tuple expression"},
      {u_list({x}), "a list expression"},
      {u_dict({{x, x}}), "a dict expression"},
      {u_slice(x, std::nullopt, std::nullopt), "a slice expression"},
      {make(node::OverloadedShapeOp{Located<ShapeOp>(ShapeOp::shape()), x, LaTeXMetadata{}}), "a shape or dimension expression"},
      {make(node::OverloadedComparison{Comparison{Located<ComparisonOp>(ComparisonOp::Leq), x, x, LaTeXMetadata{}}}), "a comparison expression"},
      {make(node::Map{x, x, LaTeXMetadata{}}), "a set or tensor expression"},
      {make(node::Roll{x, x, std::nullopt, LaTeXMetadata{}}), "a tensor expression"},
      {make(node::Filter{x, x, LaTeXMetadata{}}), "a filtered-set expression"},
      {make(node::FlatMap{x, x, LaTeXMetadata{}}), "a set expression"},
      {make(node::Rows{x, LaTeXMetadata{}}), "a tensor expression"},
      {make(node::Indices{x, LaTeXMetadata{}}), "an index-set expression"},
      {make(node::Enumerate{x, LaTeXMetadata{}}), "a set expression"},
      {make(node::NDEnumerate{x, LaTeXMetadata{}}), "an index-enumeration expression"},
      {make(node::ToSet{x, LaTeXMetadata{}}), "a set expression"},
      {make(node::Unique{x, LaTeXMetadata{}}), "a unique-elements expression"},
      {u_dict_op(DictOpKind::Keys, x), "a dict-keys view"},
      {u_dict_op(DictOpKind::Values, x), "a dict-values view"},
      {u_dict_op(DictOpKind::Items, x), "a dict-items view"},
      {u_range(x), "a range expression"},
      {make(node::GenArray{x, {x}, LaTeXMetadata{}}), "a tensor expression"},
      {make(node::GenDict{x, x, LaTeXMetadata{}}), "a dict expression"},
  };
  TypingContext cx;
  // Arguments are pushed at the front, so the last one pushed is the first one applied: float,
  // then natural, reads back as natural, float. Using two shows that the error reports the whole
  // list.
  const PendingArguments args = PendingArguments().push_front(flt()).push_front(nat());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.got);
    const TypingError& e = failure(cx.infer_with_arguments(c.expr, args));
    const auto& m = error_as<te::ExpectedFunction>(e);
    EXPECT_EQ(m.got, c.got);
    ASSERT_EQ(m.arg_types.size(), 2u);
    EXPECT_EQ(display(m.arg_types[0]), "natural");
    EXPECT_EQ(display(m.arg_types[1]), "float");
    // Entering through infer_with_arguments gives a single Infer frame; a call of infer would add
    // a second one around it.
    EXPECT_EQ(frames(e), (Frames{"Infer"}));
  }
}

TEST(InferSupertype, SpecialisesArrowsToTheirArguments) {
  // push_front returns a new list and leaves its receiver alone, so none is still empty when it is
  // used again at the end of the test.
  const PendingArguments none;
  const PendingArguments one_binary = none.push_front(bin());
  const PendingArguments one_float = none.push_front(flt());
  // A scalar without arguments is itself.
  EXPECT_EQ(display(success(infer_supertype(none, nat(), span(1)))), "natural");
  // A strict subtype narrows the domain; neither side keeps a span.
  Type narrowed = success(infer_supertype(one_binary, arrow(L(nat(), span(2)), L(flt(), span(3))), span(1)));
  // The argument binary lies below natural, so the result takes the argument's type as its domain
  // and keeps the codomain float.
  EXPECT_EQ(display(narrowed), "binary -> float");
  EXPECT_TRUE(narrowed.as<ty::Arrow>().domain.src_span.is_none());
  EXPECT_TRUE(narrowed.as<ty::Arrow>().codomain.src_span.is_none());
  {
    // Float does not lie below natural, so the arrow cannot be narrowed. The mismatch is placed at
    // the span passed by the caller, since the types here have none to offer.
    const TypingError& e = failure(infer_supertype(one_float, arr(nat(), flt()), span(1)));
    const auto& m = error_as<te::TypeMismatch>(e);
    EXPECT_EQ(m.expected, "natural");
    EXPECT_EQ(m.actual, "float");
    EXPECT_EQ(m.loc, span(1));
    ASSERT_EQ(frames(e), (Frames{"InferSupertype"}));
    EXPECT_EQ(display(std::get<frame::InferSupertype>(e.call_stack.frames[0]).arg_types[0]), "float");
  }
  {
    // The outer arrow consumes the only argument and recurses into its codomain natural -> float
    // with none left, which fails as a bare function does. Each level adds a frame, so the inner
    // one comes first and has no argument types.
    const TypingError& e = failure(infer_supertype(one_binary, arr(nat(), arr(nat(), flt())), span(1)));
    error_as<te::CouldNotInferFunction>(e);
    ASSERT_EQ(frames(e), (Frames{"InferSupertype", "InferSupertype"}));
    const auto& inner = std::get<frame::InferSupertype>(e.call_stack.frames[0]);
    const auto& outer = std::get<frame::InferSupertype>(e.call_stack.frames[1]);
    EXPECT_TRUE(inner.arg_types.empty());
    EXPECT_EQ(display(inner.input), "natural -> float");
    EXPECT_EQ(outer.arg_types.size(), 1u);
  }
  {
    // A scalar cannot take arguments. The error lists both pending ones in the order of
    // application, natural before float.
    const TypingError& e = failure(infer_supertype(one_float.push_front(nat()), flt(), span(1)));
    const auto& m = error_as<te::ExpectedFunction>(e);
    EXPECT_EQ(m.got, "an expression of type `float`");
    ASSERT_EQ(m.arg_types.size(), 2u);
    EXPECT_EQ(display(m.arg_types[0]), "natural");
    EXPECT_EQ(frames(e), (Frames{"InferSupertype"}));
  }
  {
    // Without arguments the arrow fails at the first level, hence one frame where the curried case
    // above has two.
    const TypingError& e = failure(infer_supertype(none, arr(nat(), flt()), span(1)));
    error_as<te::CouldNotInferFunction>(e);
    EXPECT_EQ(frames(e), (Frames{"InferSupertype"}));
  }
}

// The arms without a rule of their own stop with an InternalError in both
// modes (checking falls back to inference), never with a crash. The Ext
// node of the compiler phase is such an arm for good.
TEST(InferLaterKinds, RaiseInternalErrorsInBothModes) {
  TypingContext cx;
  const LExpr ext(Expr::make(node::Ext{ExtValue()}));
  // An InternalError is thrown as a C++ exception and not returned as a typing failure, so the
  // failure helper could not observe it.
  EXPECT_THROW((void)cx.infer(ext), InternalError);
  EXPECT_THROW((void)cx.check(ext, L(nat())), InternalError);
  // The pending-argument guard still comes first for a kind without a
  // function type.
  EXPECT_EQ(error_as<te::ExpectedFunction>(failure(cx.infer(u_app(u_range(u_int(3)), u_int(1))))).got,
            "a range expression");
}

TEST(ElementSteps, NaturalDimensionsAndSubscriptTypes) {
  // Only b can serve as a dimension: i is an int, wider than natural, and d has the right kind but
  // is dynamic.
  TypingContext cx = context({{"i", int_()}, {"d", dyn(ScalarKind::Natural)}, {"b", bin()}});
  std::vector<LExpr> typed = success(infer_natural_dims(cx, {u_int(3), u_var("b")}));
  ASSERT_EQ(typed.size(), 2u);
  const std::vector<DimensionSpec> axes = dims_to_index_types(typed);
  ASSERT_EQ(axes.size(), 2u);
  EXPECT_TRUE(axes[0].type.src_span.is_none());
  // The axis keeps the dimension as it was written, so it prints the name b and not the type
  // binary.
  EXPECT_EQ(display(axes[1]), "b");
  for (const char* name : {"i", "d"}) {
    SCOPED_TRACE(name);
    // The leading 3 is valid, so the error must come from the second dimension, which span 4
    // confirms.
    const TypingError& e = failure(infer_natural_dims(cx, {u_int(3), u_var(name, span(4))}));
    const auto& m = error_as<te::TypeMismatch>(e);
    EXPECT_EQ(m.expected, "natural");
    EXPECT_EQ(m.actual, std::string(name) == "i" ? "int" : "natural!");
    EXPECT_EQ(m.loc, span(4));
    // The helper adds no frame of its own; context has to come from its caller.
    EXPECT_TRUE(e.call_stack.frames.empty());
  }
  // Both helpers read the types of the typed subscripts, 3 as natural and b as binary. The located
  // form carries no span.
  const std::vector<LType> located = subscript_located_types(typed);
  EXPECT_EQ(display(located[0]), "natural");
  EXPECT_TRUE(located[0].src_span.is_none());
  EXPECT_EQ(display(subscript_types(typed)[1]), "binary");
}

TEST(TypingContextTables, SnapshotOverlayAndRestore) {
  auto declared = std::make_shared<TypingContext::FreeVarTypes>();
  declared->emplace(Symbol::intern("n"), nat());
  TypingContext cx(declared, nullptr);
  const Symbol n = Symbol::intern("n");
  const Symbol m = Symbol::intern("m");
  EXPECT_FALSE(cx.fvar_type(m));
  // Clearing a name that was never bound changes nothing and returns an empty optional.
  EXPECT_FALSE(cx.set_fvar_type(m, std::nullopt));
  // Setting a type returns the one it replaces. That is what lets a caller shadow a name and later
  // put the old type back.
  std::optional<Type> previous = cx.set_fvar_type(n, flt());
  ASSERT_TRUE(previous);
  EXPECT_EQ(display(*previous), "natural");
  EXPECT_EQ(display(*cx.fvar_type(n)), "float");
  // The snapshot is not changed by the context.
  EXPECT_EQ(display(declared->at(n)), "natural");
  cx.set_fvar_type(n, previous);
  EXPECT_EQ(display(*cx.fvar_type(n)), "natural");
  // The snapshot still declares n, so clearing it must hide that declaration too. Otherwise
  // natural would show through again and the list of names would not be empty.
  cx.set_fvar_type(n, std::nullopt);
  EXPECT_FALSE(cx.fvar_type(n));
  EXPECT_TRUE(cx.fvar_names().empty());
}

}  // namespace inference_test
}  // namespace corvane::typing::testing
