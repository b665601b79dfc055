// The title bar, the frameless window shell and the night-vision look of a whole kit window.

#include "kit_test_program.h"
#include "support/fit_check.h"
#include "support/pixel_check.h"
#include "widgets/colours.h"
#include "widgets/palette.h"
#include "version.h"
#include "widgets/title_bar.h"

#include <QApplication>
#include <QDialog>
#include <QLayout>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>
#include <QWindow>
#include <QtTest>

// Each private slot is a test that QtTest runs in declaration order. initTestCase runs once before
// them all, so every KitWindow built here already has the test program and the night look
// installed.
class TestShell : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void first_show_position_data();
    void first_show_position();
    void prelude_and_chrome();
    void title_bar_contents();
    void first_show_places_and_fades();
    void later_shows_neither_place_nor_fade();
    void body_scrolls_on_a_short_screen();
    void drag_keeps_pressed_point_under_pointer();
    void other_buttons_do_not_drag();
    void title_buttons_minimise_and_close();
    void escape_closes_other_keys_do_not();
    void kit_window_is_red_on_black();
    void tooltip_is_red_on_black();
    void combo_arrow_is_a_red_triangle();
    void first_field_has_the_focus_on_open();
    void return_clicks_a_focused_button();
    void focus_marks_stand_out();

private:
    // Returns only whether the window got exposed, so callers wrap it in QVERIFY. Activation is
    // requested but not waited for; tests that need an active window wait for it themselves, as
    // focus_marks_stand_out does.
    static bool show_active(QWidget* w) {
        w->show();
        w->activateWindow();
        return QTest::qWaitForWindowExposed(w);
    }
};

void TestShell::initTestCase() {
    kit::set_program(kittest::test_program());
    testsupport::install_night_look();
}

// The rows pin the rule: centred across, a third of the spare height down, both floored. For
// example, (1920-460)/2 = 730 and (1040-300)/3 = 246.67 → 246. On the offset screen, 1920 + 819/2
// floors to 2329. Floors, not truncations: -5/2 gives -3, -1/3 gives -1, and 10 + (-4/3) gives 10
// - 2 = 8.
void TestShell::first_show_position_data() {
    QTest::addColumn<QRect>("avail");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("pos");
    QTest::newRow("1920x1040") << QRect(0, 0, 1920, 1040) << QSize(460, 300) << QPoint(730, 246);
    QTest::newRow("offset screen") << QRect(1920, 40, 1280, 760) << QSize(461, 301) << QPoint(2329, 193);
    QTest::newRow("5 px too wide floors to -3") << QRect(0, 0, 455, 800) << QSize(460, 300) << QPoint(-3, 166);
    QTest::newRow("1 px too tall floors to -1") << QRect(0, 0, 800, 299) << QSize(460, 300) << QPoint(170, -1);
    QTest::newRow("4 px too tall floors to -2") << QRect(10, 10, 800, 296) << QSize(460, 300) << QPoint(180, 8);
}

void TestShell::first_show_position() {
    QFETCH(QRect, avail);
    QFETCH(QSize, size);
    QFETCH(QPoint, pos);
    // The position function is static, so it is checked without showing any window.
    QCOMPARE(kit::ShellWindow::first_show_position(avail, size), pos);
}

