#pragma once
// The settings file vondrel_config.json: its place under the suite's data folder, the fourteen keys
// with their defaults, loading over the defaults and the exact written form (two-space indent,
// CR LF, ASCII, no final line break). No widget code.

#include "conditions/settings_values.h"

#include <QString>

namespace vondrel {

// A fresh copy of the fourteen defaults, in their order.
Settings default_config();

// The user's Documents folder (or the home folder when there is none).
QString _documents_dir();

// <documents>/Quorvel/vondrel/vondrel_config.json; creates the folder (failures ignored).
QString _config_path();

// The written text of `cfg`.
QByteArray config_text(const Settings& cfg);

// Loads `path` (or, when that is no regular file, `legacy_path`) over the defaults. When neither
// exists, writes the defaults to `path`. A settings file that cannot be read as a JSON object is
// first kept beside itself as <path>.bad, since the next save replaces it. Never throws.
Settings load_or_create_config(const QString& path, const QString& legacy_path);

// Writes `cfg` to `path` atomically; failures are ignored. Returns whether it was written.
bool save_config(const QString& path, const Settings& cfg);

}  // namespace vondrel
