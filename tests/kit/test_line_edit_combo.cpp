// The red-caret line edit and the wheel-safe combo box, in each program variant.

#include "kit_test_program.h"
#include "support/pixel_check.h"
#include "widgets/colours.h"
#include "widgets/palette.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Exposes the cursor rectangle the caret is derived from.
class ProbeEdit : public kit::NVLineEdit {
public:
    using kit::NVLineEdit::NVLineEdit;
    QRect cursor_rect() const { return cursorRect(); }
};

// Matches only a cursor set on the widget itself, since a cursor inherited from a parent leaves
// WA_SetCursor clear. Cursors are compared by their pixmap's cache key, so only the same shared
// cursor object passes, not a look-alike.
bool same_cursor(const QWidget* w, const QCursor& c) {
    return w->testAttribute(Qt::WA_SetCursor) && w->cursor().pixmap().cacheKey() == c.pixmap().cacheKey();
}

// Renders the widget off-screen and samples the middle of the caret rectangle. The caret is 2
// pixels wide, so its centre pixel lies inside the drawn bar. A pixel of exactly C_RED counts as a
// painted caret.
bool caret_painted(kit::NVLineEdit* edit) {
    const QImage img = edit->grab().toImage();
    const QPoint centre = edit->caret_rect().center();
    return QColor(img.pixel(centre)) == QColor(kit::C_RED);
}

// A window holding the widget under test, shown and active so focus is real.
struct Host {
    // Widgets added to the layout are reparented to this window, so they are deleted with it at
    // the end of each test.
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    // Returns false if the window never becomes active, and callers wrap this in QVERIFY. Without
    // an active window, setFocus would not give real focus, and the blink timer and caret checks
    // would mean nothing.
    bool show() {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
};

}  // namespace

// Several slots switch the line edit or combo variant through kit::set_program. init puts the
// default program back before each slot, so one test's variant does not leak into the next.
class TestLineEditCombo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void blink_interval_data();
    void blink_interval();
    void interval_fixed_at_construction();
    void caret_geometry();
    void caret_painted_only_when_editable_and_focused_data();
    void caret_painted_only_when_editable_and_focused();
    void typing_shows_caret_without_restarting_blink();
    void enter_sets_red_ibeam();
    void mouse_press_resets_ibeam_in_planner_variant();
    void context_menu_red_and_deleted();
    void plain_variant_keeps_qt_menu();
    void wheel_data();
    void wheel();
    void combo_focus_and_cursor();
    void open_list_is_red();
};

// Runs once before all slots, so every widget and pixel check below sees the same night look.
void TestLineEditCombo::initTestCase() { testsupport::install_night_look(); }

// Runs before every test function, including each data row.
void TestLineEditCombo::init() { kit::set_program(kittest::test_program()); }

// The rows expect the flash time halved with floor division. A half of zero gives 500, and any
// other half is raised to at least 200. For example, 401 halves to 200, 2 halves to 1 and becomes
// 200, 1 halves to 0 and becomes 500, and -1 floors to -1 and becomes 200.
void TestLineEditCombo::blink_interval_data() {
    QTest::addColumn<int>("flash");
    QTest::addColumn<int>("interval");
    QTest::newRow("1000") << 1000 << 500;
    QTest::newRow("530") << 530 << 265;
    QTest::newRow("402") << 402 << 201;
    QTest::newRow("401") << 401 << 200;
    QTest::newRow("2") << 2 << 200;
    QTest::newRow("1") << 1 << 500;
    QTest::newRow("0") << 0 << 500;
    QTest::newRow("-1 floors to -1") << -1 << 200;
    QTest::newRow("-3") << -3 << 200;
}

void TestLineEditCombo::blink_interval() {
    QFETCH(int, flash);
    QFETCH(int, interval);
    QCOMPARE(kit::NVLineEdit::blink_interval(flash), interval);
}

// The interval is read from the flash time when the edit is built. A later change leaves earlier
// edits alone, as the 500 kept by the first edit shows.
void TestLineEditCombo::interval_fixed_at_construction() {
    const int saved = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(1000);
    // Some platforms ignore setCursorFlashTime, and then the expected intervals cannot be
    // produced.
    if (QApplication::cursorFlashTime() != 1000) QSKIP("this platform fixes the cursor flash time");
    kit::NVLineEdit first;
    QCOMPARE(first.blink_timer()->interval(), 500);
    QApplication::setCursorFlashTime(530);
    kit::NVLineEdit second;
    QCOMPARE(first.blink_timer()->interval(), 500);
    QCOMPARE(second.blink_timer()->interval(), 265);
    // An edit without focus has a stopped timer but starts in the visible phase.
    QVERIFY(!first.blink_timer()->isActive());
    QVERIFY(first.caret_on());
    QApplication::setCursorFlashTime(saved);
}

