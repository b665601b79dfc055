// The text fields and drop-down lists of the programs as the X server shows them, at the scale the
// run is given (QT_SCALE_FACTOR; fields_check.sh runs it at 1, 1.25, 1.5, 1.75 and 2). Every text
// field, read from the screen again and again over a whole blink period while it has the focus,
// while text is typed into it (right-to-left text too) and while its text is selected, shows no
// pixel that is not black or red. Every drop-down list opens with all its entries whole and marks
// its current entry and the one under the pointer, over its window. The calculator and the planner
// lie whole on the screen as the window manager places them: the calculator shows every control
// without scrolling where the screen offers 1024 by 576 px or more, and neither scrolls sideways
// where it is 720 px wide or more. Run by wm_check.sh under Xvfb with openbox.

#include "brenholt/program_info.h"
#include "istrane/main_window.h"
#include "istrane/program.h"
#include "pelcora/main_window.h"
#include "pelcora/program.h"
#include "pelcora/text_edit.h"
#include "program_windows.h"

#include "platform/window_frames.h"
#include "support/drop_down_check.h"
#include "support/fit_check.h"
#include "support/pixel_check.h"
#include "support/temp_home.h"
#include "support/vondrel/window_probe.h"
#include "widgets/line_edit.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScreen>
#include <QAbstractButton>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextEdit>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Qt blinks its own caret on this flash time, the kit's red caret on half of it; a short one keeps
// the run short while every check still sees both phases of both.
constexpr int FLASH_MS = 500;
constexpr int SAMPLE_MS = 40;

struct FieldCase {
    std::function<std::unique_ptr<QWidget>()> make;  // the window
    std::function<QWidget*(QWidget*)> field;         // the field in it
};

bool read_only(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) return line->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(field)) return text->isReadOnly();
    return true;
}

// Brings a field inside a scrolling body into view.
void scroll_into_view(QWidget* field) {
    for (QWidget* p = field->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(field, 8, 8);
}

// The part of the field the screen shows (a tall field of a window taller than the screen may
// reach past its bottom), with the pixels just around it.
QRect shown_part(QWidget* field) {
    const QRect r = QRect(field->mapToGlobal(QPoint(0, 0)), field->size()).adjusted(-2, -2, 2, 2);
    return r & field->screen()->geometry();
}

QString rect_text(const QRect& r) {
    return QStringLiteral("(%1, %2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Where the field's text cursor is, on the screen.
QRect caret_on_screen(QWidget* field) {
    const QRect r = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    return QRect(field->mapToGlobal(r.topLeft()), r.size());
}

// The field's area of the screen as the X server shows it now.
QString screen_error(QWidget* field, const QString& what) {
    const QRect r = shown_part(field);
    return testsupport::night_vision_error(
        field->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage(), what);
}

// Reads the screen every few milliseconds for `ms`; the first fault seen, or an empty string.
QString watch(QWidget* field, int ms, const QString& what) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QTest::qWait(SAMPLE_MS);
        const QString e = screen_error(field, what);
        if (!e.isEmpty()) return e;
    }
    return QString();
}

void insert_text(QWidget* field, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) line->insert(text);
    if (auto* edit = qobject_cast<QTextEdit*>(field)) edit->insertPlainText(text);
}

void select_all(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) line->selectAll();
    if (auto* edit = qobject_cast<QTextEdit*>(field)) edit->selectAll();
}

#define WATCHED(call)                                  \
    do {                                               \
        const QString watched_ = (call);               \
        QVERIFY2(watched_.isEmpty(), qPrintable(watched_)); \
    } while (false)

}  // namespace

Q_DECLARE_METATYPE(FieldCase)
Q_DECLARE_METATYPE(kit::ProgramInfo)

class TestFieldsOnScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void text_fields_show_only_red_data();
    void text_fields_show_only_red();
    void drop_down_lists_show_every_entry_data();
    void drop_down_lists_show_every_entry();
    void windows_fit_the_screen_data();
    void windows_fit_the_screen();

private:
    std::unique_ptr<testsupport::TempHome> home;
};

void TestFieldsOnScreen::initTestCase() {
    QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"), "run under X11: QT_QPA_PLATFORM=xcb");
    // As every launcher does: Qt's idea of where its windows are agrees with the X server's.
    kit::platform::follow_window_frames();
    QApplication::setCursorFlashTime(FLASH_MS);
}