// Checked before any show: all first-show state starts false and there is no fade animation yet.
// The later test shows these change on the first show.
void TestShell::prelude_and_chrome() {
    kittest::KitWindow w;
    // Qt::Window is masked out so that only the hints are compared.
    QCOMPARE(w.windowFlags() & ~Qt::Window, Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    QCOMPARE(w.windowTitle(), QStringLiteral("Quorvel \u2014 Kit Test"));
    QVERIFY(!w.positioned_once() && !w.faded_once() && !w.style_fixed() && !w.fade_animation());
    QCOMPARE(w.centralWidget(), w.rim);
    QCOMPARE(w.rim->objectName(), QStringLiteral("rim"));
    QCOMPARE(w.rim->layout()->contentsMargins(), QMargins(2, 2, 2, 2));
    QCOMPARE(w.rim->layout()->spacing(), 0);
    auto* inner = qobject_cast<QFrame*>(w.rim->layout()->itemAt(0)->widget());
    QVERIFY(inner);
    QCOMPARE(inner->objectName(), QStringLiteral("inner"));
    QCOMPARE(inner->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(inner->layout()->itemAt(0)->widget(), w.title_bar);
    QCOMPARE(inner->layout()->itemAt(1)->widget(), w.separator);
    QCOMPARE(w.separator->maximumHeight(), 2);
    QCOMPARE(w.separator->minimumHeight(), 2);
    QCOMPARE(w.separator->styleSheet(), QStringLiteral("background:#ff2b2b; border:none;"));
    auto* box = qobject_cast<QBoxLayout*>(inner->layout());
    QVERIFY(box);
    // Index 2, after the title bar and the separator, is the only item with a stretch. So the body
    // gets all the spare height.
    QCOMPARE(box->stretch(2), 1);
}

void TestShell::title_bar_contents() {
    kittest::KitWindow w;
    kit::TitleBar* bar = w.title_bar;
    QCOMPARE(bar->objectName(), QStringLiteral("titlebar"));
    // The bar moves this window when dragged, as drag_keeps_pressed_point_under_pointer checks.
    QCOMPARE(bar->moved_window(), &w);
    QCOMPARE(bar->parentWidget() != nullptr, true);
    QCOMPARE(bar->height(), 30);
    // Caption, stretch, badge, in the bar's row.
    auto* caption = qobject_cast<QLabel*>(bar->layout()->itemAt(0)->widget());
    auto* badge = qobject_cast<QLabel*>(bar->layout()->itemAt(2)->widget());
    QVERIFY(caption && badge);
    QCOMPARE(caption->text(), QStringLiteral("Quorvel \u2014 Kit Test"));
    QCOMPARE(caption->objectName(), QStringLiteral("titletext"));
    QCOMPARE(badge->text(), QStringLiteral("v") + QLatin1String(kit::SUITE_VERSION));
    QCOMPARE(badge->objectName(), QStringLiteral("verbadge"));
    QCOMPARE(bar->min_button()->text(), QStringLiteral("\u2014"));
    QCOMPARE(bar->close_button()->text(), QStringLiteral("\u2715"));
    for (QPushButton* b : {bar->min_button(), bar->close_button()}) {
        QCOMPARE(b->objectName(), QStringLiteral("titlebtn"));
        QCOMPARE(b->size(), QSize(30, 26));
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);  // the keys belong to the window's inputs
        QVERIFY(b->toolTip().isEmpty());
    }
    QCOMPARE(bar->layout()->contentsMargins(), QMargins(10, 0, 4, 0));
    QCOMPARE(bar->layout()->spacing(), 6);
    // No drag is in progress until a left press lands on the bar.
    QVERIFY(!bar->drag_offset());
}

void TestShell::first_show_places_and_fades() {
    // Built with a 400-wide body, so the window's hint is narrower than 460. The first show widens
    // it to 460 and keeps the hint's height.
    kittest::KitWindow w(400);
    const QSize hint = w.minimumSizeHint();
    QVERIFY(hint.width() < 460);
    QVERIFY(show_active(&w));
    QVERIFY(w.positioned_once() && w.faded_once() && w.style_fixed());
    QCOMPARE(w.size(), QSize(460, hint.height()));
    const QRect avail = w.windowHandle()->screen()->availableGeometry();
    QCOMPARE(w.pos(), kit::ShellWindow::first_show_position(avail, w.size()));
    QVERIFY(w.fade_animation());
    QCOMPARE(w.fade_animation()->duration(), 260);
    QCOMPARE(w.fade_animation()->startValue().toDouble(), 0.0);
    QCOMPARE(w.fade_animation()->endValue().toDouble(), 1.0);
    QCOMPARE(w.fade_animation()->targetObject(), &w);
    QCOMPARE(w.fade_animation()->propertyName(), QByteArray("windowOpacity"));
    // The animation has no QObject parent. The window hands out the same object later, as
    // later_shows_neither_place_nor_fade checks.
    QCOMPARE(w.fade_animation()->parent(), nullptr);
    // Waits for the 260 ms fade to finish before reading the final opacity.
    QTRY_COMPARE(w.fade_animation()->state(), QAbstractAnimation::Stopped);
    QCOMPARE(w.windowOpacity(), 1.0);

    // A wide body: the window takes its hint width.
    kittest::KitWindow wide(700);
    QVERIFY(show_active(&wide));
    QCOMPARE(wide.width(), wide.minimumSizeHint().width());
    // 460 is a minimum, not a fixed width: a wider body makes the window exactly its hint width.
    QVERIFY(wide.width() > 700);
    // A screen tall enough: the body stays where it was built.
    QVERIFY(!w.findChild<QScrollArea*>());
}

void TestShell::body_scrolls_on_a_short_screen() {
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    // A body taller than the screen.
    kittest::KitWindow w(400, avail.height() + 300);
    const int content_height = w.minimumSizeHint().height();
    QVERIFY(content_height > avail.height());
    QVERIFY(show_active(&w));
    auto* scroll = w.findChild<QScrollArea*>(QStringLiteral("bodyScroll"));
    QVERIFY(scroll);
    QCOMPARE(w.height(), avail.height());
    QVERIFY(avail.contains(w.frameGeometry()));
    // Placement uses the clamped size. Equal heights give a spare of 0, so the top sits at the
    // area's top.
    QCOMPARE(w.pos(), kit::ShellWindow::first_show_position(avail, w.size()));
    QVERIFY(scroll->verticalScrollBar()->isVisible());
    QCOMPARE(scroll->verticalScrollBar()->width(), 10);
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    // The title bar stays on top; the body scrolls under it.
    QVERIFY(!scroll->isAncestorOf(w.title_bar));
    QVERIFY_REACHABLE(w.button, "Calculate");
    QVERIFY_REACHABLE(w.edit, "text field");
    // Scrolled half way, with the bar under the pointer's hover colour or not: red on black.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    // Checks the half-scrolled window against the night look.
    QVERIFY_NIGHT_VISION(&w, "window with a scrolling body");
}

void TestShell::later_shows_neither_place_nor_fade() {
    kittest::KitWindow w;
    QVERIFY(show_active(&w));
    QTRY_COMPARE(w.fade_animation()->state(), QAbstractAnimation::Stopped);
    QPropertyAnimation* anim = w.fade_animation();
    // Moves the window off its first position to show that the later show and restore do not put
    // it back.
    w.move(w.pos() + QPoint(37, 21));
    const QPoint moved = w.pos();
    w.hide();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.showMinimized();
    w.showNormal();
    QCOMPARE(w.pos(), moved);
    // Still the same, stopped animation object: no second fade was started.
    QCOMPARE(w.fade_animation(), anim);
    QCOMPARE(anim->state(), QAbstractAnimation::Stopped);
    QCOMPARE(w.windowOpacity(), 1.0);
}

void TestShell::drag_keeps_pressed_point_under_pointer() {
    kittest::KitWindow w;
    QVERIFY(show_active(&w));
    kit::TitleBar* bar = w.title_bar;
    // The bar's caption sits at the left, so this point hits the bar itself rather than a label or
    // a button.
    const QPoint local(200, 12);  // empty part of the bar
    const QPoint press_global = bar->mapToGlobal(local);
    const QPoint start = w.frameGeometry().topLeft();
    auto send = [bar](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
        // The local point is recomputed from the global one each time, because the bar moves with
        // the window during the drag.
        QMouseEvent e(type, QPointF(bar->mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(bar, &e);
        return e.isAccepted();
    };
    QVERIFY(send(QEvent::MouseButtonPress, press_global, Qt::LeftButton, Qt::LeftButton));
    // The offset is the press point relative to the frame's top-left corner. Each move then puts
    // that corner at pointer minus offset.
    QCOMPARE(*bar->drag_offset(), press_global - start);
    for (QPoint delta : {QPoint(1, 0), QPoint(40, 25), QPoint(-130, 60), QPoint(-3, -7)}) {
        const QPoint pointer = press_global + delta;
        QVERIFY(send(QEvent::MouseMove, pointer, Qt::NoButton, Qt::LeftButton));
        QCOMPARE(w.frameGeometry().topLeft(), pointer - *bar->drag_offset());
        // For example, the delta (-130, 60) moves the frame exactly (-130, 60) from where it
        // started, including to the left.
        QCOMPARE(w.frameGeometry().topLeft(), start + delta);
    }
    QVERIFY(send(QEvent::MouseButtonRelease, press_global, Qt::LeftButton, Qt::NoButton));
    QVERIFY(!bar->drag_offset());
    const QPoint after = w.frameGeometry().topLeft();
    // The left button is still reported as held, yet nothing moves: only a press on the bar starts
    // a drag.
    send(QEvent::MouseMove, press_global + QPoint(90, 90), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(w.frameGeometry().topLeft(), after);
}

void TestShell::other_buttons_do_not_drag() {
    kittest::KitWindow w;
    QVERIFY(show_active(&w));
    kit::TitleBar* bar = w.title_bar;
    const QPoint start = w.frameGeometry().topLeft();
    // Right and middle presses set no offset, and the moves that follow leave the window where it
    // was.
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        const QPoint g = bar->mapToGlobal(QPoint(200, 12));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(200, 12), QPointF(g), button, button, Qt::NoModifier);
        QApplication::sendEvent(bar, &press);
        QVERIFY(!bar->drag_offset());
        QMouseEvent move(QEvent::MouseMove, QPointF(260, 40), QPointF(g + QPoint(60, 28)), Qt::NoButton, button,
                         Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        QCOMPARE(w.frameGeometry().topLeft(), start);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(260, 40), QPointF(g), button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(bar, &release);
    }
    // A release of any button ends a drag.
    const QPoint g = bar->mapToGlobal(QPoint(200, 12));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(200, 12), QPointF(g), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    QVERIFY(bar->drag_offset());
    // The released button is the right one while the left is still down. Even so, the drag ends.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(200, 12), QPointF(g), Qt::RightButton, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
    QVERIFY(!bar->drag_offset());
}

void TestShell::title_buttons_minimise_and_close() {
    kittest::KitWindow w;
    QVERIFY(show_active(&w));
    // Clicking the button presses the button, not the bar, so no drag offset is left behind.
    QTest::mouseClick(w.title_bar->min_button(), Qt::LeftButton);
    QVERIFY(!w.title_bar->drag_offset());
    QTRY_VERIFY(w.isMinimized());
    w.showNormal();
    QTest::mouseClick(w.title_bar->close_button(), Qt::LeftButton);
    QTRY_VERIFY(!w.isVisible());
}

void TestShell::escape_closes_other_keys_do_not() {
    kittest::KitWindow w;
    QVERIFY(show_active(&w));
    w.button->setFocus();
    // Neither a letter nor F1 closes the window; only Escape does.
    QTest::keyClick(&w, Qt::Key_A);
    QTest::keyClick(w.button, Qt::Key_F1);
    QVERIFY(w.isVisible());
    QTest::keyClick(w.button, Qt::Key_Escape);  // the button passes Esc up to the window
    QTRY_VERIFY(!w.isVisible());
}

void TestShell::kit_window_is_red_on_black() {
    kittest::KitWindow w;
    QVERIFY(show_active(&w));
    // Waits for the fade to reach full opacity first, so the pixel checks see the final colours.
    QTRY_COMPARE(w.windowOpacity(), 1.0);
    QVERIFY_NIGHT_VISION(&w, "kit window");
    w.edit->setFocus();
    QTRY_VERIFY(w.edit->hasFocus());
    QVERIFY_NIGHT_VISION(&w, "kit window, line edit focused");
    w.edit->setEnabled(false);
    w.label->setEnabled(false);
    QVERIFY_NIGHT_VISION(&w, "kit window, disabled controls");
    // Returns an empty string when the window as drawn on screen passes the night-vision check, or
    // a message saying what failed.
    const QString on_screen = testsupport::expect_night_vision_on_screen(&w, QStringLiteral("kit window on screen"));
    QVERIFY2(on_screen.isEmpty(), qPrintable(on_screen));
}

void TestShell::tooltip_is_red_on_black() {
    kittest::KitWindow w;
    QVERIFY(show_active(&w));
    QToolTip::showText(w.label->mapToGlobal(QPoint(4, 4)), QStringLiteral("Camera sensor size"), w.label);
    QWidget* tip = nullptr;
    // The lambda's result is assigned inside QTRY_VERIFY, so the search repeats until a visible
    // tooltip label appears.
    QTRY_VERIFY((tip = [] {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->inherits("QTipLabel") && t->isVisible()) return t;
        return static_cast<QWidget*>(nullptr);
    }()));
    QVERIFY_NIGHT_VISION(tip, "tooltip");
    const QImage img = tip->grab().toImage();
    // The leftmost pixel halfway down lies on the border.
    QCOMPARE(QColor(img.pixel(0, img.height() / 2)), QColor(kit::C_RED));  // red border
    QToolTip::hideText();
}

void TestShell::combo_arrow_is_a_red_triangle() {
    kittest::KitWindow w;
    QVERIFY(show_active(&w));
    const QImage img = w.combo->grab().toImage();
    // Red pixels per row inside the drop-down area, away from the combo's and the area's borders.
    QList<int> widths;
    // Rows 3 to height-4 and columns width-16 to width-4 are counted, keeping off the edges. Rows
    // with no red pixel are skipped.
    for (int y = 3; y < img.height() - 3; ++y) {
        int n = 0;
        for (int x = img.width() - 16; x < img.width() - 3; ++x)
            if (QColor(img.pixel(x, y)) == QColor(kit::C_RED)) ++n;
        if (n > 0) widths << n;
    }
    QVERIFY2(widths.size() >= 4, "the arrow is at least four rows tall");
    QVERIFY2(widths.first() >= 6 && widths.last() <= 2, "wide at the top, a point at the bottom");
    // The widths must never grow downwards. For example, 7, 5, 3, 1 passes, while 6, 6, 7, 1
    // fails.
    for (int i = 1; i < widths.size(); ++i) QVERIFY(widths[i] <= widths[i - 1]);
}

void TestShell::first_field_has_the_focus_on_open() {
    kittest::KitWindow w;
    QVERIFY(show_active(&w));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.edit));
    // The field opens with its whole value selected, so typing replaces it rather than appending
    // to it.
    QCOMPARE(w.edit->selectedText(), QStringLiteral("24"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("50"));  // typing replaces the value
    QCOMPARE(w.edit->text(), QStringLiteral("50"));
    // Space no longer reaches the minimise button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // Space typed into the focused field must not reach the title bar's minimise button.
    QVERIFY(!w.isMinimized());

    // A program that put the focus somewhere itself keeps it.
    kittest::KitWindow chosen;
    // Focus is set before the show, and the show must not move it back to the first field.
    chosen.combo->setFocus();
    QVERIFY(show_active(&chosen));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(chosen.combo));
}

