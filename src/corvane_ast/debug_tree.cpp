// Debug forms of the tree: expression nodes in every phase, located values,
// spans, patterns, literals, extensions, LaTeX metadata, types and the
// operator enumerations. Records print their fields in declaration order.
#include <variant>

#include "corvane_ast/debug.h"

namespace corvane::ast {
namespace {

// Turns each kind of tree value into calls on the DebugOut builders, so that nested values print
// themselves recursively through DebugOut::value. An expression or type enters at its write_debug
// overload, which handles the empty case, takes a depth guard and lets visit choose the node_debug
// or type_debug overload for the concrete kind. Patterns and LaTeX trees take the same guard, and
// all guards on one DebugOut share its level count, so a type nested inside an expression adds to
// the expression's depth. The small wrapper structs exist to give a member a different form from
// the one its own type would get.
template <class Names, class E>
void enum_name(DebugOut& o, const Names& names, E e) {
  // The enumerator's value is the index, with no range check, so a name table must list its names
  // in enumerator order and have an entry for each one.
  o.unit(names[static_cast<std::size_t>(e)]);
}

// ---- expression nodes -----------------------------------------------------

#define CORVANE_NODE_DEBUG(Kind, ...)                          \
  void node_debug(DebugOut& o, const node::Kind& n) {          \
    write_record(o, #Kind, __VA_ARGS__, field("ext", n.ext)); \
  }

// Each line defines the node_debug overload of one kind. The printed name is the stringised kind,
// the listed fields follow in the order given, and "ext" comes last. Labels are plain strings and
// may differ from the member, as "operator" does for op, because operator is a keyword in C++.
CORVANE_NODE_DEBUG(Literal, field("literal", n.literal))
CORVANE_NODE_DEBUG(FVar, field("name", n.name))
CORVANE_NODE_DEBUG(BVar, field("index", n.index))
CORVANE_NODE_DEBUG(Sig, field("body", n.body), field("sig", n.sig))
CORVANE_NODE_DEBUG(Tuple, field("components", n.components))
CORVANE_NODE_DEBUG(List, field("elements", n.elements))
CORVANE_NODE_DEBUG(Dict, field("entries", n.entries))
CORVANE_NODE_DEBUG(Slice, field("spec", n.spec))
CORVANE_NODE_DEBUG(Lam, field("pattern", n.pattern), field("type_hint", n.type_hint), field("body", n.body))
CORVANE_NODE_DEBUG(App, field("lhs", n.lhs), field("rhs", n.rhs))
CORVANE_NODE_DEBUG(IterCategoryLabels, field("name", n.name))
CORVANE_NODE_DEBUG(CategoryLabelCount, field("name", n.name))
CORVANE_NODE_DEBUG(OverloadedShapeOp, field("operator", n.op), field("arg", n.arg))
CORVANE_NODE_DEBUG(OverloadedUnaryNumeric, field("operator", n.op), field("arg", n.arg))
CORVANE_NODE_DEBUG(OverloadedUnaryLogical, field("operator", n.op), field("arg", n.arg))
CORVANE_NODE_DEBUG(OverloadedBinaryLogical, field("operator", n.op), field("lhs", n.lhs), field("rhs", n.rhs))
CORVANE_NODE_DEBUG(OverloadedBinaryNumeric, field("operator", n.op), field("lhs", n.lhs), field("rhs", n.rhs))
CORVANE_NODE_DEBUG(OverloadedNumericFold, field("operator", n.op), field("operand", n.operand))
CORVANE_NODE_DEBUG(FoldTensorLike, field("operator", n.op), field("arg", n.arg), field("axis", n.axis))
CORVANE_NODE_DEBUG(Map, field("func", n.func), field("arg", n.arg))
CORVANE_NODE_DEBUG(Roll, field("array", n.array), field("offset", n.offset), field("axis", n.axis))
CORVANE_NODE_DEBUG(Filter, field("predicate", n.predicate), field("operand", n.operand))
CORVANE_NODE_DEBUG(FlatMap, field("func", n.func), field("arg", n.arg))
CORVANE_NODE_DEBUG(Rows, field("array", n.array))
CORVANE_NODE_DEBUG(Indices, field("array", n.array))
CORVANE_NODE_DEBUG(Enumerate, field("operand", n.operand))
CORVANE_NODE_DEBUG(NDEnumerate, field("operand", n.operand))
CORVANE_NODE_DEBUG(Subscript, field("body", n.body), field("subscripts", n.subscripts))
CORVANE_NODE_DEBUG(ToSet, field("operand", n.operand))
CORVANE_NODE_DEBUG(Unique, field("operand", n.operand))
CORVANE_NODE_DEBUG(DictOp, field("operator", n.op), field("dict", n.dict))
CORVANE_NODE_DEBUG(Range, field("spec", n.spec))
CORVANE_NODE_DEBUG(GenArray, field("func", n.func), field("shape", n.shape))
CORVANE_NODE_DEBUG(GenDict, field("key_set", n.key_set), field("func", n.func))

#undef CORVANE_NODE_DEBUG

void node_debug(DebugOut& o, const node::OverloadedComparison& n) {
  // There is no separate "ext" field here, since the Comparison record inside the tuple prints its
  // own.
  write_tuple(o, "OverloadedComparison", n.comparison);
}

// The compiler-phase record Value: the evaluated value (written by the
// value itself), then its type.
struct ValueRecord {
  // Selects the form that shows a value together with its type; a bare ExtValue prints without the
  // type. It holds a reference, so it is meant to be built inside the call that prints it.
  const ExtValue& value;
};
void write_debug(DebugOut& o, const ValueRecord& v) {
  if (v.value.get() == nullptr) {
    o.unit("None");
    return;
  }
  // The value writes itself into the same DebugOut between the label and the comma, so its text
  // picks up the current layout and indentation. The whole node reads "Ext(Value { value: ...,
  // type_: ... })", or "Ext(None)" for a null value.
  o.record("Value")
      .field_with("value", [&](DebugOut& out) { v.value->write_debug(out); })
      .field("type_", v.value->type())
      .finish();
}

void node_debug(DebugOut& o, const node::Ext& n) { write_tuple(o, "Ext", ValueRecord{n.value}); }

// ---- types ----------------------------------------------------------------

void type_debug(DebugOut& o, const ty::Bool&) { o.unit("Bool"); }
// Types carry no "ext" field, unlike expression nodes, and a type without parameters prints as its
// bare name.
void type_debug(DebugOut& o, const ty::String&) { o.unit("String"); }
void type_debug(DebugOut& o, const ty::LiteralString& t) { write_record(o, "LiteralString", field("variants", t.variants)); }
void type_debug(DebugOut& o, const ty::CategoryLabel& t) { write_record(o, "CategoryLabel", field("name", t.name)); }
void type_debug(DebugOut& o, const ty::Scalar& t) {
  write_record(o, "Scalar", field("mode", t.mode), field("kind", t.kind));
}
void type_debug(DebugOut& o, const ty::Tensor& t) { write_record(o, "Tensor", field("spec", t.spec)); }
void type_debug(DebugOut& o, const ty::Jagged& t) { write_record(o, "Jagged", field("spec", t.spec)); }
// The name "Tuple" is also printed for the expression node and the pattern; the field labels tell
// them apart: "components" alone for the type, "components" and "ext" for the expression,
// "patterns" and "ext" for the pattern.
void type_debug(DebugOut& o, const ty::Tuple& t) { write_record(o, "Tuple", field("components", t.components)); }
void type_debug(DebugOut& o, const ty::Set& t) { write_record(o, "Set", field("element", t.element)); }
void type_debug(DebugOut& o, const ty::Arrow& t) {
  write_record(o, "Arrow", field("domain", t.domain), field("codomain", t.codomain));
}
// This is the type of a comparison and has only two sides. The expression-level record of the same
// name also prints "operator" and "ext".
void type_debug(DebugOut& o, const ty::Comparison& t) {
  write_record(o, "Comparison", field("lhs", t.lhs), field("rhs", t.rhs));
}
void type_debug(DebugOut& o, const ty::RangeNat& t) { write_record(o, "RangeNat", field("upper_bound", t.upper_bound)); }
void type_debug(DebugOut& o, const ty::ElementOf& t) { write_record(o, "ElementOf", field("set", t.set)); }
void type_debug(DebugOut& o, const ty::Slice&) { o.unit("Slice"); }
void type_debug(DebugOut& o, const ty::Bottom&) { o.unit("Bottom"); }
// PartialDict and TotalDict print identical fields, so the name is the only difference between the
// two in the output.
void type_debug(DebugOut& o, const ty::PartialDict& t) {
  write_record(o, "PartialDict", field("key", t.key), field("value", t.value));
}
void type_debug(DebugOut& o, const ty::TotalDict& t) {
  write_record(o, "TotalDict", field("key", t.key), field("value", t.value));
}

// ---- LaTeX document trees -------------------------------------------------

struct LaTeXBody {
  // The general shared_ptr overload dereferences its pointer without a check. Wrapping the body
  // routes it to the overload below, which accepts null.
  const std::shared_ptr<const LaTeX>& body;
};
void write_debug(DebugOut& o, const LaTeXBody& b) {
  if (b.body) {
    o.value(*b.body);
  } else {
    // A null body prints exactly like a default-constructed LaTeX value, so the output does not
    // distinguish the two.
    o.value(LaTeX());
  }
}

}  // namespace

// ---- entry points ---------------------------------------------------------

void write_debug(DebugOut& o, const Expr& e) {
  // An expression without a node is answered before the guard and the visit, so it takes no
  // nesting level.
  if (e.empty()) {
    o.unit("<empty>");
    return;
  }
  // Children come back to this function through the field printing, so one guard is alive for each
  // expression on the path from the root. It is released on return, which means siblings do not
  // add up: the count measures depth, not size.
  DebugOut::DepthGuard guard(o);
  visit(e, [&](const auto& n) { node_debug(o, n); });
}

void write_debug(DebugOut& o, const Type& t) {
  if (t.empty()) {
    o.unit("<empty>");
    return;
  }
  // A type nested in another type passes through here again, so a long chain of arrows is counted
  // level by level like an expression.
  DebugOut::DepthGuard guard(o);
  visit(t, [&](const auto& n) { type_debug(o, n); });
}

void write_debug(DebugOut& o, const Pattern& p) {
  DebugOut::DepthGuard guard(o);
  // The two variable forms are tested first and anything left must be a tuple; std::get would
  // throw on another alternative, so a new pattern form needs its own branch before it.
  if (const auto* b = std::get_if<pat::BVar>(&p.v)) {
    write_record(o, "BVar", field("var_offset", b->var_offset), field("name_hint", b->name_hint), field("ext", b->ext));
  } else if (const auto* f = std::get_if<pat::FVar>(&p.v)) {
    write_record(o, "FVar", field("var", f->var), field("ext", f->ext));
  } else {
    const auto& t = std::get<pat::Tuple>(p.v);
    write_record(o, "Tuple", field("patterns", t.patterns), field("ext", t.ext));
  }
}

void write_debug(DebugOut& o, const Literal& l) {
  std::visit(
      [&](const auto& x) {
        using L = std::decay_t<decltype(x)>;
        // The last name is the fallback, so a literal kind added to the variant would print as
        // "Bool" until it gets a test of its own. An integer literal reads "Integer { value: 5,
        // ext: ... }".
        std::string_view name = std::is_same_v<L, lit::Integer> ? "Integer"
                                : std::is_same_v<L, lit::Float> ? "Float"
                                : std::is_same_v<L, lit::String> ? "String"
                                                                 : "Bool";
        // Naming the type makes the field print through the Extension overload. The local also
        // outlives the field object, which keeps only a reference.
        const Extension ext = x.ext.get();
        write_record(o, name, field("value", x.value), field("ext", ext));
      },
      l.v);
}

void write_debug(DebugOut& o, const Comparison& c) {
  write_record(o, "Comparison", field("operator", c.op), field("lhs", c.lhs), field("rhs", c.rhs), field("ext", c.ext));
}

void write_debug(DebugOut& o, const SrcSpan& s) {
  // The absent case has to be settled first, since the real span is fetched only after this test.
  // A present span nests two names: "Real(RealSrcSpan { ... })".
  if (s.is_none()) {
    o.unit("NoSrcSpan");
    return;
  }
  write_tuple(o, "Real", s.get());
}

void write_debug(DebugOut& o, const RealSrcSpan& s) {
  write_record(o, "RealSrcSpan", field("filename", s.filename), field("start", s.start), field("end", s.end));
}

void write_debug(DebugOut& o, const SrcLoc& l) {
  write_record(o, "SrcLoc", field("line", l.line), field("column", l.column));
}

void write_debug(DebugOut& o, const BoundVar& b) {
  write_record(o, "BoundVar", field("binder_index", b.binder_index), field("var_offset", b.var_offset));
}

void write_debug(DebugOut& o, const IrrelevantName& n) { write_tuple(o, "IrrelevantName", n.name); }

void write_debug(DebugOut& o, const DictEntries& d) {
  // Gives "Dict({k: v})", with the entries in iteration order. As the dictionary node prints this
  // under "entries", its full form is "Dict { entries: Dict({k: v}), ext: ... }". An empty
  // dictionary still shows its braces, as "Dict({})".
  o.tuple("Dict")
      .field_with([&](DebugOut& out) {
        auto m = out.map();
        for (const auto& [k, v] : d) m.entry(k, v);
        m.finish();
      })
      .finish();
}

void write_debug(DebugOut& o, const SliceSpec& s) {
  // All three fields are printed whether or not a bound is present, so the record has the same
  // shape for every slice.
  write_record(o, "SliceSpec", field("start", s.start), field("stop", s.stop), field("step", s.step));
}

void write_debug(DebugOut& o, const RangeSpec& r) {
  // The form of the range supplies the record name, so a range node reads "Range { spec: FromTo {
  // ... }, ext: ... }". The last branch relies on the two tests before it having excluded the
  // shorter forms.
  if (const auto* to = std::get_if<range::To>(&r)) {
    write_record(o, "To", field("stop", to->stop));
  } else if (const auto* ft = std::get_if<range::FromTo>(&r)) {
    write_record(o, "FromTo", field("start", ft->start), field("stop", ft->stop));
  } else {
    const auto& fts = std::get<range::FromToStep>(r);
    write_record(o, "FromToStep", field("start", fts.start), field("stop", fts.stop), field("step", fts.step));
  }
}

void write_debug(DebugOut& o, const ShapeOp& s) {
  // The axis belongs to the LenAt form only, so Shape prints as a bare name without it.
  if (s.kind == ShapeOp::Kind::Shape) {
    o.unit("Shape");
    return;
  }
  write_tuple(o, "LenAt", s.axis);
}

void write_debug(DebugOut& o, const Extension& x) {
  // An extension adds no name of its own: the value it holds is printed directly, so the output
  // goes straight from "ext: " to, for example, "WithType { ... }".
  x.visit([&](const auto& v) { o.value(v); });
}

void write_debug(DebugOut& o, const WithType& w) {
  write_record(o, "WithType", field("type_", w.type_), field("inner", w.inner));
}

void write_debug(DebugOut& o, const WithTypeAndDictionary& w) {
  write_record(o, "WithTypeAndDictionary", field("type_", w.type_), field("dictionary", w.dictionary),
               field("inner", w.inner));
}

void write_debug(DebugOut& o, const Evidence& e) {
  // Null evidence prints "None", the same word as an empty optional; otherwise the evidence object
  // writes its own form.
  if (!e) {
    o.unit("None");
    return;
  }
  e->write_debug(o);
}

// Prints the value alone. The expression node for values goes through ValueRecord instead, which
// adds the type.
void write_debug(DebugOut& o, const ExtValue& v) {
  if (v.get() == nullptr) {
    o.unit("None");
    return;
  }
  v->write_debug(o);
}

void write_debug(DebugOut& o, const LaTeXMetadata& m) {
  // Fields hold references to what the accessors return. They are built within the same full
  // expression as the call, so even a temporary result lives until the record is written.
  write_record(o, "LaTeXMetadata", field("custom_latex", m.custom_latex()), field("set_style", m.set_style()),
               field("subscript_styles", m.subscript_styles()));
}

void write_debug(DebugOut& o, const SetStyle& s) {
  write_record(o, "SetStyle", field("element", s.element), field("kind", s.kind));
}

// Any kind other than General prints as "Natural", so a third kind would need its own case here.
void write_debug(DebugOut& o, SetKind k) { o.unit(k == SetKind::General ? "General" : "Natural"); }

void write_debug(DebugOut& o, SubscriptStyle s) {
  // The order must match the enumerator values of SubscriptStyle, because the value is used as the
  // index.
  static constexpr std::string_view kNames[] = {"Sub", "Sup", "Bracket", "Parens"};
  enum_name(o, kNames, s);
}

void write_debug(DebugOut& o, const LaTeX& l) {
  // Document trees recurse through arguments, bodies and concatenated items, each of which returns
  // here and takes one more level.
  DebugOut::DepthGuard guard(o);
  std::visit(
      [&](const auto& x) {
        using L = std::decay_t<decltype(x)>;
        // The alternatives have different members, so the branches must be if constexpr: only the
        // matching one is compiled for each type. The final branch takes whatever is left and
        // reads no member.
        if constexpr (std::is_same_v<L, latex::Raw>) {
          write_tuple(o, "Raw", x.text);
        } else if constexpr (std::is_same_v<L, latex::Text>) {
          write_tuple(o, "Text", x.text);
        } else if constexpr (std::is_same_v<L, latex::Command>) {
          write_record(o, "Command", field("name", x.name), field("args", x.args));
        } else if constexpr (std::is_same_v<L, latex::Environment>) {
          write_record(o, "Environment", field("name", x.name), field("args", x.args), field("body", LaTeXBody{x.body}));
        } else if constexpr (std::is_same_v<L, latex::Group>) {
          write_tuple(o, "Group", LaTeXBody{x.body});
        } else if constexpr (std::is_same_v<L, latex::Math>) {
          write_tuple(o, "Math", LaTeXBody{x.body});
        } else if constexpr (std::is_same_v<L, latex::DisplayMath>) {
          write_tuple(o, "DisplayMath", LaTeXBody{x.body});
        } else if constexpr (std::is_same_v<L, latex::Superscript>) {
          // Both parts go through the wrapper, so a script with a null base still prints two
          // elements and keeps its shape.
          write_tuple(o, "Superscript", LaTeXBody{x.base}, LaTeXBody{x.exponent});
        } else if constexpr (std::is_same_v<L, latex::Subscript>) {
          write_tuple(o, "Subscript", LaTeXBody{x.base}, LaTeXBody{x.index});
        } else if constexpr (std::is_same_v<L, latex::Concat>) {
          write_tuple(o, "Concat", x.items);
        } else {
          o.unit("LineBreak");
        }
      },
      l.v);
}

void write_debug(DebugOut& o, const LaTeXArg& a) {
  switch (a.kind) {
    case LaTeXArg::Kind::FixArg:
      write_tuple(o, "FixArg", a.value);
      return;
    case LaTeXArg::Kind::OptArg:
      write_tuple(o, "OptArg", a.value);
      return;
    // This kind reads the plural member values, while the two before it read value; the kind
    // decides which member is shown.
    case LaTeXArg::Kind::MOptArg:
      write_tuple(o, "MOptArg", a.values);
      return;
  }
}

void write_debug(DebugOut& o, const TensorSpec& s) {
  write_record(o, "TensorSpec", field("shape", s.shape), field("element", s.element));
}

void write_debug(DebugOut& o, const JaggedSpec& s) {
  write_record(o, "JaggedSpec", field("shape", s.shape), field("element", s.element));
}

void write_debug(DebugOut& o, const DimensionSpec& d) {
  // An inferred dimension prints as a bare name and its type is not read; only a specified one
  // shows the type.
  if (d.is_inferred()) {
    o.unit("InferredFromData");
    return;
  }
  write_tuple(o, "Specified", d.type);
}

void write_debug(DebugOut& o, const Variants& v) {
  // The set builder is called explicitly to get braces: "Variants({a, b})", or "Variants({})" when
  // there are none. The outer tuple is named, so its single element gets no trailing comma on one
  // line.
  o.tuple("Variants")
      .field_with([&](DebugOut& out) { out.set().entries(v.begin(), v.end()).finish(); })
      .finish();
}

void write_debug(DebugOut& o, Stage s) { o.unit(s == Stage::Static ? "Static" : "Dynamic"); }

void write_debug(DebugOut& o, ScalarKind k) {
  // Indexed by the value of ScalarKind, so inserting an enumerator in the middle means inserting
  // its name at the same position.
  static constexpr std::string_view kNames[] = {"Binary", "Natural", "Integer", "Float"};
  enum_name(o, kNames, k);
}

// The operator names come from shared tables rather than local ones, so changing a table's text or
// order also changes the debug output.
void write_debug(DebugOut& o, UnaryNumericOp op) { enum_name(o, kUnaryNumericOpNames, op); }
void write_debug(DebugOut& o, UnaryLogicalOp op) { enum_name(o, kUnaryLogicalOpNames, op); }
void write_debug(DebugOut& o, BinaryLogicalOp op) { enum_name(o, kBinaryLogicalOpNames, op); }
void write_debug(DebugOut& o, BinaryNumericOp op) { enum_name(o, kBinaryNumericOpNames, op); }
void write_debug(DebugOut& o, ComparisonOp op) { enum_name(o, kComparisonOpNames, op); }
void write_debug(DebugOut& o, OverloadedFoldOp op) { enum_name(o, kOverloadedFoldOpNames, op); }
void write_debug(DebugOut& o, DictOpKind op) { enum_name(o, kDictOpKindNames, op); }

}  // namespace corvane::ast
