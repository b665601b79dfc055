/*
 * Lists, writes and reads the profile files of a folder. profile_file_bytes refuses a profile
 * larger than the same byte cap that read_profile reads with, so any profile it writes can be
 * loaded again. read_profile accepts only a top-level JSON object.
 */
#include "profiles.h"

#include "io/atomic_file.h"
#include "text/number_text.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace pelcora {

namespace {

const QString JSON_EXT = QStringLiteral(".json");

// Compares UCS-4 code points rather than UTF-16 units, so characters above U+FFFF sort after those
// from U+E000 to U+FFFF.
bool code_point_less(const QString& a, const QString& b) {
    const auto ua = a.toUcs4(), ub = b.toUcs4();
    return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
}

}  // namespace

std::vector<ProfileEntry> list_profiles(const QString& folder) {
    std::vector<ProfileEntry> out;
    QDir dir(folder);
    if (!dir.exists()) return out;
    // Hidden and System are included so that dot-files and system-flagged files are listed too.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& file_name : names) {
        // ".json" alone is a hidden file without extension, not a profile.
        if (file_name.size() <= JSON_EXT.size() || !file_name.endsWith(JSON_EXT, Qt::CaseInsensitive)) continue;
        // The entry is checked again on its path, and it is skipped unless it is a regular file at
        // that moment.
        if (!QFileInfo(dir.filePath(file_name)).isFile()) continue;
        out.push_back({file_name.left(file_name.size() - JSON_EXT.size()), file_name});
    }
    std::sort(out.begin(), out.end(), [](const ProfileEntry& a, const ProfileEntry& b) {
        // Equal names are ordered by file name: "x.JSON" comes before "x.json", since "J" sorts
        // before "j".
        if (a.name != b.name) return code_point_less(a.name, b.name);
        return code_point_less(a.file_name, b.file_name);
    });
    return out;
}

QByteArray profile_bytes(const Record& inputs, const QString& notes) {
    kit::json::Value obj = record_object(inputs);
    // Added after the record's members, so "Notes" is written last.
    obj[NOTES_KEY] = notes.toStdString();
    return QByteArray::fromStdString(kit::json::write(obj, 4));
}

kit::Result<QByteArray> profile_file_bytes(const Record& inputs, const QString& notes) {
    QByteArray bytes = profile_bytes(inputs, notes);
    if (bytes.size() <= kit::io::MAX_OWN_FILE_BYTES) return bytes;
    // Non-ASCII text takes six bytes a character as written: name what takes the most room.
    QString longest = QStringLiteral("notes");
    // Notes stay the answer unless an input's quoted text is strictly longer, so a tie names the
    // notes or the earlier input. Sizes are measured as quoted JSON text.
    size_t most = kit::json::quote(notes.toStdString()).size();
    for (const auto& [key, text] : inputs) {
        const size_t size = kit::json::quote(text.toStdString()).size();
        if (size > most) {
            most = size;
            longest = key;
        }
    }
    return kit::Error{QStringLiteral("%1 too long (the profile would take %2 bytes, over %3)")
                          .arg(longest)
                          .arg(bytes.size())
                          .arg(kit::text::size_text(kit::io::MAX_OWN_FILE_BYTES))};
}

kit::Result<kit::json::Value> read_profile(const QString& path) {
    auto bytes = kit::io::read_whole(path, kit::io::MAX_OWN_FILE_BYTES);
    // A FIFO, a folder or a device that took the listed file's place: never waited for, never read.
    if (!bytes && bytes.error_code() == kit::io::NOT_A_REGULAR_FILE) {
        const QString name = QFileInfo(path).fileName();
        const QString shown = name.endsWith(JSON_EXT, Qt::CaseInsensitive) ? name.chopped(JSON_EXT.size()) : name;
        return kit::Error{QStringLiteral("%1 is not a profile file").arg(shown), bytes.error_code()};
    }
    // Any other read failure is reported with the native path in front of the reason, and the
    // error code is kept.
    if (!bytes) return kit::Error{QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), bytes.error()), bytes.error_code()};
    auto parsed = kit::json::parse(*bytes);
    // A parse failure is passed back with its own reason.
    if (!parsed) return parsed;
    if (!parsed->is_object()) return kit::Error{QStringLiteral("the profile is not a JSON object")};
    return parsed;
}

QString value_as_text(const kit::json::Value& value) {
    return kit::json::value_text(value, kit::json::NullText::None, kit::json::NestedText::AsIs);
}

}  // namespace pelcora
