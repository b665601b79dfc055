#include "safe_eval.h"

#include "safe_eval_limits.h"
#include "safe_eval_parser.h"
#include "safe_eval_tokens.h"

#include "kit/text/number_text.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <vector>

namespace istrane {

namespace {

bool is_allowed(NodeKind kind) {
    return std::find(SafeEval::allowed.begin(), SafeEval::allowed.end(), kind) != SafeEval::allowed.end();
}

[[noreturn]] void fail(const QString& message) { throw EvalError(message); }

NodeKind operator_of(const Tree& tree, const Node& binop) { return tree.at(binop.parts[1]).kind; }

// A BinOp node whose operator is ** (power true) or one of the others (power false).
bool is_binop(const Tree& tree, NodeId id, bool power) {
    const Node& node = tree.at(id);
    return node.kind == NodeKind::BinOp && (operator_of(tree, node) == NodeKind::Pow) == power;
}

}  // namespace

std::u32string SafeEval::_prepare(const QString& expr, int& removed) {
    QString replaced = expr;
    replaced.replace(QChar(0x00D7), QLatin1Char('*')).replace(QChar(0x00F7), QLatin1Char('/'));
    const std::u32string text = code_points(replaced);
    std::u32string_view core = kit::text::trimmed(text);
    if (!core.empty() && core.front() == '=') core.remove_prefix(1);
    removed = int(core.data() - text.data());
    return std::u32string(core);
}

void SafeEval::_check(const Tree& tree) {
    std::vector<NodeId> queue{tree.root};
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const Node& node = tree.at(queue[head]);
        if (!is_allowed(node.kind)) fail(QStringLiteral("Invalid expression."));
        if (node.kind == NodeKind::Call) {
            if (tree.at(node.parts[0]).kind != NodeKind::Name) fail(QStringLiteral("Invalid function."));
            if (node.keywords > 0) fail(QStringLiteral("Keywords not allowed."));
        }
        queue.insert(queue.end(), node.parts.begin(), node.parts.end());
    }
}

Value SafeEval::evaluate(const QString& expr, bool deg_mode) const {
    try {
        int removed = 0;
        const std::u32string text = _prepare(expr, removed);
        if (text.size() > std::size_t(MAX_TEXT_LENGTH))
            fail(QStringLiteral("expression too long (more than %1 characters)").arg(MAX_TEXT_LENGTH));
        const Tree tree = parse_expression(text, removed);
        _check(tree);
        return _eval(tree, tree.at(tree.root).parts[0], deg_mode);
    } catch (const std::bad_alloc& e) {
        // The bounds keep every evaluation small; should memory run out all the same, this
        // calculation fails like any other and the next one starts clean.
        fail(QString::fromLocal8Bit(e.what()));
    }
}

Value SafeEval::_eval(const Tree& tree, NodeId id, bool deg_mode) const {
    const Node& node = tree.at(id);
    switch (node.kind) {
    case NodeKind::Constant:
        if (!node.value) fail(QStringLiteral("Only numbers are allowed."));
        return *node.value;
    case NodeKind::BinOp: {
        // A chain of operators is walked in a loop, so a long one does not deepen the stack; the
        // operands are still evaluated in order, left before right.
        if (operator_of(tree, node) == NodeKind::Pow) {
            // a ** b ** c ...: every base from the left, the last exponent, then powers from the right.
            std::vector<Value> bases;
            NodeId link = id;
            for (; is_binop(tree, link, true); link = tree.at(link).parts[2])
                bases.push_back(_eval(tree, tree.at(link).parts[0], deg_mode));
            Value result = _eval(tree, link, deg_mode);
            for (std::size_t k = bases.size(); k-- > 0;) result = numbers::binary(NodeKind::Pow, bases[k], result);
            return result;
        }
        // a + b * c - d ...: down the left operands to the first, then each right operand in turn.
        std::vector<NodeId> links;
        NodeId first = id;
        for (; is_binop(tree, first, false); first = tree.at(first).parts[0]) links.push_back(first);
        Value result = _eval(tree, first, deg_mode);
        for (std::size_t k = links.size(); k-- > 0;) {
            const Node& link = tree.at(links[k]);
            const Value right = _eval(tree, link.parts[2], deg_mode);
            result = numbers::binary(operator_of(tree, link), result, right);
        }
        return result;
    }
    case NodeKind::UnaryOp:
        return numbers::unary(tree.at(node.parts[0]).kind, _eval(tree, node.parts[1], deg_mode));
    case NodeKind::Name:
        if (node.identifier == QLatin1String("pi")) return Value(numbers::PI);
        if (node.identifier == QLatin1String("e")) return Value(numbers::E);
        fail(QStringLiteral("Unknown name: ") + node.identifier);
    case NodeKind::Call: {
        const QString& name = tree.at(node.parts[0]).identifier;
        std::vector<Value> args;
        const std::size_t positional = node.parts.size() - 1 - std::size_t(node.keywords);
        args.reserve(positional);
        for (std::size_t k = 1; k <= positional; ++k) args.push_back(_eval(tree, node.parts[k], deg_mode));
        for (const numbers::Function& f : table()) {
            if (name != QLatin1String(f.name)) continue;
            numbers::check_arguments(f, args.size());
            return f.operation(args, deg_mode);
        }
        fail(QStringLiteral("Function not allowed: ") + name);
    }
    default:
        fail(QStringLiteral("Invalid expression."));
    }
}

}  // namespace istrane
