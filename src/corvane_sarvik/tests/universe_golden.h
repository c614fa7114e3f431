// The golden listings of the two universes, written from their step
// tables: the sorts in order, then every constructor, function and relation
// in order with inputs, output and cost, the rule set and the row count.
#pragma once

namespace corvane::sarvik_conversion::golden {

// The analysis universe with the condition relations on top.
inline constexpr const char* kAnalysisListing = R"golden(sort Variable
sort Comprehension
sort Condition
sort Conditions
sort PrimOp
sort FoldOp
sort BinOp
sort Strs_Base
sort Strs
sort Type
sort Types_Base
sort Types
sort OptionalType
sort NoExt
sort Nonce
sort Idx
sort VarCantHappen
sort ConstraintDomain
sort ConstraintSource
sort ConstraintSources
sort ConstraintInstance
sort ConstraintInstances
sort ConstraintHint
sort Variables
sort Expr
sort Exprs
sort ExprPair
sort ExprPairs_Base
sort ExprPairs
sort ScalarKind
sort Stage
sort ArrayDim
sort ArrayDims_Base
sort ArrayDims
constructor MkVar (String i64 Nonce) Variable
function cost_table_MkVar (String i64 Nonce) i64
constructor MkComprehension (Expr Conditions) Comprehension
constructor Let (Expr Expr) Condition cost 100
constructor BelongTo (Expr Expr NoExt) Condition
constructor SuchThat (Expr) Condition
relation universe_Condition (Condition)
function cost_table_Let (Expr Expr) i64
function cost_table_BelongTo (Expr Expr NoExt) i64
function cost_table_SuchThat (Expr) i64
constructor NilConditions () Conditions
constructor ConsConditions (Condition Conditions) Conditions
constructor PShape () PrimOp
constructor PLenAt () PrimOp
constructor PSum () PrimOp
constructor PProd () PrimOp
constructor PRoll () PrimOp
constructor PRows () PrimOp
constructor PIndices () PrimOp
constructor PMax () PrimOp
constructor PMin () PrimOp
constructor PNeg () PrimOp
constructor PAbs () PrimOp
constructor PSqrt () PrimOp
constructor PSin () PrimOp
constructor PCos () PrimOp
constructor PTan () PrimOp
constructor PAsin () PrimOp
constructor PAcos () PrimOp
constructor PAtan () PrimOp
constructor PSinh () PrimOp
constructor PCosh () PrimOp
constructor PTanh () PrimOp
constructor PAsinh () PrimOp
constructor PAcosh () PrimOp
constructor PAtanh () PrimOp
constructor PExp () PrimOp
constructor PLn () PrimOp
constructor PLog10 () PrimOp
constructor PLog2 () PrimOp
constructor PCeil () PrimOp
constructor PFloor () PrimOp
constructor PNot () PrimOp
constructor PIterCategoryLabels () PrimOp
constructor PCategoryLabelCount () PrimOp
constructor PSet () PrimOp
constructor PUnique () PrimOp
constructor PEnumerate () PrimOp
constructor PNDEnumerate () PrimOp
constructor PMap () PrimOp
constructor PFlatMap () PrimOp
constructor PFilter () PrimOp
constructor PGenArray () PrimOp
constructor PGenDict () PrimOp
constructor PRange () PrimOp
constructor PDictKeys () PrimOp
constructor PDictValues () PrimOp
constructor PDictItems () PrimOp
constructor Sum () FoldOp
constructor Prod () FoldOp
constructor Min () FoldOp
constructor Max () FoldOp
constructor BAdd () BinOp
constructor BSub () BinOp
constructor BMul () BinOp
constructor BDiv () BinOp
constructor BRem () BinOp
constructor BPow () BinOp
constructor BMax () BinOp
constructor BMin () BinOp
constructor BAnd () BinOp
constructor BOr () BinOp
constructor BXor () BinOp
constructor BDiff () BinOp
constructor BEql () BinOp
constructor BNeq () BinOp
constructor BLt () BinOp
constructor BLeq () BinOp
constructor BGt () BinOp
constructor BGeq () BinOp
constructor MkStrs (Strs_Base) Strs
constructor BoolTy () Type
constructor StringTy () Type
constructor LiteralStringTy (Strs) Type
constructor CategoryLabelTy (String) Type
constructor ScalarTy (ScalarKind Stage) Type
constructor RangeNatTy (Expr) Type
constructor ElementOfTy (Expr) Type
constructor ArrayLikeTy (Type ArrayDims bool) Type
constructor TotalDictTy (Type Type) Type
constructor PartialDictTy (Type Type) Type
constructor TupleTy (Types) Type
constructor SetTy (Type) Type
constructor ArrowTy (Type Type) Type
constructor ComparisonTy (Type Type) Type
constructor BottomTy () Type
constructor SliceTy () Type
constructor OtherTy (String) Type
constructor MkTypes (Types_Base) Types
constructor OptionalType_none () OptionalType
constructor OptionalType_some (Type) OptionalType
constructor MkNoExt () NoExt
constructor MkNonce (i64) Nonce
constructor MkIdx (i64) Idx
constructor Single () ConstraintDomain
constructor Family (Expr Expr) ConstraintDomain
constructor Instantiated (Exprs) ConstraintDomain
constructor MkConstraintSource (String ConstraintDomain) ConstraintSource
constructor MkConstraintInstance (String Exprs) ConstraintInstance
constructor ConstrsInstance (ConstraintInstance) ConstraintInstances
constructor ConstrsUnion (ConstraintInstances ConstraintInstances) ConstraintInstances
constructor ConstrsFamily (Conditions ConstraintInstances) ConstraintInstances
constructor ConstrsEmpty () ConstraintInstances
constructor OneHot (ConstraintSources Variables) ConstraintHint
constructor Sos1 (ConstraintSources ConstraintInstances Variables) ConstraintHint
constructor VarsVar (String Exprs) Variables
constructor VarsFamily (Conditions Variables) Variables
constructor VarsSet (String) Variables
constructor VarsUnion (Variables Variables) Variables
constructor Var (Variable) Expr
constructor FVar (String) Expr
constructor Scalar (f64) Expr
constructor Str (String) Expr
constructor Bool (bool) Expr
constructor Nothing () Expr
constructor Tuple (Exprs) Expr
constructor List (Exprs) Expr
constructor Dict (ExprPairs) Expr
constructor SetComprehension (Expr Conditions) Expr
constructor Slice (Expr Expr Expr) Expr
constructor Call (PrimOp Exprs) Expr
constructor Fold (FoldOp Conditions Expr) Expr
constructor Bin (Expr BinOp Expr) Expr
constructor Lam (Expr Expr OptionalType) Expr
constructor App (Expr Expr) Expr
constructor Subscript (Expr Exprs NoExt) Expr
constructor Sig (Type Expr) Expr
constructor Ext (NoExt) Expr
relation universe_Expr (Expr)
function cost_table_Var (Variable) i64
function cost_table_FVar (String) i64
function cost_table_Scalar (f64) i64
function cost_table_Str (String) i64
function cost_table_Bool (bool) i64
function cost_table_Nothing () i64
function cost_table_Tuple (Exprs) i64
function cost_table_List (Exprs) i64
function cost_table_Dict (ExprPairs) i64
function cost_table_SetComprehension (Expr Conditions) i64
function cost_table_Slice (Expr Expr Expr) i64
function cost_table_Call (PrimOp Exprs) i64
function cost_table_Fold (FoldOp Conditions Expr) i64
function cost_table_Bin (Expr BinOp Expr) i64
function cost_table_Lam (Expr Expr OptionalType) i64
function cost_table_App (Expr Expr) i64
function cost_table_Subscript (Expr Exprs NoExt) i64
function cost_table_Sig (Type Expr) i64
function cost_table_Ext (VarCantHappen) i64
constructor NilExprs () Exprs
constructor ConsExprs (Expr Exprs) Exprs
constructor MkCVExprPair (Expr Expr) ExprPair
constructor MkExprPairs (ExprPairs_Base) ExprPairs
constructor Binary () ScalarKind
constructor Natural () ScalarKind
constructor Integer () ScalarKind
constructor Float () ScalarKind
constructor Static () Stage
constructor Dynamic () Stage
constructor InferredFromData () ArrayDim
constructor Fixed (Type) ArrayDim
constructor AtMost (Type) ArrayDim
constructor MkArrayDims (ArrayDims_Base) ArrayDims
relation assertMany (Conditions)
relation assert (Condition)
relation have (Expr)
relation belong_to (Expr Expr)
ruleset universe_rules 22 rules
rows 0
)golden";

