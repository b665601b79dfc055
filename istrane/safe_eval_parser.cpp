/*
 * Turns the token list from safe_eval_tokens.h into a tree of Python-style nodes, with one method
 * per precedence level from conditional expressions down to atoms. parse_expression tokenizes the
 * text and hands the tokens to a Parser. Its run method reads them left to right through cur and a
 * single index, appends each node to the tree's arena and returns that node's index, so every part
 * refers to a node added earlier. Two bounds limit nesting: Nest counts recursive entries into the
 * grammar, and add computes each node's height, where a chain of operators counts once. Errors are
 * EvalErrors whose positions are shifted by the caller's offset.
 */
#include "safe_eval_parser.h"

#include "safe_eval_limits.h"
#include "safe_eval_tokens.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace istrane {

// The names follow the order of the enum. The static_assert checks only that the list reaches
// NotIn, so a new NodeKind needs its name at the same place in this list.
const char* kind_name(NodeKind kind) {
    static constexpr std::array names = {
        "Expression", "BinOp", "UnaryOp", "Constant", "Add", "Sub", "Mult", "Div", "FloorDiv", "Mod",
        "Pow", "USub", "UAdd", "Load", "Call", "Name", "Tuple", "List", "BoolOp", "Compare", "IfExp",
        "Attribute", "Subscript", "Slice", "Set", "Dict", "Starred", "NamedExpr", "keyword", "Store",
        "And", "Or", "Not", "Invert", "BitOr", "BitXor", "BitAnd", "LShift", "RShift", "MatMult", "Eq",
        "NotEq", "Lt", "LtE", "Gt", "GtE", "Is", "IsNot", "In", "NotIn",
    };
    static_assert(names.size() == std::size_t(NodeKind::NotIn) + 1);
    return names[std::size_t(kind)];
}

namespace {

// Operators, markers and the like: parts of a node that add no level of nesting.
bool is_leaf_marker(NodeKind k) {
    switch (k) {
    case NodeKind::Add: case NodeKind::Sub: case NodeKind::Mult: case NodeKind::Div:
    case NodeKind::FloorDiv: case NodeKind::Mod: case NodeKind::Pow: case NodeKind::USub:
    case NodeKind::UAdd: case NodeKind::Load: case NodeKind::Store: case NodeKind::And:
    case NodeKind::Or: case NodeKind::Not: case NodeKind::Invert: case NodeKind::BitOr:
    case NodeKind::BitXor: case NodeKind::BitAnd: case NodeKind::LShift: case NodeKind::RShift:
    case NodeKind::MatMult: case NodeKind::Eq: case NodeKind::NotEq: case NodeKind::Lt:
    case NodeKind::LtE: case NodeKind::Gt: case NodeKind::GtE: case NodeKind::Is:
    case NodeKind::IsNot: case NodeKind::In: case NodeKind::NotIn:
        return true;
    default:
        return false;
    }
}

// Holds the token list, the cursor into it, the nesting count and the tree being built; run is
// meant to be called once, since it moves the tree out.
class Parser {
public:
    Parser(const std::u32string& text, std::vector<Token> tokens, int offset)
        : text_(text), t_(std::move(tokens)), offset_(offset) {
        // About two nodes a token (an operator and its BinOp), so the arena is not moved as it grows.
        tree_.nodes.reserve(2 * t_.size() + 2);
    }

    Tree run() {
        // One Load marker is made first and shared by every node in load context (names, tuples,
        // lists, Starred, Attribute, Subscript), so reading a name adds one node, not two.
        load_ = add(NodeKind::Load, {});
        // This check comes before parsing so that empty input gets its own message rather than
        // "the expression is incomplete".
        if (cur().type == Tok::End) throw EvalError(QStringLiteral("Syntax error: empty expression"));
        NodeId body = parse_expr();
        // A comma at the top level makes a tuple, as in Python: "1, 2" gives Tuple(1, 2, Load).
        // The End check lets "1," close as a one-element tuple.
        if (is_op(",")) {
            std::vector<NodeId> elts{body};
            while (accept_op(",")) {
                if (cur().type == Tok::End) break;
                elts.push_back(parse_expr());
            }
            body = sequence(NodeKind::Tuple, std::move(elts));
        }
        // Leftover tokens fail at the first one, e.g. "1 2" fails at the 2.
        if (cur().type != Tok::End) unexpected();
        // Expression wraps the body without adding height (see add).
        tree_.root = add(NodeKind::Expression, {body});
        return std::move(tree_);
    }

private:
    // Held by reference, so the text must outlive the Parser; parse_expression keeps both within
    // one call. It is read only for error messages.
    const std::u32string& text_;
    std::vector<Token> t_;
    int offset_;
    // Index of the current token. Each advance follows a check of the tokens it passes, so the
    // index never moves beyond the final End token.
    std::size_t i_ = 0;
    int depth_ = 0;
    Tree tree_;
    NodeId load_ = -1;

