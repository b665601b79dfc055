// vondrel's dialogs and tray popup on screens down to 640x360 logical px (1280x720 at scale 2):
// each opens over the widget and whole on the screen's available area, with its buttons in view.
// Where the screen is too short for the settings' fields they scroll between the title bar and the
// buttons, and the keyboard brings each field into view; where it has room nothing scrolls.

#include "window/dialogs.h"
#include "conditions/settings_file.h"
#include "window/style_sheet.h"
#include "window/tray_popup.h"
#include "window/vondrel_window.h"

#include "conditions/endpoints.h"
#include "conditions/failure.h"

#include "io/atomic_file.h"
#include "support/fit_check.h"
#include "support/pixel_check.h"
#include "support/temp_home.h"
#include "support/vondrel/window_probe.h"
#include "widgets/line_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace vondrel;
using namespace vondreltest;

namespace {

QString text_of(const QRect& r) { return QStringLiteral("%1x%2 at (%3, %4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()); }

QPushButton* button(const QWidget& w, const QString& text) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// What keeps the user from the whole of `control` as it stands (nothing scrolled for it): cut off,
// off the screen's available area, or covered at its centre by another part of its window.
QString unreachable(QWidget* control, const QString& what) {
    const QString error = testsupport::view_error(control, what);
    if (!error.isEmpty()) return error;
    QWidget* top = control->window();
    QWidget* there = top->childAt(control->mapTo(top, control->rect().center()));
    if (there != control && !control->isAncestorOf(there))
        return what + QStringLiteral(": its centre is covered by ") + (there ? QString::fromLatin1(there->metaObject()->className()) : QStringLiteral("nothing"));
    return QString();
}

#define QVERIFY_IN_VIEW(control, what)                      \
    do {                                                    \
        const QString in_view_ = unreachable((control), (what)); \
        QVERIFY2(in_view_.isEmpty(), qPrintable(in_view_));  \
    } while (false)

// The name a control of the settings dialog goes by in a message.
QString name_of(const QWidget* w) {
    if (!w) return QStringLiteral("(none)");
    if (auto* b = qobject_cast<const QPushButton*>(w)) return b->text();
    return w->objectName();
}

bool show_active(QWidget* w) {
    w->show();
    if (!QTest::qWaitForWindowExposed(w)) return false;
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// The place a top-level window takes on the screen, its frame included.
QRect on_screen(const QWidget* w) { return w->frameGeometry(); }

// What of a window lies off its screen's available area ("" when it lies whole on it).
QString off_screen(const QWidget* window, const QString& what) {
    const QRect avail = window->screen()->availableGeometry();
    if (avail.contains(on_screen(window))) return QString();
    return QStringLiteral("%1 is %2 on %3").arg(what, text_of(on_screen(window)), text_of(avail));
}

#define QVERIFY_ON_SCREEN(window, what)                          \
    do {                                                         \
        const QString off_ = off_screen((window), (what));       \
        QVERIFY2(off_.isEmpty(), qPrintable(off_));              \
    } while (false)

// The height the dialog takes with every field in view, none scrolled away.
int height_with_every_field(const QDialog& d, const QScrollArea& fields) {
    return d.height() - fields.viewport()->height() + fields.widget()->minimumSizeHint().height();
}

// The settings dialog over the widget, shown and active (none when it did not come up).
std::unique_ptr<SettingsDialog> shown_settings(Vondrel& w) {
    auto d = std::make_unique<SettingsDialog>(&w, WindowProbe::cfg(w));
    if (!show_active(d.get())) return nullptr;
    return d;
}

}  // namespace

class TestVondrelDialogFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void settings_open_whole_over_the_widget();
    void settings_fields_follow_the_keyboard();
    void coordinate_error_shows_with_its_field();
    void about_and_tray_popup_open_whole();

private:
    // The widget in the middle of the screen, shown, its one refresh done.
    std::unique_ptr<Vondrel> shown_widget();
    // That widget with the settings dialog shown over it.
    struct Shown {
        std::unique_ptr<Vondrel> widget;
        std::unique_ptr<SettingsDialog> settings;
    };
    Shown settings_over_the_widget();

    std::unique_ptr<testsupport::TempHome> home;
};

void TestVondrelDialogFit::initTestCase() {
    testsupport::install_night_look(NIGHT_QSS());
    testsupport::silence_offscreen_limits();
}

void TestVondrelDialogFit::init() {
    home = std::make_unique<testsupport::TempHome>();
    // Nothing is answered: no lookup, and the addresses lead nowhere.
    Endpoints e = default_endpoints();
    e.forecast = e.ipgeo_1 = e.ipgeo_2 = e.ipgeo_3 = QStringLiteral("http://127.0.0.1:9");
    set_endpoints(e);
    override_tray_availability(true);
    QVERIFY(kit::io::write_atomic(_config_path(), R"({"latitude": "52.52", "longitude": "13.42", "auto_location": false,
                                                      "allow_ip_fallback": false})")
                .ok());
}

void TestVondrelDialogFit::cleanup() {
    override_tray_availability(std::nullopt);
    set_endpoints(default_endpoints());
    home.reset();
}

std::unique_ptr<Vondrel> TestVondrelDialogFit::shown_widget() {
    auto w = std::make_unique<Vondrel>();
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    w->move(avail.center() - QPoint(w->width() / 2, w->height() / 2));
    if (!show_active(w.get())) return nullptr;
    return w;
}

TestVondrelDialogFit::Shown TestVondrelDialogFit::settings_over_the_widget() {
    Shown shown{shown_widget(), nullptr};
    if (shown.widget) shown.settings = shown_settings(*shown.widget);
    return shown;
}

// The dialog lies whole on the screen, over the widget; Save and Cancel are in view as it opens;
// every field can be scrolled into view; and where the screen has room for all the fields, nothing
// scrolls and the dialog keeps its width.
void TestVondrelDialogFit::settings_open_whole_over_the_widget() {
    const Shown shown = settings_over_the_widget();
    QVERIFY(shown.settings);
    SettingsDialog& d = *shown.settings;
    const QRect avail = d.screen()->availableGeometry();
    QVERIFY_ON_SCREEN(&d, "the dialog");
    QVERIFY2(on_screen(shown.widget.get()).contains(on_screen(&d).center()), "the dialog opens away from the widget");
    QVERIFY_IN_VIEW(button(d, "Save"), "Save");
    QVERIFY_IN_VIEW(button(d, "Cancel"), "Cancel");
    QVERIFY_IN_VIEW(title_button(d, TitleBar::Close), "the title bar's close button");

    auto* scroll = d.findChild<QScrollArea*>();
    if (scroll) {
        if (height_with_every_field(d, *scroll) <= avail.height()) {
            QVERIFY(!scroll->verticalScrollBar()->isVisible());
            QCOMPARE(scroll->widget()->height(), scroll->viewport()->height());
            QCOMPARE(d.width(), 420);
        } else {
            // Too short a screen: the dialog takes all its height, and the fields scroll.
            QCOMPARE(d.height(), avail.height());
            QVERIFY(scroll->verticalScrollBar()->isVisible());
        }
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    }
    // Seen by the user, every field, its label and the units' boxes.
    for (QWidget* c : d.findChildren<QWidget*>()) {
        if (!c->isVisibleTo(&d) || c->inherits("QScrollBar") || c->parentWidget()->inherits("QAbstractSpinBox")) continue;
        if (qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c) || qobject_cast<QLabel*>(c) || qobject_cast<QAbstractSpinBox*>(c))
            QVERIFY_REACHABLE(c, QString::fromLatin1(c->metaObject()->className()) + " " + name_of(c));
    }
    QVERIFY_NIGHT_VISION(&d, "settings dialog");
    // Saved from the buttons as they stand, whatever the fields were scrolled to.
    QSignalSpy accepted(&d, &QDialog::accepted);
    QVERIFY_IN_VIEW(button(d, "Save"), "Save after scrolling");
    QTest::mouseClick(button(d, "Save"), Qt::LeftButton);
    QCOMPARE(accepted.size(), 1);
}

