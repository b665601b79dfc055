// Saves into folders where no new file can be made (their write permission taken away) while the
// files in them could still be written over: vondrel's settings file, a pelcora profile, a pelcora
// result file and vondrel's autostart entry, each saved through the program's own saving code,
// through unnamed temporary files and through named ones, fail and leave the old file exactly as it
// was. A save never falls back to writing over the file in place, which a crash or a full disk
// halfway through would leave cut short.

#include "saved_files.h"

#include "io/atomic_file.h"
#include "support/file_limits.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtTest>

namespace {

QString file_path(const QString& folder, std::size_t index) {
    return QDir(folder).filePath(QString::fromLatin1(hardening::SAVED_FILES[index].relative_path));
}

QStringList folders_of(const QString& folder) {
    QStringList out;
    for (std::size_t i = 0; i < hardening::SAVED_FILES.size(); ++i) {
        const QString dir = QFileInfo(file_path(folder, i)).path();
        if (!out.contains(dir)) out << dir;
    }
    return out;
}

bool set_writable(const QStringList& folders, bool writable) {
    const QFile::Permissions read_and_enter = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    bool ok = true;
    for (const QString& dir : folders)
        ok = QFile::setPermissions(dir, writable ? read_and_enter | QFile::WriteOwner : read_and_enter) && ok;
    return ok;
}

// Whether a new file can be made in `dir` (the probe is removed again).
bool can_make_a_file_in(const QString& dir) {
    QFile probe(QDir(dir).filePath(QStringLiteral("probe")));
    if (!probe.open(QIODevice::WriteOnly)) return false;
    probe.close();
    probe.remove();
    return true;
}

}  // namespace

class TestLockedFolder : public QObject {
    Q_OBJECT
private slots:
    void saves_fail_and_keep_the_old_files();
};

void TestLockedFolder::saves_fail_and_keep_the_old_files() {
    testsupport::TempHome home;
    const QString folder = home.path(QStringLiteral("saves"));
    QVERIFY(hardening::save_generation(folder, 1));
    const QStringList folders = folders_of(folder);
    QVERIFY(set_writable(folders, false));
    {
        testsupport::PermissionBitsHold held;
        QVERIFY(held.isActive());
        const auto unnamed_again = qScopeGuard([] { kit::io::allow_unnamed_temporaries(true); });
        for (std::size_t n = 0; n < 2 * hardening::SAVED_FILES.size(); ++n) {
            const std::size_t i = n % hardening::SAVED_FILES.size();
            kit::io::allow_unnamed_temporaries(n < hardening::SAVED_FILES.size());
            const QString path = file_path(folder, i);
            const QString dir = QFileInfo(path).path();
            // The premise: the folder takes no new file, while the file itself could be written over.
            QVERIFY(!can_make_a_file_in(dir));
            QFile in_place(path);
            QVERIFY2(in_place.open(QIODevice::ReadWrite), qPrintable(in_place.errorString()));
            in_place.close();

            QVERIFY2(!hardening::save_file(folder, i, 2), hardening::SAVED_FILES[i].relative_path);
            QCOMPARE(kit::io::read_whole(path).value_or(QByteArray()), hardening::SAVED_FILES[i].bytes(1));
            const kit::Result<> direct = kit::io::write_atomic(path, "{}");
            QVERIFY(!direct);
            QVERIFY2(direct.error().contains(QStringLiteral("denied")), qPrintable(direct.error()));
            QCOMPARE(kit::io::read_whole(path).value_or(QByteArray()), hardening::SAVED_FILES[i].bytes(1));
            QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System),
                     QStringList{QFileInfo(path).fileName()});
        }
    }
    // With the right to write back, the same saves go through.
    QVERIFY(set_writable(folders, true));
    QVERIFY(hardening::save_generation(folder, 2));
    for (std::size_t i = 0; i < hardening::SAVED_FILES.size(); ++i)
        QCOMPARE(kit::io::read_whole(file_path(folder, i)).value_or(QByteArray()), hardening::SAVED_FILES[i].bytes(2));
}

QTEST_GUILESS_MAIN(TestLockedFolder)
#include "test_locked_folder.moc"
