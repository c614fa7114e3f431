// The docstrings of the methods and properties of Problem and of the
// module's serialisation functions, shared by the method tables and the type
// stubs' records (which show them without the text-signature header).
#pragma once

// The common tail of the placeholder shorthands' text signatures.
#define CORVANE_SCALAR_ARGS \
  "ndim=None, shape=None, jagged=False, dict_keys=None, partial_dict=None, latex=None, description=None)"
// The sentence has no line break at either end, so the literal placed before it has to supply one.
// All three macros are undefined at the end of the header, because the preprocessor ignores the
// namespace and would carry them into every file that includes it.
#define CORVANE_SEE_PLACEHOLDER "See {py:class}`~corvane.Placeholder` for more details on placeholders."

// The closing paragraph of the factories that take bounds.
#define CORVANE_BOUNDED_FACTORY_DOC                                                                              \
  "Bounds may not contain decision variables. Each is a scalar (the same for every element), an array\n"      \
  "of the variable's shape, a total dictionary placeholder with the variable's keys, or a function of\n"      \
  "the element's index. Give `shape` for an array variable or `dict_keys` for a dictionary variable,\n"      \
  "not both."

namespace corvane::python {

// CPython takes a docstring that starts with the function's own name and "(" as a text signature
// running up to ")\n--\n\n"; that part becomes __text_signature__, and __doc__ starts after it.
// The name must therefore match the method's name exactly, and no blank line may come before the
// marker, or the header shows up as ordinary help text. $self stands for the instance, which
// inspect leaves out for a bound method. A "..." default marks an argument as optional without
// spelling out its value.
inline constexpr const char kProblemGenerateRandomDatasetDoc[] =
    "generate_random_dataset($self, default=..., options=..., seed=None)\n--\n\n"
    "Generates random instance data for the problem: a dict that `eval` accepts.\n\n"
    "Args:\n"
    "    default (dict, optional): The range parameter of every placeholder without one of its own: optional\n"
    "        `size`, `value` and `keys` entries. Values are drawn from [-5, 5] and sizes from [1, 5] when absent.\n"
    "    options (dict[str, dict], optional): Range parameters by placeholder or category-label name. A category\n"
    "        label needs one of its own (`keys` or `size`).\n"
    "    seed (int, optional): With a seed the data is the same on every run.";

// The parameters are those of generate_random_dataset followed by the optional ones of eval. There
// is no "*" here, so by this signature fixed_variables may also be passed by position, as the
// fourth argument, which eval's signature does not allow.
inline constexpr const char kProblemGenerateRandomInstanceDoc[] =
    "generate_random_instance($self, default=..., options=..., seed=None, fixed_variables=None, "
    "prune_unused_dec_vars=False, constraint_detection=None)\n--\n\n"
    "Generates random instance data as `generate_random_dataset` does and compiles the problem with it into a\n"
    "`zelqa.v1.Instance`, as `eval` does.";

// A property is read and not called, so its text has no signature header and begins directly with
// the prose.
inline constexpr const char kProblemDescriptionDoc[] =
    "The problem description.\n\nAn empty string if no description was defined.";

// The call just returns the object. Adding it with += is a separate step, and until then the
// constraint does not appear in `constraints`. The bare "*" makes domain and description
// keyword-only.
inline constexpr const char kProblemConstraintDoc[] =
    "Constraint($self, name, expression, *, domain=None, description=None)\n--\n\n"
    "Constructs a {py:class}`~corvane.Constraint` object, __WITHOUT__ registering it to the problem.\n\n"
    "Use `+=` operator to register the constraint to the problem.";

// The values are lists because one name can be registered several times: two constraints added as
// "cap" give a single key "cap" whose list has two entries, the first added coming first.
inline constexpr const char kProblemConstraintsDoc[] =
    "Returns a dictionary of the constraints in the problem.\n\n"
    "The keys are the constraint names, in order; each value lists the constraints registered\n"
    "under that name, in the order they were added.";

inline constexpr const char kProblemDecisionVarsDoc[] =
    "Returns a dictionary of decision variables in the problem.\n\nThe keys are the variable names, in order.";

inline constexpr const char kProblemNamedExprsDoc[] =
    "Returns a dictionary of named expressions in the problem.\n\nThe keys are the expression names, in order.";

// This is the property that goes with the deprecated DependentVar factory, as named_exprs goes
// with NamedExpr.
inline constexpr const char kProblemDependentVarsDoc[] =
    "Returns a dictionary of named expressions (deprecated, use `named_exprs` instead).";

inline constexpr const char kProblemCategoryLabelsDoc[] =
    "Returns a dictionary of category labels in the problem.\n\nThe keys are the label names, in order.";

// This one is a method and not a property like its neighbours, hence the signature header with
// $self.
inline constexpr const char kProblemNamespaceDoc[] =
    "namespace($self)\n--\n\n"
    "Access to the internal `Namespace` associated with this problem.\n\n"
    "Accessing this directly is not normally necessary for regular users.";

// The function runs during the decoration itself, so what it declares is already in the problem
// when the next statement executes. Its name cannot be used to run it a second time.
inline constexpr const char kProblemUpdateDoc[] =
    "update($self, func)\n--\n\n"
    "Applies a function that takes `DecoratedProblem` as the only argument to this problem.\n\n"
    "The function will automatically be evaluated exactly once, with this problem as its argument; "
    "afterwards its name refers to a `DesugaredProblemBuilder`, which cannot be called again. "
    "`update` may be called multiple times on the same problem.\n\n"
    "Inside the function, comprehensions passed to `sum`, `prod`, `min`, `max`, `set`, `genarray`, "
    "`gendict` and `Constraint` build expressions, and definitions assigned to a variable take its name.";

// There is no $self because no problem exists yet: the call takes the new problem's name and
// settings, and the result decorates the function. Afterwards the function's name is bound to the
// finished Problem, whereas update leaves a DesugaredProblemBuilder there.
inline constexpr const char kProblemDefineDoc[] =
    "define(name, *, sense=..., description=None)\n--\n\n"
    "Defines a new problem from a function that takes `DecoratedProblem` as\n"
    "the only argument and returns None.\n\n"
    "The function is evaluated exactly once on a new `Problem` with the given name, sense and description; "
    "the resulting `Problem` will\n"
    "be the value of the variable with the decorated function's name.";

// instance_data is the one required argument and may be given by position; what follows the "*"
// must be named. The compiler is dropped after the call, so a caller who still needs it has to
// take the two-step route that the text spells out.
inline constexpr const char kProblemEvalDoc[] =
    "eval($self, instance_data, *, fixed_variables=None, prune_unused_dec_vars=False, "
    "constraint_detection=None)\n--\n\n"
    "Compiles the problem with the given instance data into a `zelqa.v1.Instance`.\n\n"
    "The same as `Compiler.from_problem(self, instance_data, fixed_variables=...)` followed by\n"
    "`eval_problem(self, ...)`, without keeping the compiler.\n\n"
    "Args:\n"
    "    instance_data (dict[str, Any]): The values of the placeholders and category labels, by name.\n"
    "    fixed_variables (dict[str, float | dict], optional): Values to fix decision variables to.\n"
    "    prune_unused_dec_vars (bool): Leave out the decision variables that neither the objective nor\n"
    "        any constraint uses.\n"
    "    constraint_detection (ConstraintDetectionConfig | bool, optional): The settings of constraint\n"
    "        hint detection; `False` turns it off.";

// The lookup goes by name, as a string; infer is the counterpart that takes an expression.
inline constexpr const char kProblemTypeOfDoc[] =
    "type_of($self, name)\n--\n\n"
    "Returns the type associated with a given name (eg. of a placeholder or decision variable).\n\n"
    "This method is mostly inteded for testing purposes, and not as part of standard model writing.\n\n"
    ":raises ModelingError: If the name is undefined in this problem's namespace.";

inline constexpr const char kProblemInferDoc[] =
    "infer($self, expr)\n--\n\n"
    "Infers the resulting type of an expression using this problem as a namespace.\n\n"
    "This method is mostly intended for testing purposes.";

inline constexpr const char kProblemPlaceholdersDoc[] =
    "Returns the dictionary of all the placeholders in the problem.\n\nThe keys are the placeholder names, in order.";

// In contrast to `placeholders` this is a list, and it leaves out what is declared but unused. If
// the objective uses a named expression defined with a placeholder n, then n is listed even though
// the objective does not mention it directly.
inline constexpr const char kProblemUsedPlaceholdersDoc[] =
    "A list of the  {py:class}`~corvane.Placeholder`s used in expressions composing this problem (objective "
    "function and constraints).\n\n"
    "Placeholders used through the definitions of decision variables and named expressions count too; "
    "the list is sorted by name.";

// dtype and dict_keys have no default, so both must be given, by keyword. The shared tail of the
// scalar shorthands does not fit here, since ndim, shape and jagged are not parameters.
inline constexpr const char kProblemPartialDictDoc[] =
    "PartialDict($self, name, *, dtype, dict_keys, latex=None, description=None)\n--\n\n"
    "A shorthand for creating a partial dictionary placeholder with key type";

// The signature is that of PartialDict. The difference matters for bounds: the bounded variable
// factories accept a total dictionary placeholder with the variable's keys.
inline constexpr const char kProblemTotalDictDoc[] =
    "TotalDict($self, name, *, dtype, dict_keys, latex=None, description=None)\n--\n\n"
    "A shorthand for creating a total dictionary placeholder with key type";

// With the default vertex type, the edges from 0 to 1 and from 1 to 2 are given as [(0, 1), (1,
// 2)]. The edges are directed, so (1, 0) is a different edge from (0, 1). ndim is fixed at 1 and
// is therefore not a parameter.
inline constexpr const char kProblemGraphDoc[] =
    "Graph($self, name, *, dtype=..., latex=None, description=None)\n--\n\n"
    "A placeholder expressing a directed graph (without edge weights), represented by a 1-dimensional array "
    "of tuples.\n\n"
    "A shorthand for `Problem.Placeholder(dtype=(vertex, vertex), ndim=1)`.\n"
    "By default `vertex` is `DataType.Natural` but can be specified.";

// The bounds are fixed, so there are no bound parameters and the shared paragraph on bounds is
// left out; its rule on shape and dict_keys is repeated here by hand.
inline constexpr const char kProblemBinaryVarDoc[] =
    "BinaryVar($self, name, *, shape=None, dict_keys=None, latex=None, description=None)\n--\n\n"
    "Declare a binary decision variable, with the bounds 0 and 1.\n\n"
    "Give `shape` for an array variable or `dict_keys` for a dictionary variable, not both.";

// The "/" makes name and definition positional-only, and the "*" makes the rest keyword-only.
inline constexpr const char kProblemNamedExprDoc[] =
    "NamedExpr($self, name, definition, /, *, save_in_zelqa=False, description=None, latex=None)\n--\n\n"
    "Declare a named expression: a name given to an expression built from earlier declarations.\n\n"
    "The definition is type-checked once, now; in later expressions the named expression stands for\n"
    "its name. With `save_in_zelqa=True` it is stored in the instance as a named function, which\n"
    "requires a numeric scalar, a tensor of numeric scalars or a total dictionary of numeric scalars.";

// The positional-only pair and the two keywords match NamedExpr, so by these signatures a call can
// switch to NamedExpr with no change to its arguments.
inline constexpr const char kProblemDependentVarDoc[] =
    "DependentVar($self, name, definition, /, *, description=None, latex=None)\n--\n\n"
    "Deprecated alias of `NamedExpr` (without `save_in_zelqa`); issues a DeprecationWarning.";

// The labels are not part of the declaration: they reach eval by name in instance_data. For random
// data, `keys` or `size` must be given for the label in options, since the general default does
// not cover it.
inline constexpr const char kProblemCategoryLabelDoc[] =
    "CategoryLabel($self, name, *, latex=None, description=None)\n--\n\n"
    "Declare a category label: a named set of labels given later with the instance data.";

// Adjacent literals are joined at compile time: the shared tail supplies the closing ")" and the
// next literal the "\n--\n\n", which together form the marker that ends the signature. The literal
// before the tail must end in ", " for the parameter list to stay well formed. dtype is required
// here; the number shorthands below set it themselves.
inline constexpr const char kProblemPlaceholderDoc[] =
    "Placeholder($self, name, *, dtype, " CORVANE_SCALAR_ARGS "\n--\n\n";

// Once joined, the signature runs from "name, *, ndim=None" to "description=None)". It has no
// dtype because the shorthand fixes that to DataType.INTEGER.
inline constexpr const char kProblemIntegerDoc[] =
    "Integer($self, name, *, " CORVANE_SCALAR_ARGS "\n--\n\n"
    "Defines a {py:class}`~corvane.Placeholder` representing an integer in this problem's namespace.\n\n"
    "A shorthand for {py:meth}`Problem.Placeholder(dtype=DataType.INTEGER) <corvane.Problem.Placeholder>`, "
    "provided for clarity and convenience.\n" CORVANE_SEE_PLACEHOLDER;

inline constexpr const char kProblemFloatDoc[] =
    "Float($self, name, *, " CORVANE_SCALAR_ARGS "\n--\n\n"
    "Defines a {py:class}`~corvane.Placeholder` representing a floating-point (real) number in this problem's "
    "namespace.\n\n"
    "A shorthand for {py:meth}`Problem.Placeholder(dtype=DataType.FLOAT) <corvane.Problem.Placeholder>`, "
    "provided for clarity and convenience.\n" CORVANE_SEE_PLACEHOLDER;

// less_than is placed before the shared tail. A call with less_than=5 amounts to
// Placeholder(dtype=5); without it the dtype is DataType.NATURAL.
inline constexpr const char kProblemNaturalDoc[] =
    "Natural($self, name, *, less_than=None, " CORVANE_SCALAR_ARGS "\n--\n\n"
    "Defines a {py:class}`~corvane.Placeholder` representing a natural number in this problem's namespace.\n\n"
    "A shorthand for {py:meth}`Problem.Placeholder(dtype=tpe) <corvane.Problem.Placeholder>` provided for "
    "clarity and convenience,\n"
    "where `tpe` is `less_than` if provided, and `DataType.NATURAL` otherwise.\n" CORVANE_SEE_PLACEHOLDER;

inline constexpr const char kProblemBinaryDoc[] =
    "Binary($self, name, *, " CORVANE_SCALAR_ARGS "\n--\n\n"
    "Defines a `Placeholder` representing a binary number in this problem's namespace.\n\n"
    "A shorthand for `Problem.Placeholder(dtype=DataType.BINARY)`, provided for clarity and convenience.\n"
    "See `Problem.Placeholder` for more details on placeholders.";

// The parameters are written out because the shared tail says ndim=None, while this shorthand has
// a default of its own, which the text gives as 0.
inline constexpr const char kProblemLengthDoc[] =
    "Length($self, name, *, less_than=None, ndim=..., shape=None, jagged=False, dict_keys=None, "
    "partial_dict=None, latex=None, description=None)\n--\n\n"
    "Defines a {py:class}`~corvane.Placeholder` representing a natural number in this problem's namespace.\n\n"
    "This is just a shorthand for {py:meth}`Problem.Natural(ndim=0) <corvane.Problem.Natural>` and effectively "
    "the same as any other natural\n"
    "placeholder for practical purposes. The use of `Length` is recommended just for clarity when\n"
    "defining a placeholder which will be used to define the length of multi-dimensional objects.\n\n"
    CORVANE_SEE_PLACEHOLDER;

// Apart from the name this is the text of Length, so a change to one belongs in the other too.
inline constexpr const char kProblemDimDoc[] =
    "Dim($self, name, *, less_than=None, ndim=..., shape=None, jagged=False, dict_keys=None, "
    "partial_dict=None, latex=None, description=None)\n--\n\n"
    "Defines a {py:class}`~corvane.Placeholder` representing a natural number in this problem's namespace.\n\n"
    "This is just a shorthand for {py:meth}`Problem.Natural(ndim=0) <corvane.Problem.Natural>` and effectively "
    "the same as any other natural\n"
    "placeholder for practical purposes. The use of `Dim` is recommended just for clarity when\n"
    "defining a placeholder which will be used to define the length of multi-dimensional objects.\n\n"
    CORVANE_SEE_PLACEHOLDER;

// Everything after the "*" is keyword-only, which is why the required lower_bound and upper_bound
// may follow parameters with defaults. The last literal before the shared paragraph ends in a
// blank line because the paragraph does not start with one.
inline constexpr const char kProblemDecisionVarDoc[] =
    "DecisionVar($self, name, *, kind, shape=None, dict_keys=None, lower_bound, upper_bound, latex=None, "
    "description=None)\n--\n\n"
    "Declare a decision variable of the given kind.\n\n"
    CORVANE_BOUNDED_FACTORY_DOC;

// The signature is that of DecisionVar without kind, which the factory's name settles.
inline constexpr const char kProblemIntegerVarDoc[] =
    "IntegerVar($self, name, *, shape=None, dict_keys=None, lower_bound, upper_bound, latex=None, "
    "description=None)\n--\n\n"
    "Declare an integer decision variable.\n\n"
    CORVANE_BOUNDED_FACTORY_DOC;

inline constexpr const char kProblemContinuousVarDoc[] =
    "ContinuousVar($self, name, *, shape=None, dict_keys=None, lower_bound, upper_bound, latex=None, "
    "description=None)\n--\n\n"
    "Declare a continuous decision variable.\n\n"
    CORVANE_BOUNDED_FACTORY_DOC;

// With the bounds 2 and 5 the permitted values are 0, 2, 3, 4 and 5. The value 1 is excluded
// although it lies between zero and the upper bound.
inline constexpr const char kProblemSemiIntegerVarDoc[] =
    "SemiIntegerVar($self, name, *, shape=None, dict_keys=None, lower_bound, upper_bound, latex=None, "
    "description=None)\n--\n\n"
    "Declare a semi-integer decision variable: zero, or an integer between its bounds.\n\n"
    CORVANE_BOUNDED_FACTORY_DOC;

// With the bounds 2 and 5 the values 0 and 2.5 are permitted, but 1.5 is not.
inline constexpr const char kProblemSemiContinuousVarDoc[] =
    "SemiContinuousVar($self, name, *, shape=None, dict_keys=None, lower_bound, upper_bound, latex=None, "
    "description=None)\n--\n\n"
    "Declare a semi-continuous decision variable: zero, or a value between its bounds.\n\n"
    CORVANE_BOUNDED_FACTORY_DOC;

// The module function takes the problem as an ordinary argument and the method of the same name
// takes $self, so the two need separate texts.
inline constexpr const char kToProtobufFunctionDoc[] =
    "to_protobuf(problem)\n--\n\n"
    "Serializes a {py:class}`~corvane.Problem` into a protobuf byte message";

inline constexpr const char kFromProtobufFunctionDoc[] =
    "from_protobuf(buf)\n--\n\n"
    "Deserializes a sequence of bytes as protobuf message encoding a {py:class}`~corvane.Problem`.";

inline constexpr const char kProblemToProtobufDoc[] =
    "to_protobuf($self)\n--\n\nSerializes this problem into a protobuf byte message";

// There is no $self, since the call creates the problem from the bytes instead of acting on an
// existing one.
inline constexpr const char kProblemFromProtobufDoc[] =
    "from_protobuf(buf)\n--\n\nConstructs a problem by deserializing a sequence of bytes as a protobuf message.";

inline constexpr const char kProblemGetProblemSchemaDoc[] =
    "get_problem_schema($self)\n--\n\n"
    "Returns the schema of the problem.\n\n"
    "Returns:\n"
    "    `schema`: The dictionary containing the schema of the problem.";

}  // namespace corvane::python

#undef CORVANE_SCALAR_ARGS
#undef CORVANE_SEE_PLACEHOLDER
#undef CORVANE_BOUNDED_FACTORY_DOC
