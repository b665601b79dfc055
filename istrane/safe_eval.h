#pragma once
// SafeEval: the calculator's evaluator. It never executes the text it is given: it parses it into
// a syntax tree, checks every node against a fixed list of permitted kinds and evaluates the tree
// itself over exact integers and doubles, with the constants pi and e and 14 functions.
//
// Use:
//     istrane::SafeEval engine;
//     try {
//         const istrane::Value v = engine.evaluate(text, deg_mode);
//         const QString shown = istrane::result_text(v);         // result_text.h
//     } catch (const istrane::EvalError& e) {
//         status("Invalid expression: " + e.message());
//     }

#include "safe_eval_numbers.h"
#include "safe_eval_tree.h"
#include "safe_eval_value.h"

#include <QString>

#include <array>
#include <string>

namespace istrane {

class SafeEval {
public:
    // The node kinds the check lets through.
    static constexpr std::array<NodeKind, 18> allowed = {
        NodeKind::Expression, NodeKind::BinOp, NodeKind::UnaryOp, NodeKind::Constant, NodeKind::Add,
        NodeKind::Sub, NodeKind::Mult, NodeKind::Div, NodeKind::FloorDiv, NodeKind::Mod, NodeKind::Pow,
        NodeKind::USub, NodeKind::UAdd, NodeKind::Load, NodeKind::Call, NodeKind::Name, NodeKind::Tuple,
        NodeKind::List,
    };

    // The callable functions, by name, in order (the table in safe_eval_numbers.cpp).
    static std::span<const numbers::Function> table() { return numbers::function_table(); }

    SafeEval() = default;

    // Prepares, parses, checks and evaluates `expr`. deg_mode: the trigonometric functions take and
    // give degrees (else radians). Returns an integer, a real or a truth value; every failure
    // throws EvalError with a non-empty message, running out of memory included.
    Value evaluate(const QString& expr, bool deg_mode = false) const;

    // The text as the parser sees it: "×" and "÷" turned into "*" and "/", white space trimmed,
    // one leading "=" removed. `removed` is set to the number of characters dropped at the front.
    static std::u32string _prepare(const QString& expr, int& removed);

    // The breadth-first check of every node of the tree.
    static void _check(const Tree& tree);

    // Evaluates one node, its parts first.
    Value _eval(const Tree& tree, NodeId node, bool deg_mode) const;
};

}  // namespace istrane
