#include "json_text.h"

#include "../text/number_text.h"

#include <QByteArrayView>
#include <QHashFunctions>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

namespace kit::json {

namespace {

void append_u(std::string& out, unsigned cp) {
    static const char* hex = "0123456789abcdef";
    out += "\\u";
    out += hex[(cp >> 12) & 0xF];
    out += hex[(cp >> 8) & 0xF];
    out += hex[(cp >> 4) & 0xF];
    out += hex[cp & 0xF];
}

// Decodes one code point of (possibly WTF-8, for lone surrogates read from a file) UTF-8 at i.
unsigned decode(std::string_view s, size_t& i) {
    unsigned char c = (unsigned char)s[i];
    auto cont = [&](size_t k) -> unsigned { return k < s.size() ? ((unsigned char)s[k] & 0x3F) : 0; };
    if (c < 0x80) { i += 1; return c; }
    if ((c >> 5) == 0x6) { unsigned cp = ((c & 0x1F) << 6) | cont(i + 1); i += 2; return cp; }
    if ((c >> 4) == 0xE) { unsigned cp = ((c & 0x0F) << 12) | (cont(i + 1) << 6) | cont(i + 2); i += 3; return cp; }
    if ((c >> 3) == 0x1E) {
        unsigned cp = ((c & 0x07) << 18) | (cont(i + 1) << 12) | (cont(i + 2) << 6) | cont(i + 3);
        i += 4;
        return cp;
    }
    i += 1;
    return 0xFFFD;
}

void write_string(std::string& out, std::string_view s) {
    out += '"';
    for (size_t i = 0; i < s.size();) {
        // Printable ASCII but the quote and the backslash stands as it is, in one piece.
        size_t plain = i;
        while (plain < s.size() && s[plain] >= 0x20 && s[plain] <= 0x7E && s[plain] != '"' && s[plain] != '\\') ++plain;
        if (plain > i) {
            out.append(s.data() + i, plain - i);
            i = plain;
            continue;
        }
        unsigned cp = decode(s, i);
        switch (cp) {
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        case '\b': out += "\\b"; continue;
        case '\f': out += "\\f"; continue;
        default: break;
        }
        if (cp >= 0x20 && cp <= 0x7E) {
            out += char(cp);
        } else if (cp > 0xFFFF) {
            unsigned v = cp - 0x10000;
            append_u(out, 0xD800 + (v >> 10));
            append_u(out, 0xDC00 + (v & 0x3FF));
        } else {
            append_u(out, cp);
        }
    }
    out += '"';
}

void write_float(std::string& out, double d) {
    if (std::isnan(d)) out += "NaN";
    else if (std::isinf(d)) out += d < 0 ? "-Infinity" : "Infinity";
    else out += kit::text::shortest(d);
}

void write_value(std::string& out, const Value& v, int indent, std::string_view nl, int level) {
    switch (v.type()) {
    case Value::value_t::object: {
        if (v.empty()) { out += "{}"; return; }
        out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += ',';
            first = false;
            out += nl;
            out.append(size_t(indent) * size_t(level + 1), ' ');
            write_string(out, it.key());
            out += ": ";
            write_value(out, it.value(), indent, nl, level + 1);
        }
        out += nl;
        out.append(size_t(indent) * size_t(level), ' ');
        out += '}';
        return;
    }
    case Value::value_t::array: {
        if (v.empty()) { out += "[]"; return; }
        out += '[';
        bool first = true;
        for (const auto& e : v) {
            if (!first) out += ',';
            first = false;
            out += nl;
            out.append(size_t(indent) * size_t(level + 1), ' ');
            write_value(out, e, indent, nl, level + 1);
        }
        out += nl;
        out.append(size_t(indent) * size_t(level), ' ');
        out += ']';
        return;
    }
    case Value::value_t::string: write_string(out, v.get_ref<const std::string&>()); return;
    case Value::value_t::boolean: out += v.get<bool>() ? "true" : "false"; return;
    case Value::value_t::number_integer: out += std::to_string(v.get<std::int64_t>()); return;
    case Value::value_t::number_unsigned: out += std::to_string(v.get<std::uint64_t>()); return;
    case Value::value_t::number_float: write_float(out, v.get<double>()); return;
    case Value::value_t::null:
    default: out += "null"; return;
    }
}

// ---- reader ----

bool valid_utf8(const QByteArray& b) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData());
    const qsizetype n = b.size();
    for (qsizetype i = 0; i < n;) {
        // Eight ASCII bytes at a time.
        if (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080u) == 0) {
                i += 8;
                continue;
            }
        }
        unsigned c = p[i];
        if (c < 0x80) { ++i; continue; }
        int len = 0;
        unsigned cp = 0;
        if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
        else return false;
        if (i + len > n) return false;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
        if (cp >= 0xD800 && cp <= 0xDFFF) return false;
        i += len;
    }
    return true;
}