    // One level of nesting in the text; fails beyond MAX_DEPTH. Every way the parser can call
    // itself again passes parse_expr, parse_not, parse_factor or a dict's ** item, which count a
    // level. A chain of operators at one level (1+2+3, 2**3**4) is read in a loop and counts none.
    class Nest {
    public:
        // The destructor undoes the count both on a normal return and when an error from a deeper
        // level unwinds through it.
        explicit Nest(Parser& p) : p_(p) {
            if (++p_.depth_ > MAX_DEPTH) too_deep();
        }
        ~Nest() { --p_.depth_; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;

    private:
        Parser& p_;
    };

    [[noreturn]] static void too_deep() {
        throw EvalError(QStringLiteral("expression nested too deeply (more than %1 levels)").arg(MAX_DEPTH));
    }

    const Token& cur() const { return t_[i_]; }
    // Clamped to the last token, so looking ahead from the End token sees End again.
    const Token& next() const { return t_[std::min(i_ + 1, t_.size() - 1)]; }
    bool is_op(std::string_view op) const { return cur().type == Tok::Op && cur().op == op; }
    bool is_kw(std::string_view kw) const { return cur().type == Tok::Keyword && cur().op == kw; }
    bool accept_op(std::string_view op) {
        if (!is_op(op)) return false;
        ++i_;
        return true;
    }
    bool accept_kw(std::string_view kw) {
        if (!is_kw(kw)) return false;
        ++i_;
        return true;
    }

    // The reported position is one-based and shifted by the offset: with offset 10, a token at
    // index 0 is reported at position 11. The End token sits at the text's length, so errors there
    // read "at the end".
    [[noreturn]] void fail_at(int pos, const QString& what) const {
        if (pos >= int(text_.size()))
            throw EvalError(QStringLiteral("Syntax error at the end: %1").arg(what));
        throw EvalError(QStringLiteral("Syntax error at position %1: %2").arg(offset_ + pos + 1).arg(what));
    }
    [[noreturn]] void fail(const QString& what) const { fail_at(cur().pos, what); }
    [[noreturn]] void unexpected() const {
        // Quotes at most 24 code points of the offending token; a 30-character name shows its
        // first 24 followed by "...".
        const Token& t = cur();
        if (t.type == Tok::End) fail(QStringLiteral("the expression is incomplete"));
        QString source = QString::fromUcs4(text_.data() + t.pos, std::min(t.length, 24));
        if (t.length > 24) source += QStringLiteral("...");
        fail(QStringLiteral("unexpected '%1'").arg(source));
    }
    // The closing bracket of the bracket at token `open`.
    void close(std::size_t open, std::string_view closer) {
        if (accept_op(closer)) return;
        // Running out of tokens blames the opening bracket, e.g. "(1 + 2" with offset 0 gives
        // "Syntax error at position 1: '(' was never closed".
        if (cur().type == Tok::End) fail_at(t_[open].pos, QStringLiteral("'%1' was never closed").arg(QString::fromStdString(t_[open].op)));
        unexpected();
    }