void TestFieldsOnScreen::init() { home = std::make_unique<testsupport::TempHome>(); }

void TestFieldsOnScreen::cleanup() { home.reset(); }

void TestFieldsOnScreen::text_fields_show_only_red_data() {
    QTest::addColumn<FieldCase>("target");
    auto pelcora = [] { return wmtest::kit_window(pelcora::program_info()); };
    auto notes = [](const char* name) {
        return [name](QWidget* w) -> QWidget* { return w->findChild<pelcora::NVTextEdit*>(QLatin1String(name)); };
    };
    QTest::newRow("brenholt focal length")
        << FieldCase{[] { return wmtest::kit_window(brenholt::program_info()); },
                     [](QWidget* w) -> QWidget* { return w->findChild<kit::NVLineEdit*>(); }};
    QTest::newRow("istrane entry") << FieldCase{[] { return wmtest::kit_window(istrane::program_info()); },
                                                [](QWidget* w) -> QWidget* { return w->findChild<QLineEdit*>("entry"); }};
    QTest::newRow("pelcora focal length")
        << FieldCase{pelcora, [](QWidget* w) -> QWidget* {
                         return static_cast<pelcora::MainWindow*>(w)->input(QStringLiteral("Focal Length (mm)"));
                     }};
    QTest::newRow("pelcora profile name")
        << FieldCase{pelcora, [](QWidget* w) -> QWidget* { return w->findChild<QLineEdit*>("profile_name"); }};
    QTest::newRow("pelcora session notes") << FieldCase{pelcora, notes("user_notes")};
    QTest::newRow("pelcora calculation notes")
        << FieldCase{[pelcora] {
                         auto w = pelcora();
                         static_cast<pelcora::MainWindow*>(w.get())->calculate();  // the notes of a run
                         return w;
                     },
                     notes("calc_notes")};
    QTest::newRow("vondrel latitude")
        << FieldCase{wmtest::vondrel_settings,
                     [](QWidget* w) -> QWidget* { return vondreltest::control<kit::NVLineEdit>(*w, "lat"); }};
    QTest::newRow("vondrel refresh minutes")
        << FieldCase{wmtest::vondrel_settings, [](QWidget* w) -> QWidget* {
                         auto* spin = w->findChild<QSpinBox*>();
                         return spin ? spin->findChild<QLineEdit*>() : nullptr;
                     }};
}

void TestFieldsOnScreen::text_fields_show_only_red() {
    QFETCH(FieldCase, target);
    const QString what = QString::fromLatin1(QTest::currentDataTag()) +
                         QStringLiteral(" at scale %1").arg(qApp->devicePixelRatio());
    std::unique_ptr<QWidget> window = target.make();
    wmtest::show_active(window.get());
    if (QTest::currentTestFailed()) return;
    QWidget* field = target.field(window.get());
    QVERIFY2(field, "no such field");
    scroll_into_view(field);
    field->setFocus(Qt::TabFocusReason);
    QVERIFY(QTest::qWaitFor([&] { return field->hasFocus(); }));
    // The window manager may still be placing the window.
    QVERIFY2(QTest::qWaitFor([&] { return shown_part(field).contains(caret_on_screen(field).center()); }),
             qPrintable(what + QStringLiteral(": the caret at %1 lies outside the field's part of the screen, %2")
                                   .arg(rect_text(caret_on_screen(field)), rect_text(shown_part(field)))));
    // Tab selects a field's text: the caret blinks beside the selection.
    WATCHED(watch(field, FLASH_MS + 100, what + QStringLiteral(", focused")));

    if (!read_only(field)) {
        QTest::keyClick(field, Qt::Key_End);
        for (const QChar c : QStringLiteral("12.5 x")) {
            QTest::keyClick(field, c.toLatin1());
            WATCHED(watch(field, SAMPLE_MS, what + QStringLiteral(", typing")));
        }
        // Right-to-left text, as a paste brings it: Qt marks the caret's direction beside it.
        insert_text(field, QStringLiteral(" \u05d0\u05d1\u05d2 \u202e12"));
        WATCHED(watch(field, FLASH_MS + 100, what + QStringLiteral(", beside right-to-left text")));
        QTest::keyClick(field, Qt::Key_Home, Qt::ShiftModifier);
        WATCHED(watch(field, FLASH_MS + 100, what + QStringLiteral(", with part of its text selected")));
    } else {
        select_all(field);
        WATCHED(watch(field, FLASH_MS + 100, what + QStringLiteral(", with all its text selected")));
    }
}

