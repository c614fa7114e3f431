"""Seeded random models, instance data, named expressions and linear or quadratic expressions for the
compiler's differential check: each expression is a small tree that builds the corvane expression and that evaluates itself in
pure Python at a point of the decision variables, whose ids follow declaration order (one block per
variable, row-major)."""

import random

import numpy as np

import corvane._corvane as cv

MAX_LENGTH = 4
# Expression trees stay small: a few levels of operators, at most two nested sums.
MAX_DEPTH = 4
MAX_NESTED_SUMS = 2


class Item:
    """One declared item: a scalar or a 1-D array, of instance data or of decision variables (the kind
    of a variable is drawn when it is declared).

    Arrays carry the key of their length: the name of a Length placeholder or a literal extent. Data items
    carry their values; variables carry their first id."""

    def __init__(self, name, is_var, integer, length_key=None, length=None, values=None, value=None):
        self.name = name
        self.is_var = is_var
        self.integer = integer
        self.length_key = length_key
        self.length = length
        self.values = values
        self.value = value
        self.first_id = None
        self.obj = None

    @property
    def is_array(self):
        return self.length_key is not None


class Model:
    """A problem with its declared items in declaration order, the instance data and the number of ids."""

    def __init__(self, problem, items, lengths, length_objs, literal_length, data, num_ids):
        self.problem = problem
        self.items = items
        self.by_name = {item.name: item for item in items}
        self.lengths = lengths
        self.length_objs = length_objs
        self.literal_length = literal_length
        self.data = data
        self.num_ids = num_ids
        # Named expressions: name -> (tree, NamedExpr object), in declaration order.
        self.named = {}

    def length_of(self, key):
        return key if isinstance(key, int) else self.lengths[key]

    def bound_object(self, key):
        """The extent as it goes into an expression: the Length placeholder, or the literal."""
        return key if isinstance(key, int) else self.length_objs[key]


def random_float(rng):
    # Away from zero and of moderate size, so that constants never fall below the instance format's
    # zero threshold and divisions stay well-conditioned.
    magnitude = rng.choice([rng.uniform(0.1, 4.0), float(rng.randint(1, 4)) + rng.choice([0.0, 0.5, 0.25])])
    return magnitude if rng.random() < 0.5 else -magnitude


def random_int(rng, allow_zero):
    while True:
        n = rng.randint(-5, 5)
        if n != 0 or allow_zero:
            return n


def array_data(rng, values, integer):
    """The same values as a Python list or a NumPy array (int64 or float64)."""
    if rng.random() < 0.5:
        return list(values)
    return np.array(values, dtype=np.int64 if integer else np.float64)


def make_model(rng):
    """A problem over two Length placeholders and one literal extent: scalar and array data (integer and
    float, lists and NumPy arrays) and scalar and 1-D decision variables, declared in a random order."""
    p = cv.Problem("p")
    lengths = {"N": rng.randint(0, MAX_LENGTH), "M": rng.randint(0, MAX_LENGTH)}
    length_objs = {name: p.Length(name) for name in lengths}
    literal = rng.randint(1, MAX_LENGTH)
    keys = list(lengths) + [literal]
    data = dict(lengths)

    specs = []
    for k in range(rng.randint(1, 3)):
        integer = rng.random() < 0.5
        value = random_int(rng, allow_zero=rng.random() < 0.2) if integer else random_float(rng)
        specs.append(Item(f"s{k}", False, integer, value=value))
    for k in range(rng.randint(2, 4)):
        integer = rng.random() < 0.4
        key = rng.choice(keys)
        length = key if isinstance(key, int) else lengths[key]
        allow_zero = rng.random() < 0.3
        values = [random_int(rng, allow_zero) if integer else random_float(rng) for _ in range(length)]
        if not integer and values and rng.random() < 0.3:
            # A float array may hold Python ints too.
            values[rng.randrange(length)] = random_int(rng, allow_zero=False)
        specs.append(Item(f"a{k}", False, integer, length_key=key, length=length, values=values))
    for k in range(rng.randint(1, 2)):
        specs.append(Item(f"y{k}", True, False))
    for k in range(rng.randint(1, 3)):
        key = rng.choice(keys)
        specs.append(Item(f"x{k}", True, False, length_key=key,
                          length=key if isinstance(key, int) else lengths[key]))
    rng.shuffle(specs)

    next_id = 0
    for item in specs:
        shape = None
        if item.is_array:
            shape = [item.length_key if isinstance(item.length_key, int) else length_objs[item.length_key]]
        if item.is_var:
            item.first_id = next_id
            next_id += item.length if item.is_array else 1
            kind = rng.choice(["continuous", "integer", "binary"])
            kwargs = {} if shape is None else {"shape": shape}
            if kind == "binary":
                item.obj = p.BinaryVar(item.name, **kwargs)
            elif kind == "integer":
                item.obj = p.IntegerVar(item.name, lower_bound=-10, upper_bound=10, **kwargs)
            else:
                item.obj = p.ContinuousVar(item.name, lower_bound=-10.0, upper_bound=10.0, **kwargs)
        else:
            kwargs = {} if shape is None else {"shape": shape}
            item.obj = (p.Integer if item.integer else p.Float)(item.name, **kwargs)
            data[item.name] = array_data(rng, item.values, item.integer) if item.is_array else item.value
    return Model(p, specs, lengths, length_objs, literal, data, next_id)