    // A node's height is one more than its highest part, so a Constant has height 1 and 1+2 has
    // height 2. Markers and Expression take the height of their parts, which is 0 for a marker
    // with no parts. A part that continues the same operator chain counts one less. Exceeding
    // MAX_DEPTH fails here, as well as in Nest.
    NodeId add(NodeKind kind, std::vector<NodeId> parts) {
        Node node;
        node.kind = kind;
        int below = 0;
        for (std::size_t k = 0; k < parts.size(); ++k) {
            const int h = tree_.at(parts[k]).height;
            below = std::max(below, continues_chain(kind, parts, k) ? h - 1 : h);
        }
        node.height = (is_leaf_marker(kind) || kind == NodeKind::Expression) ? below : below + 1;
        if (node.height > MAX_DEPTH) too_deep();
        node.parts = std::move(parts);
        tree_.nodes.push_back(std::move(node));
        // A NodeId is the node's index in the arena, which only grows.
        return NodeId(tree_.nodes.size() - 1);
    }
    // Whether part k of a new node of this kind is the next link of the same operator chain: the
    // left operand of a left-grouping operator, or the right operand of **, that is itself such an
    // operation. The evaluator walks a chain in a loop, so a link adds no level.
    bool continues_chain(NodeKind kind, const std::vector<NodeId>& parts, std::size_t k) const {
        // Part 1 of a BinOp is its operator marker, never a link.
        if (kind != NodeKind::BinOp || k == 1) return false;
        const Node& part = tree_.at(parts[k]);
        if (part.kind != NodeKind::BinOp) return false;
        const bool power = tree_.at(parts[1]).kind == NodeKind::Pow;
        const bool part_power = tree_.at(part.parts[1]).kind == NodeKind::Pow;
        // For 1+2+3 the left part 1+2 (height 2) counts as 1, so the outer BinOp also has height
        // 2. For 2**3**4 the right part 3**4 is treated the same way. (1+2)*3 also counts its left
        // part as a link, since here any non-power BinOp on the left of a non-power BinOp
        // qualifies.
        return power ? (k == 2 && part_power) : (k == 0 && !part_power);
    }
    NodeId sequence(NodeKind kind, std::vector<NodeId> elts) {
        // Tuples and lists end with the shared Load marker, in the manner of Python's context
        // field.
        elts.push_back(load_);
        return add(kind, std::move(elts));
    }
    NodeId constant(std::optional<Value> value) {
        // The value is set after add. The callers pass it empty for text literals, None, "..." and
        // imaginary numbers.
        const NodeId id = add(NodeKind::Constant, {});
        tree_.nodes[std::size_t(id)].value = std::move(value);
        return id;
    }
    NodeId name(const std::u32string& identifier, NodeKind context) {
        // Load context uses the shared marker; each Store context gets a fresh Store node.
        const NodeId marker = context == NodeKind::Load ? load_ : add(NodeKind::Store, {});
        const NodeId id = add(NodeKind::Name, {marker});
        tree_.nodes[std::size_t(id)].identifier = QString::fromUcs4(identifier.data(), qsizetype(identifier.size()));
        return id;
    }
    NodeKind kind(NodeId id) const { return tree_.at(id).kind; }

    // a if b else c, or a lower form.
    NodeId parse_expr() {
        Nest nest(*this);
        const NodeId body = parse_or();
        if (!accept_kw("if")) return body;
        // The test is read at the "or" level, so a bare conditional cannot serve as a test. The
        // recursive else branch makes "a if b else c if d else e" group to the right.
        const NodeId test = parse_or();
        if (!accept_kw("else")) fail(QStringLiteral("expected 'else' after 'if' expression"));
        const NodeId orelse = parse_expr();
        // The parts are in Python's IfExp order: test, body, orelse.
        return add(NodeKind::IfExp, {test, body, orelse});
    }

    // name := value, or an expression.
    NodeId parse_named() {
        // Two-token lookahead: only a bare name directly followed by ":=" starts an assignment.
        if (cur().type == Tok::Name && next().type == Tok::Op && next().op == ":=") {
            Nest nest(*this);
            const NodeId target = name(cur().name, NodeKind::Store);
            // Skips the name and the ":=".
            i_ += 2;
            const NodeId value = parse_expr();
            return add(NodeKind::NamedExpr, {target, value});
        }
        const NodeId e = parse_expr();
        // A ":=" after anything else, e.g. "(a + 1 := 2)", fails here instead of as an unexpected
        // token.
        if (is_op(":=")) fail(QStringLiteral("only a name can be assigned with ':='"));
        return e;
    }