void encode(std::string& out, unsigned cp) {
    if (cp < 0x80) out += char(cp);
    else if (cp < 0x800) { out += char(0xC0 | (cp >> 6)); out += char(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18)); out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
    }
}

using Members = Value::object_t::Container;
using Member = Members::value_type;

// Arrays and objects nested deeper than this fail to read.
constexpr int max_depth = 500;

// Finds every member of `list` whose key an earlier member has, gives that earlier member the
// later value and marks the later member in `dropped`: a key given twice keeps its first place and
// takes its later value. Returns how many members were dropped. Small objects compare every pair.
// Large ones look each key up once in a table keyed by Qt's per-process random hash seed, so that
// whoever chooses the keys (a forecast server, a hand-edited file) cannot choose them to collide;
// before, each key was looked up among all before it, which made a large object quadratic.
size_t mark_repeated_keys(Member* list, size_t n, std::vector<bool>& dropped) {
    size_t count = 0;
    const auto drop = [&](size_t keep, size_t later) {
        if (dropped.empty()) dropped.assign(n, false);
        list[keep].second = std::move(list[later].second);
        dropped[later] = true;
        ++count;
    };
    constexpr size_t small = 16;
    if (n <= small) {
        for (size_t i = 1; i < n; ++i) {
            for (size_t j = 0; j < i; ++j) {
                if (list[j].first == list[i].first && (dropped.empty() || !dropped[j])) {
                    drop(j, i);
                    break;
                }
            }
        }
        return count;
    }
    // Open addressing at most half full; a slot holds a member's index + 1, or 0 when empty. An object
    // cannot have 2^31 members: each takes 48 bytes.
    size_t capacity = 64;
    while (capacity < 2 * n) capacity *= 2;
    const size_t mask = capacity - 1;
    std::vector<std::uint32_t> table(capacity, 0);
    const size_t seed = QHashSeed::globalSeed();
    for (size_t i = 0; i < n; ++i) {
        const std::string& key = list[i].first;
        size_t at = qHash(QByteArrayView(key.data(), qsizetype(key.size())), seed) & mask;
        while (table[at] != 0 && list[table[at] - 1].first != key) at = (at + 1) & mask;
        if (table[at] == 0) table[at] = std::uint32_t(i + 1);
        else drop(table[at] - 1, i);
    }
    return count;
}

// The number of members of each large object, by the order in which the objects open: the reader
// gives each its room at once instead of growing it member by member, which moves every member
// (a key and a value) again at each growth. Arrays grow as they read: an element is only moved, and
// room of the exact size made anew for every large array costs more, as the allocator maps such a
// block afresh from the system each time. Only a count for room: for text that is no JSON the counts
// may be wrong, and the reader then finds what is wrong.
class ContainerSizes {
public:
    explicit ContainerSizes(std::string_view s) {
        scan(s);
        // They close inner first; the reader asks in the order they open.
        std::sort(large_.begin(), large_.end());
    }

