#pragma once
// How the settings dictionary's values are read: their truth value, their integer value and their
// text, whatever type a hand-edited settings file gave them.

#include "json/json_text.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace vondrel {

using Settings = kit::json::Value;  // an ordered JSON object

// False for false, null, a zero number and an empty text, array or object; true otherwise.
bool truth(const kit::json::Value& v);

// An integer stays; a finite number with a fraction is truncated toward zero (saturated at the
// ends of the 64-bit range); true and false are 1 and 0; a text holding a decimal integer (blanks
// around it allowed) is parsed. Anything else (null, other text, lists, objects, nan, inf): none.
std::optional<std::int64_t> to_int(const kit::json::Value& v);

// A value as the settings and the replies' texts are read: a text as it stands; a number in its
// shortest decimal form; true/false as "True"/"False"; null as the empty text; lists and objects as
// their compact JSON text in ASCII.
inline QString value_text(const kit::json::Value& v) {
    return kit::json::value_text(v, kit::json::NullText::Empty, kit::json::NestedText::AsciiEscapes);
}

// The settings file's fourteen keys, in their written order.
enum class Key {
    Latitude,
    Longitude,
    RefreshMinutes,
    Units,
    AutoLocation,
    AllowIpFallback,
    AlwaysOnTop,
    Autostart,
    LastLocSource,
    LastLocTime,
    WindowX,
    WindowY,
    TrayPopupDx,
    TrayPopupDy,
};

// The longest text a text setting may hold: none the widget writes itself is longer (a coordinate
// typed in Settings or found, "imperial", "WinRT"), with room for the blanks and capitals of a
// hand-edited file.
inline constexpr int COORDINATE_MAX_CHARS = 32;
inline constexpr int SHORT_TEXT_MAX_CHARS = 16;

struct SettingDef {
    Key key;
    const char* name;
    kit::json::Value fallback;  // the default, and its type
    int max_chars = 0;          // for a text setting, its longest text
};

// Every setting with its name and default, in the written order.
const std::vector<SettingDef>& settings_table();
const char* setting_name(Key key);

// Whether the readers of `key` can use `v`: a coordinate as the widget writes it (a plain decimal
// number, as text or as a number, or empty or null), a text of no more than its max_chars for
// the units and the location source (null or a false-like value where the setting has a meaning for
// them), an integer value for the refresh period, the stored position and the popup's offset, a
// truth value (true, false, a number or null) for a switch. A value of another type is the wrong
// type: the default serves in its place, and the settings file keeps it until a change is saved.
bool usable_setting(Key key, const kit::json::Value& v);

// The names of cfg's settings whose value is of the wrong type, in their written order.
QStringList unusable_settings(const Settings& cfg);

// cfg's value of `key`, or the setting's default when it is missing, of the wrong type (or cfg is
// not an object).
const kit::json::Value& setting(const Settings& cfg, Key key);
// The same read as a truth value, as an integer (the default's when it is no integer) and as text
// (one plain line: no direction or control characters).
bool setting_flag(const Settings& cfg, Key key);
std::int64_t setting_int(const Settings& cfg, Key key);
QString setting_text(const Settings& cfg, Key key);

// The stored coordinates as texts, blanks around them removed; read here alone.
struct CoordinateTexts {
    QString lat;
    QString lon;
    bool complete() const { return !lat.isEmpty() && !lon.isEmpty(); }
};
CoordinateTexts stored_coordinates(const Settings& cfg);

// Whether `text` is a coordinate as the widget stores it: empty, or a plain decimal number (an
// optional sign, ASCII digits and at most one decimal point) of no more than COORDINATE_MAX_CHARS.
bool plain_coordinate(const QString& text);

// A coordinate as typed in Settings: empty (none set), or a plain decimal number (a decimal comma
// serves as the point) within -limit..limit. Gives the text to store, trimmed and with a decimal
// comma read as a point, or none when the text is no such number.
inline constexpr double LATITUDE_LIMIT = 90.0;
inline constexpr double LONGITUDE_LIMIT = 180.0;
std::optional<QString> typed_coordinate(const QString& typed, double limit);

// Whether a stored units value selects imperial in the settings dialog (only "imperial", any case,
// blanks around it).
bool dialog_units_imperial(const kit::json::Value& units);

// The first `n` code points of `text`.
QString first_chars(const QString& text, int n);

}  // namespace vondrel
