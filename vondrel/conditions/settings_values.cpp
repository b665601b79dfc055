/*
 * Reads the values of a hand-edited settings object, whatever JSON types they have. truth and
 * to_int turn any value into a truth value or an integer. settings_table gives each key's name,
 * default and text limit in Key order, and usable_setting decides for each key whether a stored
 * value can serve. setting looks a key up through stored_or and falls back to the default when the
 * value is missing or unusable; setting_flag, setting_int and setting_text read that result. The
 * coordinate helpers check stored and typed coordinates against one decimal pattern.
 */
#include "settings_values.h"

#include "text/number_text.h"
#include "text/plain_text.h"

#include <QList>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace vondrel {

// Any type no case names counts as true.
bool truth(const kit::json::Value& v) {
    switch (v.type()) {
    case kit::json::Value::value_t::null: return false;
    case kit::json::Value::value_t::boolean: return v.get<bool>();
    case kit::json::Value::value_t::number_integer: return v.get<std::int64_t>() != 0;
    case kit::json::Value::value_t::number_unsigned: return v.get<std::uint64_t>() != 0;
    case kit::json::Value::value_t::number_float: return v.get<double>() != 0.0;
    case kit::json::Value::value_t::string: return !v.get_ref<const std::string&>().empty();
    case kit::json::Value::value_t::array:
    case kit::json::Value::value_t::object: return !v.empty();
    default: return true;
    }
}