void TestFieldsOnScreen::drop_down_lists_show_every_entry_data() {
    QTest::addColumn<kit::ProgramInfo>("info");
    QTest::newRow("brenholt") << brenholt::program_info();
    QTest::newRow("pelcora") << pelcora::program_info();
}

void TestFieldsOnScreen::drop_down_lists_show_every_entry() {
    QFETCH(kit::ProgramInfo, info);
    std::unique_ptr<QWidget> window = wmtest::kit_window(info);
    if (auto* planner = qobject_cast<pelcora::MainWindow*>(window.get()))
        // So the profile list has entries, one of them far wider than the window.
        for (const QString& name : {QStringLiteral("M31 wide"), QStringLiteral("M42 core"), QString(200, u'N')}) {
            planner->findChild<QLineEdit*>("profile_name")->setText(name);
            planner->save_profile();
        }
    wmtest::show_active(window.get());
    if (QTest::currentTestFailed()) return;
    const QList<QComboBox*> combos = window->findChildren<QComboBox*>();
    QVERIFY(!combos.isEmpty());
    for (QComboBox* combo : combos) {
        scroll_into_view(combo);
        QVERIFY_DROP_DOWN(combo,
                          QStringLiteral("%1 list at scale %2").arg(combo->currentText()).arg(qApp->devicePixelRatio()),
                          testsupport::GrabFrom::Screen);
    }
}

void TestFieldsOnScreen::windows_fit_the_screen_data() {
    QTest::addColumn<kit::ProgramInfo>("info");
    QTest::newRow("istrane") << istrane::program_info();
    QTest::newRow("pelcora") << pelcora::program_info();
}

void TestFieldsOnScreen::windows_fit_the_screen() {
    QFETCH(kit::ProgramInfo, info);
    std::unique_ptr<QWidget> window = wmtest::kit_window(info);
    wmtest::show_active(window.get());
    if (QTest::currentTestFailed()) return;
    const QRect avail = window->screen()->availableGeometry();
    const QString at = QStringLiteral("on a screen of %1x%2 at scale %3").arg(avail.width()).arg(avail.height())
                           .arg(qApp->devicePixelRatio());
    // Frameless: what the window shows is its geometry.
    QTRY_VERIFY2(avail.contains(window->geometry()),
                 qPrintable(QStringLiteral("the window stands at %1 (frame %2) %3")
                                .arg(rect_text(window->geometry()), rect_text(window->frameGeometry()), at)));
    auto* scroll = window->findChild<QScrollArea*>(QStringLiteral("bodyScroll"));
    if (qobject_cast<istrane::MainWindow*>(window.get()) && avail.width() >= 1024 && avail.height() >= 576)
        QVERIFY2(!scroll, qPrintable("the calculator's body scrolls " + at));
    if (scroll && avail.width() >= 720)
        QVERIFY2(!scroll->horizontalScrollBar()->isVisible() && scroll->widget()->width() <= scroll->viewport()->width(),
                 qPrintable("the body scrolls sideways " + at));
    for (QWidget* c : window->findChildren<QWidget*>()) {
        if (!c->isVisibleTo(window.get()) || c->inherits("QScrollBar")) continue;
        if (!qobject_cast<QAbstractButton*>(c) && !qobject_cast<QLineEdit*>(c) && !qobject_cast<QComboBox*>(c) &&
            !qobject_cast<QTextEdit*>(c) && !qobject_cast<QListWidget*>(c) && c->objectName() != QLatin1String("status"))
            continue;
        const QString what = QStringLiteral("%1 %2 %3").arg(QLatin1String(c->metaObject()->className()), c->objectName(), at);
        // In a body that scrolls a list may be taller than the view: it scrolls with the body, and
        // its lines within it.
        if (scroll && qobject_cast<QListWidget*>(c)) continue;
        if (scroll) QVERIFY_REACHABLE(c, what);
        else QCOMPARE(testsupport::view_error(c, what), QString());
    }
}

QTEST_MAIN(TestFieldsOnScreen)
#include "test_fields_on_screen.moc"
