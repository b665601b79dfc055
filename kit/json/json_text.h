#pragma once
// JSON files of the suite: an ordered value (nlohmann::ordered_json), an exact writer for the
// pretty-printed ASCII form our files use, and a strict reader.

#include "io/result.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

namespace kit::json {

using Value = nlohmann::ordered_json;

// Pretty text: "{" alone on the first line, one member a line indented by `indent` spaces per level,
// "key": value, "," after every member but the last, the closing bracket alone at its level; empty
// containers as {} and []. ASCII only: \" \\ \n \r \t \b \f, every other character outside space..~
// as \u with four lower-case hex digits (surrogate pairs above U+FFFF). Floats in their shortest
// round-trip form keeping ".0"; NaN, Infinity, -Infinity for the special values. Lines are joined by
// `newline`; no line break after the last line.
std::string write(const Value& value, int indent, std::string_view newline = "\r\n");

// The text of one JSON string literal, quotes included, escaped as above.
std::string quote(std::string_view utf8);

// Copies the members of the object `source` into the object `target`, in source's order: a key that
// target has keeps its place and takes source's value, a new key is appended. Costs no more than
// sorting target's keys once, however many members either has.
void assign_members(Value& target, const Value& source);

// What value_text gives for null: the empty text, or "None".
enum class NullText { Empty, None };
// How value_text writes a list or an object: compact JSON with every character outside ASCII as a
// \u escape, or with those characters as they are.
enum class NestedText { AsciiEscapes, AsIs };

// A value as the text a field or a row shows: a text as it stands, an integer in decimal, a real in
// its shortest round-trip form keeping ".0", True/False, null as `null_text` says, lists and objects
// as their compact JSON text as `nested` says. Text that is no UTF-8 shows U+FFFD in its place.
QString value_text(const Value& value, NullText null_text, NestedText nested);

// Strict reader: the bytes must be UTF-8 (an invalid sequence fails), with no byte-order mark, and hold
// exactly one JSON value with optional white space around it. Accepts the literals NaN, Infinity and
// -Infinity; a key given twice in one object keeps its first place and takes the later value. Integers
// beyond 64 bits are read as the nearest double. Nesting deeper than 500 levels fails. The error says
// what is wrong and where.
Result<Value> parse(const QByteArray& bytes);

}  // namespace kit::json