// For each font size, the caret is 2 pixels wide and starts at the horizontal middle of Qt's
// cursor rectangle, 2 pixels below its top. Its height is the cursor height minus 4, but never
// less than 8. For example, a cursor 10 pixels high gives 6, raised to 8.
void TestLineEditCombo::caret_geometry() {
    for (int pixel_size : {5, 13, 30}) {
        ProbeEdit edit(QStringLiteral("12345"));
        QFont f = edit.font();
        f.setPixelSize(pixel_size);
        edit.setFont(f);
        edit.resize(200, 60);
        edit.setCursorPosition(3);
        const QRect r = edit.cursor_rect();
        const QRect caret = edit.caret_rect();
        QCOMPARE(caret.x(), r.left() + r.width() / 2);
        QCOMPARE(caret.y(), r.top() + 2);
        QCOMPARE(caret.width(), 2);
        QCOMPARE(caret.height(), std::max(r.height() - 4, 8));
        // Below 12 pixels, height minus 4 drops under 8, so this case exercises the minimum.
        if (r.height() < 12) QCOMPARE(caret.height(), 8);
    }
}

// Only the row that is focused, enabled, writable and in the shown phase expects a painted caret.
// Each other row changes exactly one of these.
void TestLineEditCombo::caret_painted_only_when_editable_and_focused_data() {
    QTest::addColumn<bool>("focus");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("read_only");
    QTest::addColumn<bool>("caret_on");
    QTest::addColumn<bool>("painted");
    QTest::newRow("focused editable") << true << true << false << true << true;
    QTest::newRow("hidden phase") << true << true << false << false << false;
    QTest::newRow("no focus") << false << true << false << true << false;
    QTest::newRow("read-only") << true << true << true << true << false;
    QTest::newRow("disabled") << true << false << false << true << false;
}

void TestLineEditCombo::caret_painted_only_when_editable_and_focused() {
    QFETCH(bool, focus);
    QFETCH(bool, enabled);
    QFETCH(bool, read_only);
    QFETCH(bool, caret_on);
    QFETCH(bool, painted);
    Host host;
    auto* other = new QPushButton(QStringLiteral("other"));
    auto* edit = new kit::NVLineEdit;
    host.layout->addWidget(other);
    host.layout->addWidget(edit);
    QVERIFY(host.show());
    edit->setReadOnly(read_only);
    (focus ? static_cast<QWidget*>(edit) : other)->setFocus();
    QTRY_COMPARE(edit->hasFocus(), focus);
    // The timer follows focus alone, so a read-only edit with focus still blinks even though
    // nothing is painted.
    QCOMPARE(edit->blink_timer()->isActive(), focus);  // runs with focus, read-only or not
    edit->setEnabled(enabled);
    // A focused edit starts in the shown phase, so a single toggle moves it to the hidden phase.
    if (!caret_on) edit->_toggle_caret();
    // Disabling removes focus, which changes the phase, so the phase is compared only for enabled
    // edits.
    if (enabled) QCOMPARE(edit->caret_on(), caret_on);  // disabling takes the focus away
    QCOMPARE(caret_painted(edit), painted);
    // No native caret either: the style gives it no width.
    if (!painted) {
        // The left column of the caret rectangle must be pure background. This shows that neither
        // the kit caret nor a native one from the style was drawn there.
        const QImage img = edit->grab().toImage();
        const QRect r = edit->caret_rect();
        for (int y = r.top(); y <= r.bottom(); ++y)
            QCOMPARE(QColor(img.pixel(r.left(), y)), QColor(kit::C_BG));
    }
}

// Typing and cursor movement must bring the caret back at once. The unchanged timerId proves the
// blink timer was not restarted to do it.
void TestLineEditCombo::typing_shows_caret_without_restarting_blink() {
    Host host;
    auto* edit = new kit::NVLineEdit;
    host.layout->addWidget(edit);
    QVERIFY(host.show());
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    QVERIFY(edit->blink_timer()->isActive());
    const int timer_id = edit->blink_timer()->timerId();
    edit->_toggle_caret();
    QVERIFY(!edit->caret_on());
    QTest::keyClick(edit, Qt::Key_5);
    QVERIFY(edit->caret_on());
    QCOMPARE(edit->blink_timer()->timerId(), timer_id);
    edit->_toggle_caret();
    QTest::keyClick(edit, Qt::Key_Left);
    QVERIFY(edit->caret_on());
    QCOMPARE(edit->blink_timer()->timerId(), timer_id);
    // The timer's own ticks flip the phase.
    const bool before = edit->caret_on();
    // The timer's tick interval comes from the flash time, and the 2-second timeout allows at
    // least one tick.
    QTRY_VERIFY_WITH_TIMEOUT(edit->caret_on() != before, 2000);
    // Focus out: timer stopped, caret hidden.
    edit->clearFocus();
    QTRY_VERIFY(!edit->hasFocus());
    QVERIFY(!edit->blink_timer()->isActive());
    QVERIFY(!edit->caret_on());
}

