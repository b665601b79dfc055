// Every drop-down list of the programs, opened as a click opens it: only whole entries, within the
// screen and no wider than its window, all its entries with no scroll arrow when they fit, its
// current entry and then the one under the pointer marked in the selection colour.
// Under the offscreen platform; the window-manager stage opens them again on a real X screen at
// every scale.

#include "brenholt/program_info.h"
#include "istrane/program.h"
#include "pelcora/main_window.h"
#include "pelcora/program.h"

#include "support/drop_down_check.h"
#include "support/pixel_check.h"
#include "support/temp_home.h"
#include "widgets/program.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(kit::ProgramInfo)

class TestDropDownLists : public QObject {
    Q_OBJECT
private slots:
    void init() { home = std::make_unique<testsupport::TempHome>(); }
    void cleanup() { home.reset(); }
    void every_list_shows_its_entries_data();
    void every_list_shows_its_entries();

private:
    std::unique_ptr<testsupport::TempHome> home;
};

void TestDropDownLists::every_list_shows_its_entries_data() {
    QTest::addColumn<kit::ProgramInfo>("info");
    QTest::addColumn<int>("lists");
    QTest::newRow("brenholt") << brenholt::program_info() << 1;
    // Camera type, Bortle class, binning, filter, seeing, the saved profiles and the result format.
    QTest::newRow("pelcora") << pelcora::program_info() << 7;
    QTest::newRow("istrane") << istrane::program_info() << 0;
}

void TestDropDownLists::every_list_shows_its_entries() {
    QFETCH(kit::ProgramInfo, info);
    QFETCH(int, lists);
    kit::set_program(info);
    testsupport::install_night_look(info.stylesheet);
    std::unique_ptr<QWidget> w(info.make_window());
    if (auto* planner = qobject_cast<pelcora::MainWindow*>(w.get()))
        // So the profile list has entries, one of them far wider than the window.
        for (const QString& name : {QStringLiteral("M31 wide"), QStringLiteral("M42 core"), QString(200, u'N')}) {
            planner->findChild<QLineEdit*>("profile_name")->setText(name);
            planner->save_profile();
        }
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    const QList<QComboBox*> combos = w->findChildren<QComboBox*>();
    QCOMPARE(combos.size(), lists);
    for (QComboBox* combo : combos)
        QVERIFY_DROP_DOWN(combo, combo->currentText() + QStringLiteral(" list"), testsupport::GrabFrom::Widget);
}

QTEST_MAIN(TestDropDownLists)
#include "test_drop_down_lists.moc"