// Compared character by character, so order, spacing and the final newline count. Unlike the
// analysis listing, BelongTo takes a SetKind, Subscript takes SubscriptStyles and Ext takes a
// String; the constraint sorts and the four condition relations are absent. SetKind carries
// declared costs, 10 for SGeneral and 0 for SNatural, which the extraction tests rely on. Each
// constructor of Variable, Condition and Expr has a cost_table function with the same inputs, so a
// new one there needs two lines. The 22 rules equal the 19 Expr constructors plus the 3 Condition
// ones. Zero rows means the listing is taken before any term is added.
inline constexpr const char* kLatexListing = R"golden(sort Variable
sort Comprehension
sort Condition
sort Conditions
sort PrimOp
sort FoldOp
sort BinOp
sort SubscriptStyle
sort SubscriptStyles_Base
sort SubscriptStyles
sort Strs_Base
sort Strs
sort Type
sort Types_Base
sort Types
sort OptionalType
sort Nonce
sort Idx
sort Expr
sort Exprs
sort ExprPair
sort ExprPairs_Base
sort ExprPairs
sort SetKind
sort ScalarKind
sort Stage
sort ArrayDim
sort ArrayDims_Base
sort ArrayDims
constructor MkVar (String i64 Nonce) Variable
function cost_table_MkVar (String i64 Nonce) i64
constructor MkComprehension (Expr Conditions) Comprehension
constructor Let (Expr Expr) Condition cost 100
constructor BelongTo (Expr Expr SetKind) Condition
constructor SuchThat (Expr) Condition
relation universe_Condition (Condition)
function cost_table_Let (Expr Expr) i64
function cost_table_BelongTo (Expr Expr SetKind) i64
function cost_table_SuchThat (Expr) i64
constructor NilConditions () Conditions
constructor ConsConditions (Condition Conditions) Conditions
constructor PShape () PrimOp
constructor PLenAt () PrimOp
constructor PSum () PrimOp
constructor PProd () PrimOp
constructor PRoll () PrimOp
constructor PRows () PrimOp
constructor PIndices () PrimOp
constructor PMax () PrimOp
constructor PMin () PrimOp
constructor PNeg () PrimOp
constructor PAbs () PrimOp
constructor PSqrt () PrimOp
constructor PSin () PrimOp
constructor PCos () PrimOp
constructor PTan () PrimOp
constructor PAsin () PrimOp
constructor PAcos () PrimOp
constructor PAtan () PrimOp
constructor PSinh () PrimOp
constructor PCosh () PrimOp
constructor PTanh () PrimOp
constructor PAsinh () PrimOp
constructor PAcosh () PrimOp
constructor PAtanh () PrimOp
constructor PExp () PrimOp
constructor PLn () PrimOp
constructor PLog10 () PrimOp
constructor PLog2 () PrimOp
constructor PCeil () PrimOp
constructor PFloor () PrimOp
constructor PNot () PrimOp
constructor PIterCategoryLabels () PrimOp
constructor PCategoryLabelCount () PrimOp
constructor PSet () PrimOp
constructor PUnique () PrimOp
constructor PEnumerate () PrimOp
constructor PNDEnumerate () PrimOp
constructor PMap () PrimOp
constructor PFlatMap () PrimOp
constructor PFilter () PrimOp
constructor PGenArray () PrimOp
constructor PGenDict () PrimOp
constructor PRange () PrimOp
constructor PDictKeys () PrimOp
constructor PDictValues () PrimOp
constructor PDictItems () PrimOp
constructor Sum () FoldOp
constructor Prod () FoldOp
constructor Min () FoldOp
constructor Max () FoldOp
constructor BAdd () BinOp
constructor BSub () BinOp
constructor BMul () BinOp
constructor BDiv () BinOp
constructor BRem () BinOp
constructor BPow () BinOp
constructor BMax () BinOp
constructor BMin () BinOp
constructor BAnd () BinOp
constructor BOr () BinOp
constructor BXor () BinOp
constructor BDiff () BinOp
constructor BEql () BinOp
constructor BNeq () BinOp
constructor BLt () BinOp
constructor BLeq () BinOp
constructor BGt () BinOp
constructor BGeq () BinOp
constructor Sub () SubscriptStyle
constructor Sup () SubscriptStyle
constructor Bracket () SubscriptStyle
constructor Parens () SubscriptStyle
constructor MkSubscriptStyles (SubscriptStyles_Base) SubscriptStyles
constructor MkStrs (Strs_Base) Strs
constructor BoolTy () Type
constructor StringTy () Type
constructor LiteralStringTy (Strs) Type
constructor CategoryLabelTy (String) Type
constructor ScalarTy (ScalarKind Stage) Type
constructor RangeNatTy (Expr) Type
constructor ElementOfTy (Expr) Type
constructor ArrayLikeTy (Type ArrayDims bool) Type
constructor TotalDictTy (Type Type) Type
constructor PartialDictTy (Type Type) Type
constructor TupleTy (Types) Type
constructor SetTy (Type) Type
constructor ArrowTy (Type Type) Type
constructor ComparisonTy (Type Type) Type
constructor BottomTy () Type
constructor SliceTy () Type
constructor OtherTy (String) Type
constructor MkTypes (Types_Base) Types
constructor OptionalType_none () OptionalType
constructor OptionalType_some (Type) OptionalType
constructor MkNonce (i64) Nonce
constructor MkIdx (i64) Idx
constructor Var (Variable) Expr
constructor FVar (String) Expr
constructor Scalar (f64) Expr
constructor Str (String) Expr
constructor Bool (bool) Expr
constructor Nothing () Expr
constructor Tuple (Exprs) Expr
constructor List (Exprs) Expr
constructor Dict (ExprPairs) Expr
constructor SetComprehension (Expr Conditions) Expr
constructor Slice (Expr Expr Expr) Expr
constructor Call (PrimOp Exprs) Expr
constructor Fold (FoldOp Conditions Expr) Expr
constructor Bin (Expr BinOp Expr) Expr
constructor Lam (Expr Expr OptionalType) Expr
constructor App (Expr Expr) Expr
constructor Subscript (Expr Exprs SubscriptStyles) Expr
constructor Sig (Type Expr) Expr
constructor Ext (String) Expr
relation universe_Expr (Expr)
function cost_table_Var (Variable) i64
function cost_table_FVar (String) i64
function cost_table_Scalar (f64) i64
function cost_table_Str (String) i64
function cost_table_Bool (bool) i64
function cost_table_Nothing () i64
function cost_table_Tuple (Exprs) i64
function cost_table_List (Exprs) i64
function cost_table_Dict (ExprPairs) i64
function cost_table_SetComprehension (Expr Conditions) i64
function cost_table_Slice (Expr Expr Expr) i64
function cost_table_Call (PrimOp Exprs) i64
function cost_table_Fold (FoldOp Conditions Expr) i64
function cost_table_Bin (Expr BinOp Expr) i64
function cost_table_Lam (Expr Expr OptionalType) i64
function cost_table_App (Expr Expr) i64
function cost_table_Subscript (Expr Exprs SubscriptStyles) i64
function cost_table_Sig (Type Expr) i64
function cost_table_Ext (String) i64
constructor NilExprs () Exprs
constructor ConsExprs (Expr Exprs) Exprs
constructor MkCVExprPair (Expr Expr) ExprPair
constructor MkExprPairs (ExprPairs_Base) ExprPairs
constructor SGeneral () SetKind cost 10
constructor SNatural () SetKind cost 0
constructor Binary () ScalarKind
constructor Natural () ScalarKind
constructor Integer () ScalarKind
constructor Float () ScalarKind
constructor Static () Stage
constructor Dynamic () Stage
constructor InferredFromData () ArrayDim
constructor Fixed (Type) ArrayDim
constructor AtMost (Type) ArrayDim
constructor MkArrayDims (ArrayDims_Base) ArrayDims
ruleset universe_rules 22 rules
rows 0
)golden";

}  // namespace corvane::sarvik_conversion::golden
