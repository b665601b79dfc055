#include "saved_files.h"

#include "conditions/settings_file.h"

#include "profiles.h"
#include "result_files.h"

#include "io/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace hardening {

namespace {

QString marker(qint64 generation) { return QStringLiteral("generation=%1;").arg(generation); }

// Filler of a length between a few bytes and about 40 kB that differs from one generation to the
// next, with characters the writers escape.
QString filler(qint64 generation, int salt) {
    static const QString pieces[] = {QStringLiteral("M31 "), QStringLiteral("\u00e9t\u00e9 "), QStringLiteral("\"q\" "),
                                     QStringLiteral("a,b;c\t"), QStringLiteral("\U0001F30C\n"), QStringLiteral("\\ ")};
    const qint64 length = (generation * 7919 + salt * 104729) % 8000;
    QString out;
    out.reserve(int(length) * 2);
    for (qint64 i = 0; i < length; ++i) out += pieces[(i + generation + salt) % 6];
    return out;
}

pelcora::Record inputs_of(qint64 generation) {
    return {{QStringLiteral("Focal Length (mm)"), marker(generation)},
            {QStringLiteral("F-Stop"), QString::number(2 + generation % 9)},
            {QStringLiteral("Camera Type"), QStringLiteral("Monochrome")},
            {QStringLiteral("Filter Type"), filler(generation, 1)}};
}

vondrel::Settings settings_of(qint64 generation) {
    vondrel::Settings cfg = vondrel::default_config();
    cfg["latitude"] = marker(generation).toStdString();
    cfg["last_loc_source"] = filler(generation, 2).toStdString();
    cfg["last_loc_time"] = generation;
    return cfg;
}

}  // namespace

QByteArray settings_bytes(qint64 generation) { return vondrel::config_text(settings_of(generation)); }

QByteArray profile_file_bytes(qint64 generation) {
    return pelcora::profile_bytes(inputs_of(generation), filler(generation, 3));
}

QByteArray result_bytes(qint64 generation) {
    const pelcora::Record results{{QStringLiteral("Recommended Sub"), marker(generation)},
                                  {QStringLiteral("Notes"), filler(generation, 4)}};
    return pelcora::result_file_bytes(QStringLiteral(".csv"), results, inputs_of(generation));
}

bool save_file(const QString& folder, std::size_t index, qint64 generation) {
    const QString path = QDir(folder).filePath(QString::fromLatin1(SAVED_FILES[index].relative_path));
    if (!QDir().mkpath(QFileInfo(path).path())) return false;
    // vondrel's settings go through its own save; pelcora writes the bytes it made atomically, a link
    // in the file's place replaced by the file.
    if (index == 0) return vondrel::save_config(path, settings_of(generation)).ok();
    return kit::io::write_atomic_no_follow(path, SAVED_FILES[index].bytes(generation)).ok();
}

bool save_generation(const QString& folder, qint64 generation) {
    bool ok = true;
    for (std::size_t i = 0; i < SAVED_FILES.size(); ++i) ok = save_file(folder, i, generation) && ok;
    return ok;
}

std::optional<qint64> generation_of(const QByteArray& bytes) {
    static const QRegularExpression pattern(QStringLiteral("generation=(\\d+);"));
    const QRegularExpressionMatch m = pattern.match(QString::fromUtf8(bytes.left(4096)));
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toLongLong();
}

}  // namespace hardening