    // *a, or a named expression.
    NodeId parse_star_named() {
        if (!is_op("*")) return parse_named();
        Nest nest(*this);
        ++i_;
        // The operand is read at the "|" level, so a comparison, "not", "and" or "or" after the
        // starred value is not part of it.
        const NodeId value = parse_binary(0);
        return add(NodeKind::Starred, {value, load_});
    }

    // Level 0 reads "or" and level 1 reads "and". Each run of one word becomes a single flat
    // BoolOp whose first part is the operator marker: "a or b or c" gives BoolOp(Or, a, b, c), and
    // "a or b and c" gives BoolOp(Or, a, BoolOp(And, b, c)).
    NodeId parse_bool(int level) {
        const char* word = level == 0 ? "or" : "and";
        const NodeId first = level == 0 ? parse_bool(1) : parse_not();
        if (!is_kw(word)) return first;
        std::vector<NodeId> parts{add(level == 0 ? NodeKind::Or : NodeKind::And, {}), first};
        while (accept_kw(word)) parts.push_back(level == 0 ? parse_bool(1) : parse_not());
        return add(NodeKind::BoolOp, std::move(parts));
    }
    NodeId parse_or() { return parse_bool(0); }

    NodeId parse_not() {
        if (!is_kw("not")) return parse_comparison();
        Nest nest(*this);
        ++i_;
        const NodeId op = add(NodeKind::Not, {});
        // "not not x" nests through this recursion, and Nest counts each level.
        const NodeId operand = parse_not();
        return add(NodeKind::UnaryOp, {op, operand});
    }

    // For "is not" and "not in" this steps past the first word itself, so the caller's ++i_ then
    // skips the second. A lone "not" after an operand is no comparison.
    std::optional<NodeKind> comparison_at() {
        const Token& t = cur();
        if (t.type == Tok::Op) {
            if (t.op == "==") return NodeKind::Eq;
            if (t.op == "!=") return NodeKind::NotEq;
            if (t.op == "<") return NodeKind::Lt;
            if (t.op == "<=") return NodeKind::LtE;
            if (t.op == ">") return NodeKind::Gt;
            if (t.op == ">=") return NodeKind::GtE;
            return std::nullopt;
        }
        if (t.type != Tok::Keyword) return std::nullopt;
        if (t.op == "in") return NodeKind::In;
        if (t.op == "is") {
            if (next().type == Tok::Keyword && next().op == "not") {
                ++i_;
                return NodeKind::IsNot;
            }
            return NodeKind::Is;
        }
        if (t.op == "not" && next().type == Tok::Keyword && next().op == "in") {
            ++i_;
            return NodeKind::NotIn;
        }
        return std::nullopt;
    }

    // Chained comparisons become one node: left operand, then all operators, then the other
    // operands. "a < b <= c" gives [a, Lt, LtE, b, c], so there are (parts - 1) / 2 operators.
    NodeId parse_comparison() {
        const NodeId left = parse_binary(0);
        std::vector<NodeId> ops, operands;
        while (auto k = comparison_at()) {
            ++i_;
            ops.push_back(add(*k, {}));
            operands.push_back(parse_binary(0));
        }
        if (ops.empty()) return left;
        std::vector<NodeId> parts{left};
        parts.insert(parts.end(), ops.begin(), ops.end());
        parts.insert(parts.end(), operands.begin(), operands.end());
        return add(NodeKind::Compare, std::move(parts));
    }

    // The two-operand operators from | (level 0) to * / // % @ (level 5), all from the left.
    std::optional<NodeKind> binary_at(int level) const {
        if (cur().type != Tok::Op) return std::nullopt;
        const std::string& op = cur().op;
        switch (level) {
        case 0: if (op == "|") return NodeKind::BitOr; break;
        case 1: if (op == "^") return NodeKind::BitXor; break;
        case 2: if (op == "&") return NodeKind::BitAnd; break;
        case 3:
            if (op == "<<") return NodeKind::LShift;
            if (op == ">>") return NodeKind::RShift;
            break;
        case 4:
            if (op == "+") return NodeKind::Add;
            if (op == "-") return NodeKind::Sub;
            break;
        default:
            if (op == "*") return NodeKind::Mult;
            if (op == "/") return NodeKind::Div;
            if (op == "//") return NodeKind::FloorDiv;
            if (op == "%") return NodeKind::Mod;
            if (op == "@") return NodeKind::MatMult;
            break;
        }
        return std::nullopt;
    }