void TestShell::return_clicks_a_focused_button() {
    kittest::KitWindow w;
    QVERIFY(show_active(&w));
    QSignalSpy clicks(w.button, &QPushButton::clicked);
    w.button->setFocus();
    QTRY_VERIFY(w.button->hasFocus());
    QTest::keyClick(w.button, Qt::Key_Return);
    QCOMPARE(clicks.count(), 1);
    // Keypad Enter counts as Return and also clicks the button.
    QTest::keyClick(w.button, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(clicks.count(), 2);
    QTest::keyClick(w.button, Qt::Key_Return, Qt::ControlModifier);  // not a plain Return
    QTest::keyClick(w.button, Qt::Key_A);
    QCOMPARE(clicks.count(), 2);
    w.button->setEnabled(false);
    QTest::keyClick(w.button, Qt::Key_Return);
    // A disabled button is not clicked by Return.
    QCOMPARE(clicks.count(), 2);

    // In a dialog Qt's default-button handling stays: one click per Return, not two.
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* first = new QPushButton(QStringLiteral("Cancel"));
    auto* second = new QPushButton(QStringLiteral("OK"));
    layout->addWidget(first);
    layout->addWidget(second);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QSignalSpy first_clicks(first, &QPushButton::clicked);
    QSignalSpy second_clicks(second, &QPushButton::clicked);
    second->setFocus();
    QTRY_VERIFY(second->hasFocus());
    // A Return on the focused OK button clicks it exactly once and leaves Cancel unclicked.
    QTest::keyClick(second, Qt::Key_Return);
    QCOMPARE(second_clicks.count(), 1);
    QCOMPARE(first_clicks.count(), 0);
}

void TestShell::focus_marks_stand_out() {
    kittest::KitWindow w;
    QVERIFY(show_active(&w));
    QVERIFY(QTest::qWaitForWindowActive(&w));
    for (const auto& [widget, what] : {std::pair<QWidget*, QString>(w.edit, "line edit"),
                                       std::pair<QWidget*, QString>(w.combo, "combo box"),
                                       std::pair<QWidget*, QString>(w.button, "accent button")}) {
        // An empty result means the widget's focus mark stands out; otherwise the message is
        // shown.
        const QString error = testsupport::focus_mark_error(widget, what);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    auto* plain = new QPushButton(QStringLiteral("Load"));
    // A plain button added after the first show must also have a visible focus mark. The window is
    // resized and the test waits for the button to be laid out before grabbing it.
    w.block->parentWidget()->layout()->addWidget(plain);
    w.adjustSize();
    QTRY_VERIFY(plain->isVisible() && plain->width() > 0);
    const QString error = testsupport::focus_mark_error(plain, QStringLiteral("plain button"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// Uses the widget-capable main, unlike the GUI-less tests, because these tests show and grab
// widgets.
QTEST_MAIN(TestShell)
#include "test_shell.moc"
