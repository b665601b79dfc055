#include "json_text.h"

#include "../text/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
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

// Makes `members` an object where a key given twice keeps its first place and takes its last value.
// Duplicates are found by sorting, not by the ordered object's own lookup, which scans every key
// before it and made a large object quadratic to read.
void drop_repeated_keys(Members& members) {
    const size_t n = members.size();
    if (n < 2) return;
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return members[a].first < members[b].first; });
    std::vector<bool> dropped;
    for (size_t g = 0; g < n;) {
        size_t e = g + 1;
        while (e < n && members[order[e]].first == members[order[g]].first) ++e;
        if (e - g > 1) {
            if (dropped.empty()) dropped.assign(n, false);
            members[order[g]].second = std::move(members[order[e - 1]].second);
            for (size_t k = g + 1; k < e; ++k) dropped[order[k]] = true;
        }
        g = e;
    }
    if (dropped.empty()) return;
    Members kept;
    kept.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (!dropped[i]) kept.emplace_back(std::move(const_cast<std::string&>(members[i].first)), std::move(members[i].second));
    }
    members.swap(kept);
}

struct Parser {
    const std::string_view s;
    size_t pos = 0;
    QString error;
    static constexpr int max_depth = 500;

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
            if (pos >= s.size()) return fail("Unterminated string");
            unsigned char c = (unsigned char)s[pos];
            if (c == '"') { ++pos; return true; }
            if (c < 0x20) return fail("Invalid control character");
            if (c != '\\') { out += char(c); ++pos; continue; }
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
        auto d = kit::text::parse_number(QString::fromLatin1(t.data(), qsizetype(t.size())));
        if (!d) return fail("Invalid number");
        out = *d;
        return true;
    }
    // `depth` is the number of arrays and objects around the value.
    bool value(Value& out, int depth) {
        ws();
        if (pos >= s.size()) return fail("Expecting value");
        char c = s[pos];
        if (c == '{') {
            if (depth >= max_depth) return fail("Nesting too deep");
            ++pos;
            ws();
            if (pos < s.size() && s[pos] == '}') { ++pos; out = Value::object(); return true; }
            out = Value::object();
            auto& members = static_cast<Members&>(out.get_ref<Value::object_t&>());
            while (true) {
                ws();
                if (pos >= s.size() || s[pos] != '"') return fail("Expecting property name enclosed in double quotes");
                std::string key;
                if (!string(key)) return false;
                ws();
                if (pos >= s.size() || s[pos] != ':') return fail("Expecting ':' delimiter");
                ++pos;
                Value v;
                if (!value(v, depth + 1)) return false;
                members.emplace_back(std::move(key), std::move(v));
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
            out = Value::array();
            ws();
            if (pos < s.size() && s[pos] == ']') { ++pos; return true; }
            while (true) {
                Value v;
                if (!value(v, depth + 1)) return false;
                out.push_back(std::move(v));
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
        if (lit("true")) { out = true; return true; }
        if (lit("false")) { out = false; return true; }
        if (lit("null")) { out = nullptr; return true; }
        if (lit("NaN")) { out = std::numeric_limits<double>::quiet_NaN(); return true; }
        if (lit("Infinity")) { out = std::numeric_limits<double>::infinity(); return true; }
        if (lit("-Infinity")) { out = -std::numeric_limits<double>::infinity(); return true; }
        if (c == '-' || (c >= '0' && c <= '9')) return number(out);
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
    Parser p{std::string_view(bytes.constData(), size_t(bytes.size())), 0, QString()};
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