    // The recursion over levels has a fixed depth of six. Operators within a level are gathered in
    // the loop and grouped from the left: "1-2-3" gives BinOp(BinOp(1, Sub, 2), Sub, 3). Level 6
    // hands over to the unary forms.
    NodeId parse_binary(int level) {
        if (level == 6) return parse_factor();
        NodeId left = parse_binary(level + 1);
        while (auto k = binary_at(level)) {
            ++i_;
            const NodeId op = add(*k, {});
            const NodeId right = parse_binary(level + 1);
            left = add(NodeKind::BinOp, {left, op, right});
        }
        return left;
    }

    // +a, -a, ~a, or a power.
    NodeId parse_factor() {
        NodeKind k;
        if (is_op("+")) k = NodeKind::UAdd;
        else if (is_op("-")) k = NodeKind::USub;
        else if (is_op("~")) k = NodeKind::Invert;
        else return parse_power();
        Nest nest(*this);
        ++i_;
        const NodeId op = add(k, {});
        // "--x" nests through this recursion, and Nest counts each sign.
        const NodeId operand = parse_factor();
        return add(NodeKind::UnaryOp, {op, operand});
    }

    // a ** b: the left operand a call or simpler form, the right one a unary form. A chain
    // a ** b ** c ... is read in a loop and grouped from the right; an exponent that begins with
    // a sign ends the chain.
    NodeId parse_power() {
        std::vector<NodeId> operands{parse_primary()};
        while (accept_op("**")) {
            // A signed exponent takes any ** that follows it: "2**-3**2" reads as 2**(-(3**2)), so
            // nothing is left for this chain.
            if (is_op("+") || is_op("-") || is_op("~")) {
                operands.push_back(parse_factor());
                break;
            }
            operands.push_back(parse_primary());
        }
        NodeId node = operands.back();
        // Runs k from size-2 down to 0, wrapping from the right: operands [a, b, c] give BinOp(a,
        // Pow, BinOp(b, Pow, c)).
        for (std::size_t k = operands.size() - 1; k-- > 0;) {
            const NodeId op = add(NodeKind::Pow, {});
            node = add(NodeKind::BinOp, {operands[k], op, node});
        }
        return node;
    }

    // An atom followed by calls, member accesses and subscripts.
    NodeId parse_primary() {
        // Postfix forms are applied in a loop, so "f(x)[0].y" builds Call, then Subscript, then
        // Attribute on the same node.
        NodeId node = parse_atom();
        while (true) {
            if (accept_op(".")) {
                if (cur().type != Tok::Name) fail(QStringLiteral("expected a name after '.'"));
                ++i_;
                node = add(NodeKind::Attribute, {node, load_});
            } else if (is_op("(")) {
                node = parse_call(node);
            } else if (is_op("[")) {
                node = parse_subscript(node);
            } else {
                return node;
            }
        }
    }

