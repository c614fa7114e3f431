// The definitions of the reflection tests' small universe: an enumeration
// with a sort name, a variant format, a cost, a list of itself and a field
// no universe gives a sort; a record with a sort name of its own; and a
// unit record, each with documentation lines.
#pragma once

namespace vornith::test_universe {

const char* const kShape = R"(/// A shape of the test universe.
/// Second line.
#[sarvik(name = "Shape", variant_format = "S{}")]
pub enum TestShape<X: SarvikExtension> {
    /// No extent.
    Dot,
    #[sarvik(cost = 7)]
    Line(i64, usize),
    Group { items: Vec<Box<Self>>, at: Box<TestPoint> },
    Odd(Option<i64>),
})";

const char* const kPoint = R"(#[sarvik(name = "Point")]
#[derive(Clone, Debug)]
pub struct TestPoint { x: i64, #[doc = "the label"] pub label: Symbol })";

const char* const kEmpty = "/// Nothing.\npub struct Empty;";

}  // namespace vornith::test_universe