std::optional<std::int64_t> to_int(const kit::json::Value& v) {
    switch (v.type()) {
    case kit::json::Value::value_t::boolean: return v.get<bool>() ? 1 : 0;
    case kit::json::Value::value_t::number_integer: return v.get<std::int64_t>();
    case kit::json::Value::value_t::number_unsigned: {
        const std::uint64_t u = v.get<std::uint64_t>();
        // An unsigned value above the int64 maximum saturates rather than wrapping, so 2^63 gives
        // 9223372036854775807.
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return std::numeric_limits<std::int64_t>::max();
        return std::int64_t(u);
    }
    case kit::json::Value::value_t::number_float: {
        const double d = v.get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        const double t = std::trunc(d);
        // The bounds sit just inside the int64 range, so a truncated value at or past them
        // saturates instead of overflowing the cast; -3.7 truncates to -3.
        if (t >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
        if (t <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
        return std::int64_t(t);
    }
    case kit::json::Value::value_t::string:
        return kit::text::parse_integer(QString::fromStdString(v.get<std::string>()));
    default: return std::nullopt;
    }
}

namespace {
// cfg[key], or `fallback` when the key is missing (or cfg is not an object).
const kit::json::Value& stored_or(const Settings& cfg, const char* key, const kit::json::Value& fallback) {
    if (!cfg.is_object()) return fallback;
    auto it = cfg.find(key);
    return it == cfg.end() ? fallback : *it;
}
}  // namespace

const std::vector<SettingDef>& settings_table() {
    // Built once, and its order must match the Key enum: definition indexes it by the enum's
    // value, so reordering either one breaks every lookup by key.
    static const std::vector<SettingDef> table{
        {Key::Latitude, "latitude", "", COORDINATE_MAX_CHARS},
        {Key::Longitude, "longitude", "", COORDINATE_MAX_CHARS},
        {Key::RefreshMinutes, "refresh_minutes", 5},
        {Key::Units, "units", "metric", SHORT_TEXT_MAX_CHARS},
        {Key::AutoLocation, "auto_location", true},
        {Key::AllowIpFallback, "allow_ip_fallback", true},
        {Key::AlwaysOnTop, "always_on_top", true},
        {Key::Autostart, "autostart", false},
        {Key::LastLocSource, "last_loc_source", "", SHORT_TEXT_MAX_CHARS},
        {Key::LastLocTime, "last_loc_time", 0},
        {Key::WindowX, "window_x", nullptr},
        {Key::WindowY, "window_y", nullptr},
        {Key::TrayPopupDx, "tray_popup_dx", 220},
        {Key::TrayPopupDy, "tray_popup_dy", 80},
    };
    return table;
}

namespace {
// Indexes the table by the key's value, relying on the table following Key order.
const SettingDef& definition(Key key) { return settings_table()[std::size_t(key)]; }
}  // namespace

const char* setting_name(Key key) { return definition(key).name; }

namespace {
// A text of no more than `max_chars` characters, told from its UTF-8 bytes (one to four a
// character), so that a long one is never decoded.
bool short_text(const kit::json::Value& v, int max_chars) {
    // Only called for string values; usable_setting checks is_string first.
    const std::string& text = v.get_ref<const std::string&>();
    // Each character takes one to four bytes. With a limit of 16, a text of 16 bytes or fewer
    // passes without decoding and one of over 64 bytes fails, so only 17 to 64 bytes are decoded
    // and counted.
    if (text.size() <= std::size_t(max_chars)) return true;
    if (text.size() > 4 * std::size_t(max_chars)) return false;
    return QString::fromStdString(text).toUcs4().size() <= max_chars;
}
}  // namespace

bool usable_setting(Key key, const kit::json::Value& v) {
    const int max_chars = definition(key).max_chars;
    // The length limit applies only to text values of keys that have a max_chars; the type rules
    // per key follow.
    if (max_chars > 0 && v.is_string() && !short_text(v, max_chars)) return false;
    switch (key) {
    case Key::Latitude:
    // A number is turned into its text and checked against the same pattern as a stored text, so
    // 48.2 passes as "48.2".
    case Key::Longitude: return v.is_null() || ((v.is_string() || v.is_number()) && plain_coordinate(value_text(v).trimmed()));
    case Key::Units:
    case Key::LastLocSource: return v.is_string() || !truth(v);
    // A false-like value (0, "", false, null) is usable because the refresh reader takes it as the
    // 5-minute default.
    case Key::RefreshMinutes: return !truth(v) || to_int(v).has_value();
    case Key::AutoLocation:
    case Key::AllowIpFallback:
    case Key::AlwaysOnTop:
    case Key::Autostart: return v.is_boolean() || v.is_number() || v.is_null();
    case Key::LastLocTime: return true;  // nothing reads it
    case Key::WindowX:
    case Key::WindowY:
    case Key::TrayPopupDx:
    case Key::TrayPopupDy: return v.is_null() || to_int(v).has_value();
    }
    // Reached only for a Key value that none of the cases names.
    return true;
}

QStringList unusable_settings(const Settings& cfg) {
    QStringList names;
    if (!cfg.is_object()) return names;
    for (const SettingDef& def : settings_table()) {
        auto it = cfg.find(def.name);
        // Only keys present in cfg are checked; a missing one is never reported.
        if (it != cfg.end() && !usable_setting(def.key, *it)) names.append(QString::fromLatin1(def.name));
    }
    return names;
}

const kit::json::Value& setting(const Settings& cfg, Key key) {
    const SettingDef& def = definition(key);
    const kit::json::Value& v = stored_or(cfg, def.name, def.fallback);
    // The result refers either into cfg or into the static table, so it lives only as long as cfg
    // does.
    return usable_setting(key, v) ? v : def.fallback;
}

bool setting_flag(const Settings& cfg, Key key) { return truth(setting(cfg, key)); }

std::int64_t setting_int(const Settings& cfg, Key key) {
    // When neither the value nor the default is an integer, the result is 0. For example, window_x
    // stored as null is usable, to_int(null) is none and the default is null too, so this gives 0.
    return to_int(setting(cfg, key)).value_or(to_int(definition(key).fallback).value_or(0));
}

QString setting_text(const Settings& cfg, Key key) { return kit::text::plain_line(value_text(setting(cfg, key))); }

CoordinateTexts stored_coordinates(const Settings& cfg) {
    return {setting_text(cfg, Key::Latitude).trimmed(), setting_text(cfg, Key::Longitude).trimmed()};
}

bool plain_coordinate(const QString& text) {
    if (text.isEmpty()) return true;
    // Accepts "12", "-1.", ".5" and "+3.25"; rejects "1e5", "1,5", a bare sign and any non-ASCII
    // digits.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    return text.size() <= COORDINATE_MAX_CHARS && decimal.match(text).hasMatch();
}

std::optional<QString> typed_coordinate(const QString& typed, double limit) {
    QString text = typed.trimmed();
    if (text.isEmpty()) return text;
    // A comma is read as a point only when there is no point and exactly one comma. "48,2" becomes
    // "48.2", while "1,234.5" is left alone and fails the pattern.
    if (!text.contains('.') && text.count(',') == 1) text.replace(',', '.');
    if (!plain_coordinate(text)) return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Rejects values past the limit, for example 90.5 against the latitude limit of 90.
    if (!ok || !(std::fabs(value) <= limit)) return std::nullopt;
    return text;
}

bool dialog_units_imperial(const kit::json::Value& units) {
    if (!units.is_string()) return false;  // missing, false-like or of another type: metric
    return QString::fromStdString(units.get<std::string>()).trimmed().toLower() == QStringLiteral("imperial");
}

QString first_chars(const QString& text, int n) {
    // Walks no further than the n-th code point, however long the text.
    qsizetype end = 0;
    // A high surrogate followed by a low one is one code point and advances two units; a lone
    // surrogate counts as one. For "a😀b" with n=2 the loop ends at 3 and gives "a😀".
    for (int count = 0; count < n && end < text.size(); ++count) {
        const bool pair = text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate();
        end += pair ? 2 : 1;
    }
    // Gives back the text itself when it is no longer than n code points.
    return end == text.size() ? text : text.left(end);
}

}  // namespace vondrel