    NodeId parse_call(NodeId callee) {
        // Remembers the "(" so that an unclosed call is reported at it.
        const std::size_t open = i_++;
        std::vector<NodeId> args, keywords;
        bool seen_keyword = false, seen_double_star = false;
        while (!is_op(")") && cur().type != Tok::End) {
            // The argument's start, at which the ordering errors are reported.
            const int at = cur().pos;
            if (accept_op("*")) {
                if (seen_double_star) fail_at(at, QStringLiteral("iterable argument unpacking follows keyword argument unpacking"));
                // The operand of * is a full expression, unlike parse_star_named, which reads only
                // up to the "|" level.
                const NodeId value = parse_expr();
                args.push_back(add(NodeKind::Starred, {value, load_}));
            } else if (accept_op("**")) {
                keywords.push_back(add(NodeKind::Keyword, {parse_expr()}));
                seen_double_star = true;
            } else if (cur().type == Tok::Name && next().type == Tok::Op && next().op == "=") {
                i_ += 2;
                keywords.push_back(add(NodeKind::Keyword, {parse_expr()}));
                seen_keyword = true;
            } else if (cur().type == Tok::Keyword && next().type == Tok::Op && next().op == "=") {
                // A keyword before "=", e.g. "f(True=1)", fails as "cannot assign to True".
                fail(QStringLiteral("cannot assign to %1").arg(QString::fromStdString(cur().op)));
            } else {
                const NodeId value = parse_named();
                // An "=" after a non-name, e.g. "f(a.b=1)", fails here.
                if (is_op("=")) fail(QStringLiteral("an argument cannot contain an assignment"));
                if (seen_double_star) fail_at(at, QStringLiteral("positional argument follows keyword argument unpacking"));
                if (seen_keyword) fail_at(at, QStringLiteral("positional argument follows keyword argument"));
                args.push_back(value);
            }
            // Without a comma the list ends; a trailing comma, as in "f(1,)", is accepted.
            if (!accept_op(",")) break;
        }
        close(open, ")");
        std::vector<NodeId> parts{callee};
        parts.insert(parts.end(), args.begin(), args.end());
        parts.insert(parts.end(), keywords.begin(), keywords.end());
        // Positional and starred arguments come first, then keyword items, and the keywords field
        // holds their count: "f(1, *a, k=2)" gives parts [f, 1, Starred, keyword] with keywords 1.
        const NodeId id = add(NodeKind::Call, std::move(parts));
        tree_.nodes[std::size_t(id)].keywords = int(keywords.size());
        return id;
    }

    NodeId parse_slice_item() {
        // A starred item in a subscript, e.g. "a[*b]", is read as in a list.
        if (is_op("*")) return parse_star_named();
        std::vector<NodeId> parts;
        if (!is_op(":")) {
            const NodeId lower = parse_named();
            // A plain index with no colon is returned as the expression itself, not as a Slice.
            if (!is_op(":")) return lower;
            parts.push_back(lower);
        }
        // Steps past the first colon, which is present in both paths.
        ++i_;
        auto bound_follows = [this] { return !is_op(":") && !is_op(",") && !is_op("]"); };
        if (bound_follows()) parts.push_back(parse_expr());
        // Only written bounds become parts: "a[1:]" and "a[::2]" each give a Slice with a single
        // part.
        if (accept_op(":") && bound_follows()) parts.push_back(parse_expr());
        return add(NodeKind::Slice, std::move(parts));
    }

    NodeId parse_subscript(NodeId value) {
        const std::size_t open = i_++;
        std::vector<NodeId> items{parse_slice_item()};
        bool tuple = false;
        // A comma makes a tuple even with one item: "a[1,]" indexes with a one-element Tuple,
        // while "a[1]" indexes with 1.
        while (accept_op(",")) {
            tuple = true;
            if (is_op("]")) break;
            items.push_back(parse_slice_item());
        }
        close(open, "]");
        const NodeId slice = tuple ? sequence(NodeKind::Tuple, std::move(items)) : items[0];
        return add(NodeKind::Subscript, {value, slice, load_});
    }

    // Comma-separated items up to the closing bracket, a trailing comma allowed.
    std::vector<NodeId> items_until(std::size_t open, std::string_view closer) {
        std::vector<NodeId> elts;
        // "[]" gives no items because the loop does not start.
        while (!is_op(closer)) {
            elts.push_back(parse_star_named());
            if (!accept_op(",")) break;
        }
        close(open, closer);
        return elts;
    }

    NodeId parse_paren() {
        const std::size_t open = i_++;
        // "()" is the empty tuple.
        if (accept_op(")")) return sequence(NodeKind::Tuple, {});
        // Kept so that a lone starred item is reported at its "*".
        const int first_pos = cur().pos;
        const NodeId first = parse_star_named();
        if (accept_op(",")) {
            std::vector<NodeId> elts{first};
            std::vector<NodeId> rest = items_until(open, ")");
            elts.insert(elts.end(), rest.begin(), rest.end());
            return sequence(NodeKind::Tuple, std::move(elts));
        }
        // "(*a)" fails, but "(*a,)" is a tuple.
        if (kind(first) == NodeKind::Starred) fail_at(first_pos, QStringLiteral("cannot use starred expression here"));
        close(open, ")");
        // Parentheses around one item make no node of their own; their nesting is counted by
        // parse_expr inside parse_star_named.
        return first;
    }

