// Where the Documents folder is: the one the desktop names while it exists, else what each
// program's fallback says.

#include "platform/paths.h"

#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

using kit::platform::documents_folder;
using kit::platform::DocumentsFallback;

class TestPaths : public QObject {
    Q_OBJECT
private slots:
    void documents_folder_and_its_fallbacks_data();
    void documents_folder_and_its_fallbacks();
};

void TestPaths::documents_folder_and_its_fallbacks_data() {
    // The folder user-dirs.dirs names ("" for no such file) and whether it is there; what stands at
    // ~/Documents ("", folder, file, link to nowhere); the folder each fallback gives, below the home.
    QTest::addColumn<QString>("named");
    QTest::addColumn<bool>("named_there");
    QTest::addColumn<QString>("documents_entry");
    QTest::addColumn<QString>("with_home");
    QTest::addColumn<QString>("with_entry");
    QTest::newRow("the named folder") << "Papers" << true << "folder" << "Papers" << "Papers";
    QTest::newRow("nothing") << "" << false << "" << "" << "";
    QTest::newRow("~/Documents by default") << "" << false << "folder" << "Documents" << "Documents";
    // A drive not mounted: only the entry fallback keeps to the Documents folder.
    QTest::newRow("a link to a folder not there") << "" << false << "link" << "" << "Documents";
    QTest::newRow("a file") << "" << false << "file" << "" << "Documents";
    // The home fallback does not look for ~/Documents when the named folder is gone.
    QTest::newRow("the named folder gone") << "Papers" << false << "folder" << "" << "Documents";
}

void TestPaths::documents_folder_and_its_fallbacks() {
    QFETCH(QString, named);
    QFETCH(bool, named_there);
    QFETCH(QString, documents_entry);
    QFETCH(QString, with_home);
    QFETCH(QString, with_entry);
    testsupport::TempHome home(false);
    QVERIFY(home.isValid());
    const QDir h(home.home());
    if (!named.isEmpty()) {
        QFile dirs(home.path(".config/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/" + named.toUtf8() + "\"\n");
        if (named_there) QVERIFY(h.mkdir(named));
    }
    if (documents_entry == "folder") QVERIFY(h.mkdir("Documents"));
    if (documents_entry == "file") QVERIFY(QFile(home.path("Documents")).open(QIODevice::WriteOnly));
    if (documents_entry == "link") QVERIFY(QFile::link(home.path("drive/Documents"), home.path("Documents")));

    const QString base = QFileInfo(home.home()).absoluteFilePath();
    auto below_home = [&](const QString& relative) { return relative.isEmpty() ? base : base + '/' + relative; };
    QCOMPARE(documents_folder(DocumentsFallback::Home), below_home(with_home));
    QCOMPARE(documents_folder(DocumentsFallback::HomeDocumentsEntry), below_home(with_entry));
}

QTEST_GUILESS_MAIN(TestPaths)
#include "test_paths.moc"