// Opened on Latitude with its text selected; Tab and Shift+Tab go round the fields and the buttons in
// their order and each comes into view as it takes the focus, back from the buttons to Latitude
// too; keys the fields leave alone scroll nothing away from them; Return saves, Esc cancels.
void TestVondrelDialogFit::settings_fields_follow_the_keyboard() {
    auto w = shown_widget();
    QVERIFY(w);
    const QStringList order{"lat",           "lon",       "auto_loc", "ip_fallback", "refresh", "units_metric",
                            "always_on_top", "autostart", "Save",     "Cancel"};
    {
        const auto shown = shown_settings(*w);
        QVERIFY(shown);
        SettingsDialog& d = *shown;
        auto* lat = control<kit::NVLineEdit>(d, "lat");
        QTRY_COMPARE(QApplication::focusWidget(), lat);
        QCOMPARE(lat->selectedText(), QStringLiteral("52.52"));
        QVERIFY_IN_VIEW(lat, "Latitude as the dialog opens");
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            const bool forward = key == Qt::Key_Tab;
            // Twice round, so that the step from the last control to the first is taken once.
            for (int step = 1; step <= 2 * order.size(); ++step) {
                QTest::keyClick(QApplication::focusWidget(), key);
                QWidget* f = QApplication::focusWidget();
                const int i = int((forward ? step : order.size() * 2 - step) % order.size());
                QCOMPARE(name_of(f), order[i]);
                QVERIFY_IN_VIEW(f, QStringLiteral("%1 after %2 %3").arg(name_of(f)).arg(step).arg(forward ? "Tab" : "Shift+Tab"));
            }
        }
        // Keys a field does not take move the view no more than they did before it could scroll.
        auto* autostart = control<QCheckBox>(d, "autostart");
        autostart->setFocus(Qt::TabFocusReason);
        QVERIFY_REACHABLE(autostart, "Start at login");
        for (int i = 0; i < 3; ++i) QTest::keyClick(autostart, Qt::Key_PageUp);
        QVERIFY_IN_VIEW(autostart, "Start at login after Page Up");
        lat->setFocus(Qt::TabFocusReason);
        QVERIFY_REACHABLE(lat, "Latitude");
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Down, Qt::Key_PageDown}) QTest::keyClick(lat, key);
        QVERIFY_IN_VIEW(lat, "Latitude after Down and Page Down");

        // Return in the last field, at the foot of the fields, saves.
        QSignalSpy accepted(&d, &QDialog::accepted);
        autostart->setFocus(Qt::TabFocusReason);
        QTest::keyClick(autostart, Qt::Key_Return);
        QCOMPARE(accepted.size(), 1);
    }
    const auto shown = shown_settings(*w);
    QVERIFY(shown);
    QSignalSpy rejected(shown.get(), &QDialog::rejected);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(rejected.size(), 1);
}