# ---- expression trees -------------------------------------------------------------------
#
# ("num", v)                  a Python int or float literal
# ("item", name)              a scalar placeholder or decision variable
# ("named", name)             a named expression of the model (its own tree, without lambda variables)
# ("at", name, index)         an array element; index ("lit", k), or ("lam", var, offset): the lambda
#                             variable minus offset
# ("neg", a), ("add", a, b), ("sub", a, b), ("mul", a, b), ("div", a, b), ("sq", a)
# ("sum", how, key, start, var, body)
#                             how "set": cv.sum(bound, f); "range": cv.sum(cv.range(bound), f);
#                             "from": cv.sum(cv.range(start, bound), f)
OPERATIONS = ("num", "item", "named", "at", "neg", "add", "sub", "mul", "div", "sq", "sum")


def degree(node, model):
    """The degree in the decision variables."""
    kind = node[0]
    if kind == "num":
        return 0
    if kind in ("item", "at"):
        return int(model.by_name[node[1]].is_var)
    if kind == "named":
        return degree(model.named[node[1]][0], model)
    if kind == "neg":
        return degree(node[1], model)
    if kind in ("add", "sub"):
        return max(degree(node[1], model), degree(node[2], model))
    if kind == "mul":
        return degree(node[1], model) + degree(node[2], model)
    if kind == "div":
        return degree(node[1], model)
    if kind == "sq":
        return 2 * degree(node[1], model)
    if kind == "sum":
        return degree(node[5], model)
    raise AssertionError(kind)


def walk(node):
    """The nodes of a tree, root first."""
    stack = [node]
    while stack:
        n = stack.pop()
        yield n
        if n[0] in ("neg", "sq"):
            stack.append(n[1])
        elif n[0] in ("add", "sub", "mul", "div"):
            stack += [n[2], n[1]]
        elif n[0] == "sum":
            stack.append(n[5])


def build(node, model, env=None):
    """The corvane expression of a tree (a Python number where the tree holds no model item)."""
    env = env or {}
    kind = node[0]
    if kind == "num":
        return node[1]
    if kind == "item":
        return model.by_name[node[1]].obj
    if kind == "named":
        return model.named[node[1]][1]
    if kind == "at":
        index = node[2]
        if index[0] == "lit":
            return model.by_name[node[1]].obj[index[1]]
        i = env[index[1]]
        return model.by_name[node[1]].obj[i - index[2] if index[2] else i]
    if kind == "neg":
        return -build(node[1], model, env)
    if kind == "add":
        return build(node[1], model, env) + build(node[2], model, env)
    if kind == "sub":
        return build(node[1], model, env) - build(node[2], model, env)
    if kind == "mul":
        return build(node[1], model, env) * build(node[2], model, env)
    if kind == "div":
        return build(node[1], model, env) / build(node[2], model, env)
    if kind == "sq":
        return build(node[1], model, env) ** 2
    _, how, key, start, var, body = node
    bound = model.bound_object(key)
    over = bound if how == "set" else cv.range(bound) if how == "range" else cv.range(start, bound)
    return cv.sum(over, lambda i: build(body, model, {**env, var: i}))


def evaluate(node, model, point, env=None):
    """(value, magnitude) of a tree at a point (a list indexed by decision-variable id). The magnitude
    bounds the absolute values of everything summed on the way, so it scales the rounding error that
    any order of summation may make."""
    env = env or {}
    kind = node[0]
    if kind == "num":
        return float(node[1]), abs(node[1])
    if kind == "named":
        return evaluate(model.named[node[1]][0], model, point)
    if kind in ("item", "at"):
        item = model.by_name[node[1]]
        k = None
        if kind == "at":
            index = node[2]
            k = index[1] if index[0] == "lit" else env[index[1]] - index[2]
            assert 0 <= k < item.length, (node, env)
        if item.is_var:
            v = point[item.first_id + (k or 0)]
        else:
            v = item.values[k] if k is not None else item.value
        return float(v), abs(v)
    if kind == "neg":
        v, m = evaluate(node[1], model, point, env)
        return -v, m
    if kind in ("add", "sub", "mul", "div"):
        lv, lm = evaluate(node[1], model, point, env)
        rv, rm = evaluate(node[2], model, point, env)
        if kind == "add":
            return lv + rv, lm + rm
        if kind == "sub":
            return lv - rv, lm + rm
        if kind == "mul":
            return lv * rv, lm * rm
        assert rv != 0, node
        return lv / rv, lm / abs(rv)
    if kind == "sq":
        v, m = evaluate(node[1], model, point, env)
        return v * v, m * m
    _, how, key, start, var, body = node
    total, magnitude = 0.0, 0.0
    for i in range(start if how == "from" else 0, model.length_of(key)):
        v, m = evaluate(body, model, point, {**env, var: i})
        total += v
        magnitude += m
    return total, magnitude


