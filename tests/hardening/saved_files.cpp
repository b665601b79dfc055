#include "saved_files.h"

#include "conditions/autostart.h"
#include "conditions/settings_file.h"

#include "profiles.h"
#include "result_files.h"

#include "io/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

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

// The entry's command: a program whose path names the generation, with filler in it.
QString autostart_cmd_of(qint64 generation) {
    // The same length of filler as the inputs of the profile and the result file, whose files are
    // larger: a generation whose other files are small has a small entry too.
    return vondrel::exec_quote(QStringLiteral("/opt/") + marker(generation) + '/' + filler(generation, 1));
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

QByteArray autostart_bytes(qint64 generation) {
    return vondrel::autostart_entry_text(QStringLiteral("vondrel"), autostart_cmd_of(generation));
}

bool save_file(const QString& folder, std::size_t index, qint64 generation) {
    const QString path = QDir(folder).filePath(QString::fromLatin1(SAVED_FILES[index].relative_path));
    if (!QDir().mkpath(QFileInfo(path).path())) return false;
    // vondrel's settings go through its own save; pelcora writes the bytes it made atomically, a link
    // in the file's place replaced by the file.
    if (index == 0) return vondrel::save_config(path, settings_of(generation)).ok();
    if (index == 3) {
        // vondrel's own save of its entry, in <folder>/autostart: the folder stands in for the
        // user's configuration folder while it saves.
        const QByteArray config_home = qgetenv("XDG_CONFIG_HOME");
        const bool had = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(QFileInfo(folder).absoluteFilePath()));
        const bool saved = vondrel::set_autostart(true, QStringLiteral("vondrel"), autostart_cmd_of(generation)).ok();
        if (had) qputenv("XDG_CONFIG_HOME", config_home);
        else qunsetenv("XDG_CONFIG_HOME");
        return saved;
    }
    return kit::io::write_atomic_no_follow(path, SAVED_FILES[index].bytes(generation)).ok();
}

bool save_generation(const QString& folder, qint64 generation) {
    bool ok = true;
    for (std::size_t i = 0; i < SAVED_FILES.size(); ++i) ok = save_file(folder, i, generation) && ok;
    return ok;
}

QByteArray each_file(const char* outcome) {
    QByteArray out;
    for (std::size_t i = 0; i < SAVED_FILES.size(); ++i) out += QByteArray::number(qulonglong(i)) + ' ' + outcome + '\n';
    return out;
}

namespace {

// Every kind of name that saves once removed from the users' folders, as they had them.
const char* const USERS_NAMES[] = {
    "P1.json.Backup", "P1.json.AbC123", "Night.Backup", "M31.Draft1", "taxes.Report", "vacation.Photos",
    "unrelated.json.Copy22", "run.Final2", "thesis.Chapt1", "vondrel_config.json.OldOne", "mynotes.Draft1",
    "foo.Backup", "Night.json.cebJBd", "vesk_20261215.csv.x7Yq2Z", "vondrel.desktop.AbC123",
};

// A user other than the one running the test.
constexpr uid_t ANOTHER_USER = 12345;

QString users_content(const QString& name) { return name + QStringLiteral("\nthe user's own\n"); }

QStringList saved_folders(const QString& folder) {
    QStringList out;
    for (const SavedFile& file : SAVED_FILES) {
        const QString dir = QFileInfo(QDir(folder).filePath(QString::fromLatin1(file.relative_path))).path();
        if (!out.contains(dir)) out << dir;
    }
    return out;
}

}  // namespace

QStringList put_users_files(const QString& folder) {
    QStringList put;
    for (const QString& dir : saved_folders(folder)) {
        if (!QDir().mkpath(dir)) return {};
        for (const char* name : USERS_NAMES) put << QDir(dir).filePath(QString::fromLatin1(name));
    }
    // Of the suite's own form, for the saved file beside it, but another user's.
    for (const SavedFile& file : SAVED_FILES) {
        const QFileInfo saved(QDir(folder).filePath(QString::fromLatin1(file.relative_path)));
        put << saved.dir().filePath(kit::io::temporary_name(saved.fileName(), QStringLiteral("Th31rs")));
    }
    for (const QString& path : put) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(users_content(QFileInfo(path).fileName()).toUtf8()) < 0) return {};
    }
    for (qsizetype i = put.size() - qsizetype(SAVED_FILES.size()); i < put.size(); ++i) {
        if (::chown(QFile::encodeName(put[i]).constData(), ANOTHER_USER, ANOTHER_USER) != 0) {
            // Without the right to give a file away, it would be this user's: not put.
            QFile::remove(put[i]);
            put.removeAt(i--);
        }
    }
    return put;
}

QStringList users_files_changed(const QStringList& put) {
    QStringList changed;
    for (const QString& path : put) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || f.readAll() != users_content(QFileInfo(path).fileName()).toUtf8()) changed << path;
    }
    return changed;
}

QStringList temporaries_beside(const QString& folder) {
    QStringList out;
    for (const SavedFile& file : SAVED_FILES) {
        const QFileInfo saved(QDir(folder).filePath(QString::fromLatin1(file.relative_path)));
        const QString prefix = kit::io::temporary_name(saved.fileName(), QString());
        for (const QString& name : saved.dir().entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (!name.startsWith(prefix)) continue;
            struct stat st {};
            // Another user's file of that form is no save's.
            if (::lstat(QFile::encodeName(saved.dir().filePath(name)).constData(), &st) == 0 && st.st_uid == ::geteuid())
                out << saved.dir().filePath(name);
        }
    }
    return out;
}

std::optional<qint64> generation_of(const QByteArray& bytes) {
    static const QRegularExpression pattern(QStringLiteral("generation=(\\d+);"));
    const QRegularExpressionMatch m = pattern.match(QString::fromUtf8(bytes.left(4096)));
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toLongLong();
}

}  // namespace hardening