// Save with a wrong latitude, pressed from the keyboard at the foot of the fields: the message and
// Latitude come into view together, and a dialog the user had dragged to the bottom of the screen
// stays whole as the message makes it taller.
void TestVondrelDialogFit::coordinate_error_shows_with_its_field() {
    const Shown shown = settings_over_the_widget();
    QVERIFY(shown.settings);
    SettingsDialog& d = *shown.settings;
    const QRect avail = d.screen()->availableGeometry();
    d.move(d.x(), avail.bottom() + 1 - on_screen(&d).height());
    QVERIFY_ON_SCREEN(&d, "the dialog dragged down");
    auto* lat = control<kit::NVLineEdit>(d, "lat");
    lat->setText(QStringLiteral("91"));
    // Tab from Latitude round to Save, as a user would.
    while (QApplication::focusWidget() != button(d, "Save")) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QSignalSpy accepted(&d, &QDialog::accepted);
    QTest::keyClick(button(d, "Save"), Qt::Key_Return);
    QCOMPARE(accepted.size(), 0);
    auto* message = control<QLabel>(d, "settingsError");
    QCOMPARE(message->text(), QStringLiteral("Latitude must be a number from -90 to 90"));
    QCOMPARE(QApplication::focusWidget(), lat);
    QCOMPARE(lat->selectedText(), QStringLiteral("91"));
    QVERIFY_IN_VIEW(message, "the message");
    QVERIFY_IN_VIEW(lat, "Latitude under its message");
    // As it stands once every layout has had its turn.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    QVERIFY_ON_SCREEN(&d, "the dialog with its message");
    QVERIFY_IN_VIEW(button(d, "Save"), "Save under the message");
    QVERIFY_IN_VIEW(message, "the message, the dialog laid out again");
    QVERIFY_IN_VIEW(lat, "Latitude, the dialog laid out again");
    // A screen with room for the message too: the dialog grows for it, as it did before its fields
    // could scroll.
    auto* scroll = d.findChild<QScrollArea*>();
    QVERIFY(scroll);
    if (height_with_every_field(d, *scroll) <= avail.height()) QVERIFY(!scroll->verticalScrollBar()->isVisible());
    QVERIFY_NIGHT_VISION(&d, "settings dialog with its message");
}

// About opens whole over the widget; the tray popup opens whole at the cursor in any corner.
void TestVondrelDialogFit::about_and_tray_popup_open_whole() {
    auto w = shown_widget();
    QVERIFY(w);
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    {
        AboutDialog about(w.get());
        QVERIFY(show_active(&about));
        QVERIFY_ON_SCREEN(&about, "About");
        QVERIFY2(on_screen(w.get()).contains(on_screen(&about).center()), "About opens away from the widget");
        QVERIFY_IN_VIEW(title_button(about, TitleBar::Close), "About's close button");
        for (QLabel* label : about.findChildren<QLabel*>()) {
            const QString error = testsupport::view_error(label, label->text());
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
    }
    TrayPopup* popup = WindowProbe::popup(*w);
    for (const QPoint& cursor : {avail.topLeft(), avail.bottomRight(), avail.center(), QPoint(avail.right(), avail.top())}) {
        QCursor::setPos(cursor);
        w->show_tray_popup();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        const QString where = QStringLiteral("the popup at the cursor at (%1, %2)").arg(cursor.x()).arg(cursor.y());
        QVERIFY_ON_SCREEN(popup, where);
        for (QAbstractButton* b : popup->findChildren<QAbstractButton*>()) QVERIFY_IN_VIEW(b, where + ": " + b->text());
        popup->hide();
    }
}

QTEST_MAIN(TestVondrelDialogFit)
#include "test_vondrel_dialog_fit.moc"
