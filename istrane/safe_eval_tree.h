#pragma once
// The syntax tree of one expression, held in an arena: nodes refer to their parts by index, so
// building, walking and dropping a tree never recurses however the text is shaped.

#include "safe_eval_value.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace istrane {

enum class NodeKind : std::uint8_t {
    // The kinds the calculator's language is made of (the check lets them through).
    Expression, BinOp, UnaryOp, Constant, Add, Sub, Mult, Div, FloorDiv, Mod, Pow, USub, UAdd, Load,
    Call, Name, Tuple, List,
    // Constructs the parser recognises so that they can be refused by the check.
    BoolOp, Compare, IfExp, Attribute, Subscript, Slice, Set, Dict, Starred, NamedExpr, Keyword, Store,
    And, Or, Not, Invert, BitOr, BitXor, BitAnd, LShift, RShift, MatMult,
    Eq, NotEq, Lt, LtE, Gt, GtE, Is, IsNot, In, NotIn,
};

// The kind's name, for diagnostics.
const char* kind_name(NodeKind kind);

using NodeId = std::int32_t;

struct Node {
    NodeKind kind = NodeKind::Constant;
    // Parts in the order the check visits them: Expression [body]; BinOp [left, op, right];
    // UnaryOp [op, operand]; Name [Load]; Call [callee, arguments..., keywords...];
    // Tuple and List [elements..., Load].
    std::vector<NodeId> parts;
    // Constant: the number or truth value; none for a literal that is no number.
    std::optional<Value> value;
    // Name: the identifier.
    QString identifier;
    // Call: how many of its parts (at the end) are keyword arguments.
    int keywords = 0;
    // Levels the evaluation recurses through from here down: operators and markers count 0, and
    // the next link of an operator chain (the left operand of + - * / // % that is itself such an
    // operation, the right operand of ** that is itself a power) shares this node's level.
    int height = 0;
};

struct Tree {
    std::vector<Node> nodes;
    NodeId root = -1;  // the Expression node

    const Node& at(NodeId id) const { return nodes[std::size_t(id)]; }
};

}  // namespace istrane