    NodeId parse_brace() {
        const std::size_t open = i_++;
        // "{}" is an empty dict, as in Python.
        if (accept_op("}")) return add(NodeKind::Dict, {});
        // {**a, ...} and {key: value, ...} are dicts, {a, ...} a set.
        std::vector<NodeId> parts;
        if (!is_op("**")) {
            const NodeId first = parse_star_named();
            // The first item decides the kind: a non-starred item followed by ":" starts a dict;
            // anything else, including a starred item, starts a set.
            if (kind(first) != NodeKind::Starred && accept_op(":")) {
                parts.push_back(first);
                parts.push_back(parse_expr());
            } else {
                std::vector<NodeId> elts{first};
                if (accept_op(",")) {
                    std::vector<NodeId> rest = items_until(open, "}");
                    elts.insert(elts.end(), rest.begin(), rest.end());
                } else {
                    close(open, "}");
                }
                // Unlike Tuple and List, a Set gets no Load marker.
                return add(NodeKind::Set, std::move(elts));
            }
            // A single pair, e.g. "{1: 2}", closes here.
            if (!accept_op(",")) {
                close(open, "}");
                return add(NodeKind::Dict, std::move(parts));
            }
        }
        // A key: value item adds two parts, while a "**x" item adds one part, read at the "|"
        // level under its own Nest.
        while (!is_op("}")) {
            if (accept_op("**")) {
                Nest nest(*this);
                parts.push_back(parse_binary(0));
            } else {
                parts.push_back(parse_expr());
                if (!accept_op(":")) {
                    // A missing ":" at the end of the input blames the unclosed "{"; close throws
                    // in that case, so unexpected is reached only otherwise.
                    if (cur().type == Tok::End) close(open, "}");
                    unexpected();
                }
                parts.push_back(parse_expr());
            }
            if (!accept_op(",")) break;
        }
        close(open, "}");
        return add(NodeKind::Dict, std::move(parts));
    }

    NodeId parse_atom() {
        const Token& t = cur();
        switch (t.type) {
        case Tok::Name: {
            // t refers into the token list, which is never changed, so it still names this token
            // after the advance.
            ++i_;
            return name(t.name, NodeKind::Load);
        }
        case Tok::Number:
            ++i_;
            return constant(t.number);
        case Tok::String: {
            const bool bytes = t.bytes;
            // Adjacent texts join into one constant, as in "'a' 'b'"; mixing kinds, as in "b'x'
            // 'y'", fails.
            while (cur().type == Tok::String) {
                if (cur().bytes != bytes) fail(QStringLiteral("cannot mix bytes and nonbytes literals"));
                ++i_;
            }
            return constant(std::nullopt);
        }
        case Tok::Keyword:
            if (t.op == "True" || t.op == "False") {
                ++i_;
                return constant(Value(t.op == "True"));
            }
            if (t.op == "None") {
                ++i_;
                return constant(std::nullopt);
            }
            // unexpected never returns, so the cases do not fall through; keywords such as
            // "lambda" or "if" in operand position fail here.
            unexpected();
        case Tok::Op:
            if (t.op == "...") {
                ++i_;
                return constant(std::nullopt);
            }
            if (t.op == "(") return parse_paren();
            if (t.op == "[") {
                const std::size_t open = i_++;
                return sequence(NodeKind::List, items_until(open, "]"));
            }
            if (t.op == "{") return parse_brace();
            unexpected();
        case Tok::End:
            unexpected();
        }
        unexpected();
    }
};

}  // namespace

Tree parse_expression(const std::u32string& text, int offset) {
    // The tokenizer gets the same offset, so its errors count positions as the parser's errors do.
    Parser parser(text, tokenize(text, offset), offset);
    return parser.run();
}

}  // namespace istrane
