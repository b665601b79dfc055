/*
 * Derives the planner's folders from the Documents folder and writes paths with the home folder
 * shortened to "~". The profiles and results getters create their folder on every call through
 * made_folder. When that fails, they return a message instead of a path.
 */
#include "data_folders.h"

#include "constants.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>

namespace pelcora {

namespace {

kit::Result<QString> made_folder(const QString& path) {
    QFileInfo info(path);
    if (info.isDir()) return path;
    // The check after mkpath uses a fresh QFileInfo, because info still holds what it saw before
    // the folder was made.
    if (QDir().mkpath(path) && QFileInfo(path).isDir()) return path;
    return kit::Error{info.exists() ? QStringLiteral("not a folder: %1").arg(QDir::toNativeSeparators(path))
                                    : QStringLiteral("cannot create folder %1").arg(QDir::toNativeSeparators(path))};
}

}  // namespace

QString _documents_dir() {
    return kit::platform::documents_folder(kit::platform::DocumentsFallback::HomeDocumentsEntry);
}

QString _data_dir() { return QDir(_documents_dir()).filePath(QString::fromUtf8(DATA_DIRNAME)); }

kit::Result<QString> _profiles_dir() { return made_folder(QDir(_data_dir()).filePath("profiles")); }

kit::Result<QString> _results_dir() { return made_folder(QDir(_data_dir()).filePath("results")); }

QString shown_folder(const QString& path) {
    const QString home = QDir::cleanPath(kit::platform::home_folder());
    const QString clean = QDir::cleanPath(path);
    // A home that is empty or the root is never used to shorten a path.
    if (home.isEmpty() || home == QStringLiteral("/")) return clean;
    if (clean == home) return QStringLiteral("~");
    // The separator in the prefix keeps /home/u2 from matching the home /home/u, while /home/u/x
    // shows as ~/x.
    if (clean.startsWith(home + QLatin1Char('/'))) return QStringLiteral("~") + clean.mid(home.size());
    return clean;
}

}  // namespace pelcora