    // The room for the next object that opens (0 for a small one).
    size_t next() {
        const std::uint64_t ordinal = opened_++;
        if (at_ < large_.size() && (large_[at_] >> 32) == ordinal) return size_t(large_[at_++] & UINT32_MAX);
        return 0;
    }

private:
    void scan(std::string_view s) {
        struct Open {
            std::uint64_t ordinal;
            std::uint64_t commas;
        };
        // On the stack: a large allocation here would make the allocator tidy up all its free
        // memory first, and every allocation of the reader after it slower.
        std::array<Open, max_depth> open;
        size_t depth = 0;
        std::uint64_t ordinal = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            switch (s[i]) {
            case '"': {
                // To the closing quote: the next quote after an even number of backslashes.
                const size_t opening = i;
                while (true) {
                    const void* quote = std::memchr(s.data() + i + 1, '"', s.size() - i - 1);
                    if (!quote) return;
                    i = size_t(static_cast<const char*>(quote) - s.data());
                    size_t backslashes = 0;
                    while (i - backslashes - 1 > opening && s[i - backslashes - 1] == '\\') ++backslashes;
                    if (backslashes % 2 == 0) break;
                }
                break;
            }
            case '[':
            case '{':
                if (depth == open.size()) return;
                open[depth++] = Open{s[i] == '{' ? ordinal++ : ARRAY, 0};
                break;
            case ']':
            case '}':
                if (depth == 0) return;
                --depth;
                if (open[depth].ordinal != ARRAY && open[depth].commas + 1 >= large) large_.push_back((open[depth].ordinal << 32) | std::min<std::uint64_t>(open[depth].commas + 1, UINT32_MAX));
                break;
            case ',':
                if (depth > 0) ++open[depth - 1].commas;
                break;
            default: break;
            }
        }
    }

    // What an array has for its ordinal.
    static constexpr std::uint64_t ARRAY = UINT64_MAX;
    // Smaller ones grow a few times at most.
    static constexpr std::uint64_t large = 8;
    std::vector<std::uint64_t> large_;  // ordinal << 32 | size
    std::uint64_t opened_ = 0;
    size_t at_ = 0;
};

struct Parser {
    explicit Parser(std::string_view text) : s(text), sizes(text) {}

    const std::string_view s;
    size_t pos = 0;
    QString error;
    ContainerSizes sizes;
    std::vector<bool> dropped;

