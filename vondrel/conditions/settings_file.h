#pragma once
// The settings file vondrel_config.json: its place under the suite's data folder, the fourteen keys
// with their defaults, loading over the defaults and the exact written form (two-space indent,
// CR LF, ASCII, no final line break). No widget code.

#include "settings_values.h"
#include "io/result.h"

#include <QString>

namespace vondrel {

// A fresh copy of the fourteen defaults, in their order.
Settings default_config();

// The user's Documents folder (or the home folder when there is none).
QString _documents_dir();

// <documents>/Quorvel/vondrel, the settings file's folder (not made here).
QString data_folder();

// <documents>/Quorvel/vondrel/vondrel_config.json; creates the folder (failures ignored).
QString _config_path();

// The written text of `cfg`.
QByteArray config_text(const Settings& cfg);

// Where an unusable settings file `path` is kept: the n-th is <path>.bad, then <path>.bad-2, ….
// Once MAX_KEPT_FILES are there, the next is left in its place.
inline constexpr int MAX_KEPT_FILES = 100;
QString kept_file_path(const QString& path, int n);

// The settings' record of the file kept when they were reset to the defaults: the kept file's name,
// told in the LAT/LON row until the user changes a setting (across restarts too). Not one of the
// fourteen: it is there only while the note is to be told.
inline constexpr const char* RESET_KEPT_AS_KEY = "reset_kept_as";
// The kept file's name as `cfg` records it: a plain file name of no more than 255 characters, or ""
// when there is none.
QString reset_kept_as(const Settings& cfg);

// Loads `path` (or, when that is no regular file, `legacy_path`) over the defaults. When neither
// exists, writes the defaults to `path`. The next save replaces the settings file, so one that is
// there but cannot be used is kept first, beside those kept before (in the first free one of
// kept_file_path; one kept before with the same bytes serves again): copied when it can be read
// (not UTF-8, not JSON, not an object, settings that save_config would refuse to write), moved
// there when it cannot (no right to read it, larger than any settings file, a folder) or when it is
// a link (the link itself is moved; what it points to is left alone, and a link that points nowhere
// is moved as well, so nothing is ever created at its end).
// `kept_as` gets the path of the kept file. When it can be neither copied nor moved,
// `keep_in_place` is set: nothing may write over it. A link to a usable settings file is read and
// later written through (dotfile managers keep the settings so).
// A look at the file, an open or a read that fails for a passing reason (kit::io::is_passing_failure:
// too many open files, no memory, an interrupted call, one that would wait, a disk error) tells
// nothing of the file: the defaults serve, nothing is kept aside or written, `keep_in_place` is set
// and `not_read` gets the reason in plain words ("too many open files"); it is emptied otherwise.
// Never throws.
Settings load_or_create_config(const QString& path, const QString& legacy_path, bool* keep_in_place = nullptr,
                               QString* kept_as = nullptr, QString* not_read = nullptr);

// Writes `cfg` to `path` atomically. Fails with the file operation's error text, or, writing nothing,
// when the settings would not be read again: over 1 MiB as written, counting each of the fourteen
// settings at the longest value the widget writes by itself ("settings too large (over 1 MiB)").
kit::Result<> save_config(const QString& path, const Settings& cfg);

}  // namespace vondrel
