#pragma once
// Profile files: one JSON object of input texts plus the session notes, listed from and written to
// the profiles folder.

#include "records.h"

#include "io/result.h"
#include "json/json_text.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace pelcora {

// One listed profile: the name the drop-down shows and the file it came from.
struct ProfileEntry {
    QString name;
    QString file_name;
};

// Regular files (hidden ones included) whose extension is .json in any letter case, each shown as
// its file name without that extension, sorted by code point. Empty when the folder cannot be read.
std::vector<ProfileEntry> list_profiles(const QString& folder);

// The profile file's bytes: the inputs in their order, then "Notes".
QByteArray profile_bytes(const Record& inputs, const QString& notes);

// The profile file's bytes, or, when they would be more than a profile may hold to be loaded again
// (1 MiB), the reason it is not saved: the member that takes the most room is too long, for example
// "notes too long (the profile would take 1098686 bytes, over 1 MiB)".
kit::Result<QByteArray> profile_file_bytes(const Record& inputs, const QString& notes);

// A loaded profile's top-level object, or the reason it cannot be used: "NAME is not a profile file"
// when no plain file stands at `path` (a FIFO there is never waited for).
kit::Result<kit::json::Value> read_profile(const QString& path);

// A member's value as the text a field shows: strings unchanged, integers in decimal, reals in
// their shortest form keeping ".0", True/False, None for null, other values as compact JSON.
QString value_as_text(const kit::json::Value& value);

}  // namespace pelcora