    bool fail(const char* what) {
        if (error.isEmpty()) error = QStringLiteral("%1 at char %2").arg(QLatin1String(what)).arg(pos);
        return false;
    }
    void ws() {
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n' || s[pos] == '\r')) ++pos;
    }
    bool lit(std::string_view w) {
        if (s.substr(pos, w.size()) == w) { pos += w.size(); return true; }
        return false;
    }
    bool hex4(unsigned& out) {
        if (pos + 4 > s.size()) return false;
        out = 0;
        for (int k = 0; k < 4; ++k) {
            char c = s[pos + size_t(k)];
            out <<= 4;
            if (c >= '0' && c <= '9') out |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f') out |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') out |= unsigned(c - 'A' + 10);
            else return false;
        }
        pos += 4;
        return true;
    }
    bool string(std::string& out) {
        ++pos;  // opening quote
        while (true) {
            // The plain characters up to the next quote, escape or control character, in one piece.
            size_t plain = pos;
            while (plain < s.size()) {
                const unsigned char c = (unsigned char)s[plain];
                if (c == '"' || c == '\\' || c < 0x20) break;
                ++plain;
            }
            out.append(s.data() + pos, plain - pos);
            pos = plain;
            if (pos >= s.size()) return fail("Unterminated string");
            unsigned char c = (unsigned char)s[pos];
            if (c == '"') { ++pos; return true; }
            if (c < 0x20) return fail("Invalid control character");
            ++pos;
            if (pos >= s.size()) return fail("Unterminated string");
            char e = s[pos++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned cp;
                if (!hex4(cp)) return fail("Invalid \\uXXXX escape");
                if (cp >= 0xD800 && cp <= 0xDBFF && s.substr(pos, 2) == "\\u") {
                    size_t save = pos;
                    pos += 2;
                    unsigned lo;
                    if (hex4(lo) && lo >= 0xDC00 && lo <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    } else {
                        pos = save;
                    }
                }
                encode(out, cp);  // a lone surrogate stays as its three-byte form
                break;
            }
            default: return fail("Invalid \\escape");
            }
        }
    }
    bool number(Value& out) {
        size_t start = pos;
        if (s[pos] == '-') ++pos;
        if (pos < s.size() && s[pos] == '0') ++pos;
        else if (pos < s.size() && s[pos] >= '1' && s[pos] <= '9') { while (pos < s.size() && isdigit((unsigned char)s[pos])) ++pos; }
        else return fail("Expecting value");
        bool is_float = false;
        if (pos + 1 < s.size() && s[pos] == '.' && isdigit((unsigned char)s[pos + 1])) {
            is_float = true;
            ++pos;
            while (pos < s.size() && isdigit((unsigned char)s[pos])) ++pos;
        }
        if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
            size_t p = pos + 1;
            if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
            if (p < s.size() && isdigit((unsigned char)s[p])) {
                is_float = true;
                pos = p;
                while (pos < s.size() && isdigit((unsigned char)s[pos])) ++pos;
            }
        }
        std::string_view t = s.substr(start, pos - start);
        if (!is_float) {
            std::int64_t i;
            auto r = std::from_chars(t.data(), t.data() + t.size(), i);
            if (r.ec == std::errc() && r.ptr == t.data() + t.size()) { out = i; return true; }
            std::uint64_t u;
            r = std::from_chars(t.data(), t.data() + t.size(), u);
            if (r.ec == std::errc() && r.ptr == t.data() + t.size()) { out = u; return true; }
        }
        // The text is a JSON number, which from_chars reads as it stands, to the nearest double. Only
        // a value beyond the double range (1e400 is infinity, 1e-400 zero) goes the general way.
        double d;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), d, std::chars_format::general);
        if (r.ec == std::errc() && r.ptr == t.data() + t.size()) {
            out = d;
            return true;
        }
        const auto general = kit::text::parse_number(QString::fromLatin1(t.data(), qsizetype(t.size())));
        if (!general) return fail("Invalid number");
        out = *general;
        return true;
    }
    // Leaves each key of the object once, at its first place, with its last value.
    void drop_repeated_keys(Members& members) {
        dropped.clear();
        const size_t repeated = mark_repeated_keys(members.data(), members.size(), dropped);
        if (repeated == 0) return;
        // Closes the gaps in place: a member is replaced by the next one kept (keys are const, so a
        // kept key is copied), and the moved-from tail is cut off.
        size_t kept = size_t(std::find(dropped.begin(), dropped.end(), true) - dropped.begin());
        for (size_t i = kept + 1; i < members.size(); ++i) {
            if (dropped[i]) continue;
            std::destroy_at(&members[kept]);
            std::construct_at(&members[kept], members[i].first, std::move(members[i].second));
            ++kept;
        }
        while (members.size() > kept) members.pop_back();
    }

    // `depth` is the number of arrays and objects around the value.
    bool value(Value& out, int depth) {
        ws();
        if (pos >= s.size()) return fail("Expecting value");
        char c = s[pos];
        if (c == '{') {
            if (depth >= max_depth) return fail("Nesting too deep");
            ++pos;
            out = Value(Value::value_t::object);
            const size_t members_room = sizes.next();
            ws();
            if (pos < s.size() && s[pos] == '}') { ++pos; return true; }
            auto& members = static_cast<Members&>(out.get_ref<Value::object_t&>());
            members.reserve(members_room);
            while (true) {
                ws();
                if (pos >= s.size() || s[pos] != '"') return fail("Expecting property name enclosed in double quotes");
                std::string key;
                if (!string(key)) return false;
                ws();
                if (pos >= s.size() || s[pos] != ':') return fail("Expecting ':' delimiter");
                ++pos;
                // Read in place: what the value holds is its own, so `members` does not change meanwhile.
                if (!value(members.emplace_back(std::move(key), nullptr).second, depth + 1)) return false;
                ws();
                if (pos < s.size() && s[pos] == ',') { ++pos; continue; }
                if (pos < s.size() && s[pos] == '}') {
                    ++pos;
                    drop_repeated_keys(members);
                    return true;
                }
                return fail("Expecting ',' delimiter");
            }
        }
        if (c == '[') {
            if (depth >= max_depth) return fail("Nesting too deep");
            ++pos;
            out = Value(Value::value_t::array);
            ws();
            if (pos < s.size() && s[pos] == ']') { ++pos; return true; }
            auto& elements = out.get_ref<Value::array_t&>();
            while (true) {
                if (!value(elements.emplace_back(), depth + 1)) return false;
                ws();
                if (pos < s.size() && s[pos] == ',') { ++pos; continue; }
                if (pos < s.size() && s[pos] == ']') { ++pos; return true; }
                return fail("Expecting ',' delimiter");
            }
        }
        if (c == '"') {
            std::string str;
            if (!string(str)) return false;
            out = std::move(str);
            return true;
        }
        // Numbers first: they are most of what a large file holds.
        if (c >= '0' && c <= '9') return number(out);
        if (c == '-') {
            if (lit("-Infinity")) { out = -std::numeric_limits<double>::infinity(); return true; }
            return number(out);
        }
        if (lit("true")) { out = true; return true; }
        if (lit("false")) { out = false; return true; }
        if (lit("null")) { out = nullptr; return true; }
        if (lit("NaN")) { out = std::numeric_limits<double>::quiet_NaN(); return true; }
        if (lit("Infinity")) { out = std::numeric_limits<double>::infinity(); return true; }
        return fail("Expecting value");
    }
};

}  // namespace