void TestLineEditCombo::enter_sets_red_ibeam() {
    kit::NVLineEdit edit;
    // The red I-beam is already set by construction, before any event arrives.
    QVERIFY(same_cursor(&edit, kit::red_ibeam_cursor()));
    edit.setCursor(Qt::ArrowCursor);
    // The local, scene and global positions are all (3, 3). Only the event type matters here:
    // entering puts the red I-beam back after the arrow replaced it.
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(&edit, &enter);
    QVERIFY(same_cursor(&edit, kit::red_ibeam_cursor()));
}

// In the Kit variant, press and move keep whatever cursor was set just before them.
// PlainMenuIBeamOnMouse resets it to the red I-beam on both.
void TestLineEditCombo::mouse_press_resets_ibeam_in_planner_variant() {
    for (auto variant : {kit::LineEditVariant::Kit, kit::LineEditVariant::PlainMenuIBeamOnMouse}) {
        kit::set_program(kittest::test_program(variant));
        kit::NVLineEdit edit(QStringLiteral("some text"));
        edit.resize(200, 30);
        const bool resets = variant == kit::LineEditVariant::PlainMenuIBeamOnMouse;
        edit.setCursor(Qt::ArrowCursor);
        QTest::mousePress(&edit, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(same_cursor(&edit, kit::red_ibeam_cursor()), resets);
        edit.setCursor(Qt::ArrowCursor);
        QMouseEvent move(QEvent::MouseMove, QPointF(40, 10), edit.mapToGlobal(QPointF(40, 10)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&edit, &move);
        QCOMPARE(same_cursor(&edit, kit::red_ibeam_cursor()), resets);
        QTest::mouseRelease(&edit, Qt::LeftButton, {}, QPoint(40, 10));
    }
}

void TestLineEditCombo::context_menu_red_and_deleted() {
    Host host;
    auto* edit = new kit::NVLineEdit(QStringLiteral("24"));
    host.layout->addWidget(edit);
    QVERIFY(host.show());
    QPointer<QMenu> menu;
    bool red_arrow = false;
    QString pixels = QStringLiteral("menu never opened");
    // The kit menu runs its own nested event loop inside sendEvent, so it can only be inspected
    // from a timer that fires within that loop.
    QTimer::singleShot(50, [&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        red_arrow = same_cursor(menu, kit::red_arrow_cursor());
        pixels = testsupport::expect_night_vision(menu, QStringLiteral("line edit context menu"));
        menu->close();
    });
    const QPoint local(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, edit->mapToGlobal(local));
    QApplication::sendEvent(edit, &event);  // returns when the menu closes
    QVERIFY(red_arrow);
    QVERIFY2(pixels.isEmpty(), qPrintable(pixels));
    // The menu still exists when sendEvent returns, and is only scheduled for deletion at that
    // point.
    QVERIFY(!menu.isNull());
    QTRY_VERIFY(menu.isNull());  // deleted once control is back in the event loop
}

void TestLineEditCombo::plain_variant_keeps_qt_menu() {
    kit::set_program(kittest::test_program(kit::LineEditVariant::PlainMenu));
    Host host;
    auto* edit = new kit::NVLineEdit(QStringLiteral("24"));
    host.layout->addWidget(edit);
    QVERIFY(host.show());
    const QPoint local(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, edit->mapToGlobal(local));
    // Unlike the kit menu, the standard menu is popped up without blocking. It is therefore the
    // active popup right after this call.
    QApplication::sendEvent(edit, &event);  // Qt's handler pops the menu up and returns
    QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QVERIFY(same_cursor(menu, kit::red_arrow_cursor()));  // Qt's own menu takes the red arrow too
    QVERIFY(!menu->actions().isEmpty());
    QVERIFY_NIGHT_VISION(menu.data(), "standard context menu");
    menu->close();
    QTRY_VERIFY(menu.isNull());
}

// Registers the enum with the meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(kit::ComboVariant)

void TestLineEditCombo::wheel_data() {
    // Only the focus-gated variant with focus steps the index. The Kit variant never reacts to the
    // wheel.
    QTest::addColumn<kit::ComboVariant>("variant");
    QTest::addColumn<bool>("focus");
    QTest::addColumn<bool>("steps");
    QTest::newRow("kit, no focus") << kit::ComboVariant::Kit << false << false;
    QTest::newRow("kit, focused") << kit::ComboVariant::Kit << true << false;
    QTest::newRow("gated, no focus") << kit::ComboVariant::FocusGatedNoCursor << false << false;
    QTest::newRow("gated, focused") << kit::ComboVariant::FocusGatedNoCursor << true << true;
}

void TestLineEditCombo::wheel() {
    QFETCH(kit::ComboVariant, variant);
    QFETCH(bool, focus);
    QFETCH(bool, steps);
    kit::set_program(kittest::test_program(kit::LineEditVariant::Kit, variant));

    Host host;
    auto* combo = new kit::NoScrollComboBox;
    combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    auto* other = new QPushButton(QStringLiteral("other"));
    host.layout->addWidget(other);
    host.layout->addWidget(combo);
    QVERIFY(host.show());
    (focus ? static_cast<QWidget*>(combo) : other)->setFocus();
    QTRY_COMPARE(combo->hasFocus(), focus);

    // Starting from the middle item means a step is visible. One notch down (angle delta -120)
    // moves the index from 1 to 2.
    combo->setCurrentIndex(1);
    QSignalSpy changed(combo, &QComboBox::currentIndexChanged);
    const QPointF pos(10, 5);
    QWheelEvent down(pos, combo->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    // The event is sent straight to the combo, so its accepted flag shows only the combo's own
    // decision.
    QApplication::sendEvent(combo, &down);
    if (steps) {
        QCOMPARE(combo->currentIndex(), 2);
        QCOMPARE(changed.count(), 1);
        QVERIFY(down.isAccepted());
    } else {
        QCOMPARE(combo->currentIndex(), 1);
        QCOMPARE(changed.count(), 0);
        // Left ignored, so the application hands a real wheel turn on to the parent (which scrolls).
        QVERIFY(!down.isAccepted());
    }
    QCOMPARE(combo->hasFocus(), focus);  // the wheel never gives focus
}

// Both variants take focus from tab and click, not from the wheel. The Kit variant sets the red
// arrow itself, while the gated variant sets no cursor at all.
void TestLineEditCombo::combo_focus_and_cursor() {
    kit::NoScrollComboBox kit_combo;
    QCOMPARE(kit_combo.focusPolicy(), Qt::StrongFocus);
    QVERIFY(same_cursor(&kit_combo, kit::red_arrow_cursor()));
    kit::set_program(kittest::test_program(kit::LineEditVariant::Kit, kit::ComboVariant::FocusGatedNoCursor));
    kit::NoScrollComboBox gated;
    QCOMPARE(gated.focusPolicy(), Qt::StrongFocus);
    QVERIFY(!gated.testAttribute(Qt::WA_SetCursor));
}

namespace {
// A subclass doing its own work before the kit's showPopup, as the profile list does.
class RefreshingCombo : public kit::NoScrollComboBox {
public:
    // Counts how many times the override ran, which proves that the kit's popup handling goes
    // through the virtual showPopup.
    int refreshed = 0;
    void showPopup() override {
        ++refreshed;
        kit::NoScrollComboBox::showPopup();
    }
};
}  // namespace

// With 40 items the list needs a scroll bar, so the bar's cursor can be checked too. Each variant
// is opened twice.
void TestLineEditCombo::open_list_is_red() {
    for (auto variant : {kit::ComboVariant::Kit, kit::ComboVariant::FocusGatedNoCursor}) {
        kit::set_program(kittest::test_program(kit::LineEditVariant::Kit, variant));
        Host host;
        auto* combo = new RefreshingCombo;
        for (int i = 0; i < 40; ++i) combo->addItem(QStringLiteral("Sensor %1").arg(i));
        host.layout->addWidget(combo);
        QVERIFY(host.show());
        for (int round = 0; round < 2; ++round) {
            combo->showPopup();
            QAbstractItemView* list = combo->view();
            QWidget* popup = list->window();
            QTRY_VERIFY(popup->isVisible());
            // The open list lives in its own top-level popup, not in the host window.
            QVERIFY(popup != combo->window());
            for (QWidget* w : {static_cast<QWidget*>(list), list->viewport(), popup,
                               static_cast<QWidget*>(list->verticalScrollBar())})
                QVERIFY2(same_cursor(w, kit::red_arrow_cursor()), w->metaObject()->className());
            QVERIFY_NIGHT_VISION(popup, "open combo list");
            combo->hidePopup();
            // Set again on every opening.
            list->setCursor(Qt::ArrowCursor);
            popup->setCursor(Qt::ArrowCursor);
        }
        // One refresh per round: the subclass's showPopup ran both times before the kit's.
        QCOMPARE(combo->refreshed, 2);
    }
}

// Creates the QApplication, runs every private slot in declared order, and returns the failure
// count as the exit status.
QTEST_MAIN(TestLineEditCombo)
#include "test_line_edit_combo.moc"