class Generator:
    """Random trees over one model, of degree at most two (what the instance format's quadratic
    functions hold)."""

    def __init__(self, rng, model):
        self.rng = rng
        self.model = model

    def expression(self):
        return self.gen(2, MAX_DEPTH, [])

    def gen(self, budget, depth, scope):
        rng = self.rng
        if depth == 0 or rng.random() < 0.2:
            return self.leaf(budget, scope)
        ops = ["add", "sub", "neg", "mul", "mul", "div", "sq"]
        if len(scope) < MAX_NESTED_SUMS:
            ops += ["sum", "sum"]
        op = rng.choice(ops)
        if op in ("add", "sub"):
            return (op, self.gen(budget, depth - 1, scope), self.gen(budget, depth - 1, scope))
        if op == "neg":
            return ("neg", self.gen(budget, depth - 1, scope))
        if op == "mul":
            left = self.gen(budget, depth - 1, scope)
            return ("mul", left, self.gen(budget - degree(left, self.model), depth - 1, scope))
        if op == "div":
            return ("div", self.gen(budget, depth - 1, scope), self.divisor(scope))
        if op == "sq":
            return ("sq", self.gen(budget // 2, depth - 1, scope))
        key = rng.choice(list(self.model.lengths) + [self.model.literal_length])
        how = rng.choice(["set", "range", "from"])
        start = rng.randint(0, 2) if how == "from" else 0
        var = f"i{len(scope)}"
        return ("sum", how, key, start, var, self.gen(budget, depth - 1, scope + [(var, key, start)]))

    def index_choices(self, item, scope):
        """Indices that stay within the array for every value the lambda variables in scope take; the
        lambda variables' come several times, so that sums mostly run over their variables' elements."""
        choices = [("lit", k) for k in range(item.length)]
        for var, key, start in scope:
            if key == item.length_key:
                choices += [("lam", var, offset) for offset in range(start + 1)] * 4
        return choices

    def leaf(self, budget, scope):
        rng = self.rng
        items = self.model.items
        data_scalars = [i for i in items if not i.is_var and not i.is_array]
        var_scalars = [i for i in items if i.is_var and not i.is_array]
        data_arrays = [i for i in items if not i.is_var and i.is_array and self.index_choices(i, scope)]
        var_arrays = [i for i in items if i.is_var and i.is_array and self.index_choices(i, scope)]
        named = [name for name, (tree, _) in self.model.named.items() if degree(tree, self.model) <= budget]
        options = ["num"] + ["data"] * bool(data_scalars) + ["data_at"] * 2 * bool(data_arrays)
        options += ["named"] * bool(named)
        if budget >= 1:
            options += ["var"] * 3 * bool(var_scalars) + ["var_at"] * 5 * bool(var_arrays)
        kind = rng.choice(options)
        if kind == "num":
            return ("num", random_int(rng, allow_zero=True) if rng.random() < 0.5 else random_float(rng))
        if kind in ("data", "var"):
            return ("item", rng.choice(data_scalars if kind == "data" else var_scalars).name)
        if kind == "named":
            return ("named", rng.choice(named))
        item = rng.choice(data_arrays if kind == "data_at" else var_arrays)
        return ("at", item.name, rng.choice(self.index_choices(item, scope)))

    def divisor(self, scope):
        """A data leaf that is non-zero wherever it is evaluated."""
        rng = self.rng
        options = [("num", random_int(rng, allow_zero=False)), ("num", random_float(rng))]
        for item in self.model.items:
            if item.is_var:
                continue
            if not item.is_array:
                if item.value != 0:
                    options.append(("item", item.name))
                continue
            for index in self.index_choices(item, scope):
                if index[0] == "lit" and item.values[index[1]] != 0:
                    options.append(("at", item.name, index))
                elif index[0] == "lam" and all(v != 0 for v in item.values):
                    options.append(("at", item.name, index))
        return rng.choice(options)


def cases(seed, count):
    """A model and `count` expression trees, all from one seed."""
    rng = random.Random(seed)
    model = make_model(rng)
    generator = Generator(rng, model)
    for k in range(rng.randint(0, 2)):
        tree = generator.gen(rng.randint(1, 2), MAX_DEPTH - 1, [])
        built = build(tree, model)
        if isinstance(built, (int, float)):
            built = cv.Expression(built)
        model.named[f"n{k}"] = (tree, model.problem.NamedExpr(f"n{k}", built))
    return model, [generator.expression() for _ in range(count)]