std::string quote(std::string_view utf8) {
    std::string out;
    write_string(out, utf8);
    return out;
}

void assign_members(Value& target, const Value& source) {
    auto& list = static_cast<Value::object_t::Container&>(target.get_ref<Value::object_t&>());
    std::vector<size_t> order(list.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return list[a].first < list[b].first; });
    list.reserve(list.size() + source.size());
    for (auto it = source.begin(); it != source.end(); ++it) {
        const std::string& key = it.key();
        auto at = std::lower_bound(order.begin(), order.end(), key,
                                   [&](size_t i, const std::string& k) { return list[i].first < k; });
        if (at != order.end() && list[*at].first == key) list[*at].second = it.value();
        else list.emplace_back(key, it.value());
    }
}

QString value_text(const Value& value, NullText null_text, NestedText nested) {
    using T = Value::value_t;
    switch (value.type()) {
    case T::null: return null_text == NullText::None ? QStringLiteral("None") : QString();
    case T::string: return QString::fromStdString(value.get_ref<const std::string&>());
    case T::boolean: return value.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    case T::number_integer: return QString::number(value.get<std::int64_t>());
    case T::number_unsigned: return QString::number(value.get<std::uint64_t>());
    case T::number_float: return text::qshortest(value.get<double>());
    default:
        // A lone surrogate read from a file is kept as its three-byte form: the dump replaces it.
        return QString::fromStdString(
            value.dump(-1, ' ', nested == NestedText::AsciiEscapes, Value::error_handler_t::replace));
    }
}

std::string write(const Value& value, int indent, std::string_view newline) {
    std::string out;
    write_value(out, value, indent, newline, 0);
    return out;
}

Result<Value> parse(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return Error{QStringLiteral("Unexpected UTF-8 BOM (decode using utf-8-sig)")};
    if (!valid_utf8(bytes)) return Error{QStringLiteral("'utf-8' codec can't decode the file: invalid byte sequence")};
    Parser p(std::string_view(bytes.constData(), size_t(bytes.size())));
    Value v;
    if (!p.value(v, 0)) return Error{p.error};
    p.ws();
    if (p.pos != p.s.size()) {
        p.fail("Extra data");
        return Error{p.error};
    }
    return v;
}

}  // namespace kit::json
