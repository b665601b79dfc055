#include "data_folders.h"

#include "constants.h"
#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QStringView>

namespace pelcora {

namespace {

QString made_folder(const QString& path, QString* error) {
    QFileInfo info(path);
    if (info.isDir()) return path;
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir()) {
        if (error) {
            *error = info.exists() ? QStringLiteral("not a folder: %1").arg(QDir::toNativeSeparators(path))
                                   : QStringLiteral("cannot create folder %1").arg(QDir::toNativeSeparators(path));
        }
    }
    return path;
}

bool kept(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return c == U'-' || c == U'_' || c == U'.' || c == U'(' || c == U')' || c == U' ';
    }
}

}  // namespace

QString _documents_dir() {
    if (auto docs = kit::platform::documents_folder()) return *docs;
    const QString home = kit::platform::home_folder();
    const QString candidate = QDir(home).filePath(QStringLiteral("Documents"));
    if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink()) return candidate;
    return home;
}

QString _data_dir() { return QDir(_documents_dir()).filePath(QString::fromUtf8(DATA_DIRNAME)); }

QString _profiles_dir(QString* error) { return made_folder(QDir(_data_dir()).filePath("profiles"), error); }

QString _results_dir(QString* error) { return made_folder(QDir(_data_dir()).filePath("results"), error); }

QString shown_folder(const QString& path) {
    const QString home = QDir::cleanPath(kit::platform::home_folder());
    const QString clean = QDir::cleanPath(path);
    if (home.isEmpty() || home == QStringLiteral("/")) return clean;
    if (clean == home) return QStringLiteral("~");
    if (clean.startsWith(home + QLatin1Char('/'))) return QStringLiteral("~") + clean.mid(home.size());
    return clean;
}

QString _safe_name(const QString& name) {
    QString out;
    for (char32_t c : name.toUcs4()) {
        if (kept(c)) out += QString::fromUcs4(&c, 1);
    }
    qsizetype start = 0, end = out.size();
    while (start < end && out[start] == u' ') ++start;
    while (end > start && out[end - 1] == u' ') --end;
    out = out.mid(start, end - start);
    return out.isEmpty() ? QStringLiteral("profile") : out;
}

}  // namespace pelcora
