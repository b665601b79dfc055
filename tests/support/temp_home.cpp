/*
 * Points HOME and the XDG config, data and cache folders at a fresh temporary folder for one
 * TempHome's life, and puts each back on destruction. set() records a variable's value the first
 * time the fixture changes it, so the destructor restores the value from before the fixture, or
 * unsets the variable if it was unset. The password-database helpers read the account's home
 * directly and ignore HOME.
 */
#include "temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

namespace testsupport {

void TempHome::set(const char* name, const QByteArray& value) {
    // Only the first change of a name is recorded: after the constructor sets HOME to the
    // temporary folder, drop_home saves nothing new, so the original HOME comes back.
    if (!saved_.count(name)) {
        saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    }
    qputenv(name, value);
}

TempHome::TempHome(bool with_documents) {
    // With no temporary folder nothing is changed and the destructor has nothing to restore.
    if (!dir_.isValid()) return;
    const QString h = dir_.path();
    QDir(h).mkpath(QStringLiteral(".config"));
    QDir(h).mkpath(QStringLiteral(".local/share"));
    QDir(h).mkpath(QStringLiteral(".cache"));
    set("HOME", QFile::encodeName(h));
    set("XDG_CONFIG_HOME", QFile::encodeName(h + "/.config"));
    set("XDG_DATA_HOME", QFile::encodeName(h + "/.local/share"));
    set("XDG_CACHE_HOME", QFile::encodeName(h + "/.cache"));
    if (with_documents) {
        QDir(h).mkpath(QStringLiteral("Documents"));
        QFile dirs(h + "/.config/user-dirs.dirs");
        // $HOME is written literally, for the reader of the file to expand.
        if (dirs.open(QIODevice::WriteOnly)) dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    }
}

void TempHome::drop_home(bool empty_instead_of_unset) {
    set("HOME", QByteArray());
    // set() comes first so that HOME's old value is recorded before it is unset.
    if (!empty_instead_of_unset) qunsetenv("HOME");
}

QString password_database_home() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? QFile::decodeName(entry->pw_dir) : QString();
}

QString password_database_documents() {
    const QString home = password_database_home();
    const QString docs = home + QStringLiteral("/Documents");
    return QFileInfo(docs).isDir() ? docs : home;
}

TempHome::~TempHome() {
    for (auto& [name, value] : saved_) {
        if (value) qputenv(name.constData(), *value);
        else qunsetenv(name.constData());
    }
}

}  // namespace testsupport
