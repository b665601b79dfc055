// The programs under a real X server with a reparenting window manager (run by wm_check.sh under
// Xvfb with openbox). Every position is read twice: from the X server, which is where the user
// sees the window, and from Qt, which is where Qt believes it is and opens popups and dialogs
// from. Expected places are derived from the windows and widgets themselves.

#include "brenholt/program_info.h"
#include "conditions/settings_file.h"
#include "istrane/program.h"
#include "pelcora/program.h"
#include "window/style_sheet.h"
#include "window/vondrel_window.h"

#include "io/atomic_file.h"
#include "json/json_text.h"
#include "platform/window_frames.h"
#include "support/temp_home.h"
#include "support/pixel_check.h"
#include "support/vondrel/window_probe.h"
#include "widgets/program.h"
#include "widgets/title_bar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <QtTest>

#include <algorithm>

#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

constexpr int DEADLINE_MS = 5000;

// Runs a checking helper and leaves the calling test when it failed.
#define CHECKED(call)                              \
    do {                                           \
        call;                                      \
        if (QTest::currentTestFailed()) return;    \
    } while (false)

xcb_connection_t* connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t root_window() { return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root; }

// Where the X server has the widget's native window, in root coordinates.
QRect server_rect(QWidget* w) {
    xcb_connection_t* c = connection();
    const auto id = xcb_window_t(w->winId());
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root_window(), 0, 0), nullptr);
    QRect r;
    if (g && t) r = QRect(t->dst_x, t->dst_y, g->width, g->height);
    free(g);
    free(t);
    return r;
}

// Where Qt believes the window is: the rectangle that popups, dialogs and mapToGlobal start from.
QRect qt_rect(QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// A child widget's rectangle on the screen as the X server shows it.
QRect server_rect_of_child(QWidget* child) {
    QWidget* top = child->window();
    return QRect(server_rect(top).topLeft() + child->mapTo(top, QPoint(0, 0)), child->size());
}

QString text(const QRect& r) {
    return QStringLiteral("(%1, %2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

bool root_has_window_manager() {
    xcb_connection_t* c = connection();
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
    if (!atom) return false;
    const xcb_atom_t a = atom->atom;
    free(atom);
    if (a == XCB_ATOM_NONE) return false;
    xcb_get_property_reply_t* p = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root_window(), a, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool present = p && xcb_get_property_value_length(p) >= 4;
    free(p);
    return present;
}

// Shows the window and waits until the window manager has framed and placed it: the X server has
// it where the program put it and the size holds.
void show_and_settle(QWidget* w) {
    w->show();
    const QPoint asked = w->pos();  // where the program's placement put it
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY2(QTest::qWaitFor([&] { return server_rect(w).topLeft() == asked; }, DEADLINE_MS),
             qPrintable(QStringLiteral("the window stands at %1, the program put it at (%2, %3)")
                            .arg(text(server_rect(w))).arg(asked.x()).arg(asked.y())));
}

// Qt's idea of the window agrees with the X server's.
void verify_qt_agrees(QWidget* w, const QString& what) {
    QVERIFY2(QTest::qWaitFor([&] { return qt_rect(w) == server_rect(w); }, DEADLINE_MS),
             qPrintable(what + QStringLiteral(": Qt takes the window to be at ") + text(qt_rect(w)) +
                        QStringLiteral(", the X server shows it at ") + text(server_rect(w))));
    QCOMPARE(w->pos(), server_rect(w).topLeft());
}

// Opens the combo's list and checks that it lies against its box on the screen: the same left
// edge, and touching the box (under it, above it near the screen's bottom, or over it).
void verify_list_under_box(QComboBox* combo, const QString& what) {
    combo->showPopup();
    QWidget* popup = combo->view()->window();
    QVERIFY2(QTest::qWaitFor([&] { return popup->isVisible(); }, DEADLINE_MS), qPrintable(what));
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    const QRect box = server_rect_of_child(combo);
    QRect list;
    const bool beside = QTest::qWaitFor(
        [&] {
            list = server_rect(popup);
            return std::abs(list.left() - box.left()) <= 2 && list.adjusted(-2, -2, 2, 2).intersects(box);
        },
        DEADLINE_MS);
    combo->hidePopup();
    QVERIFY2(QTest::qWaitFor([&] { return !popup->isVisible(); }, DEADLINE_MS), qPrintable(what));
    QVERIFY2(beside, qPrintable(what + QStringLiteral(": the list opens at ") + text(list) +
                                QStringLiteral(", its box is at ") + text(box)));
}

// Grows the window the way a layout does (a larger minimum size) and checks that its top-left
// corner stays where it was.
void verify_growth_keeps_corner(QWidget* w, const QString& what) {
    const QRect before = server_rect(w);
    // Taller by as much as the screen has room for below it (a kit window keeps 12 px free there).
    const QRect avail = w->screen()->availableGeometry();
    const int below = avail.bottom() + 1 - 12 - (before.bottom() + 1);
    const QSize grown = before.size() + QSize(40, std::clamp(below, 0, 60));
    w->setMinimumSize(grown);
    QVERIFY2(QTest::qWaitFor([&] { return server_rect(w).size() == grown; }, DEADLINE_MS),
             qPrintable(what + QStringLiteral(": did not grow, ") + text(server_rect(w))));
    QVERIFY2(server_rect(w).topLeft() == before.topLeft(),
             qPrintable(what + QStringLiteral(": grew from ") + text(before) + QStringLiteral(" to ") +
                        text(server_rect(w))));
    CHECKED(verify_qt_agrees(w, what + QStringLiteral(" after growing")));
}

// Drags the title bar with the X server's own pointer (xdotool) by (dx, dy).
void drag_title_bar(QWidget* bar, int dx, int dy) {
    const QPoint start = server_rect_of_child(bar).topLeft() + QPoint(bar->width() / 2, bar->height() / 2);
    const QPoint end = start + QPoint(dx, dy);
    const QStringList args{"mousemove", QString::number(start.x()), QString::number(start.y()), "mousedown", "1",
                           "mousemove", QString::number(start.x() + dx / 2), QString::number(start.y() + dy / 2),
                           "mousemove", QString::number(end.x()), QString::number(end.y()), "mouseup", "1"};
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), args), 0);
}

struct KitProgram {
    QString name;
    kit::ProgramInfo info;
};

std::unique_ptr<QMainWindow> make_kit_window(const kit::ProgramInfo& info) {
    kit::set_program(info);
    testsupport::install_night_look(info.stylesheet);
    return std::unique_ptr<QMainWindow>(static_cast<QMainWindow*>(info.make_window()));
}

}  // namespace

Q_DECLARE_METATYPE(kit::ProgramInfo)

class TestWindowManager : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void first_show_places_the_window_data();
    void first_show_places_the_window();
    void drop_down_lists_open_under_their_box_data();
    void drop_down_lists_open_under_their_box();
    void growth_keeps_the_top_left_corner_data();
    void growth_keeps_the_top_left_corner();
    void vondrel_keeps_and_restores_its_position();
    void vondrel_opens_whole_from_a_larger_screens_place();
    void vondrel_grows_in_place();
    void vondrel_dialogs_open_beside_the_widget();
    void vondrel_follows_the_tray_selection();

private:
    void kit_programs();
    // Stores a position (sixths of the work area from its top-left corner) in vondrel's settings
    // file and returns it.
    QPoint store_vondrel_position(int sixths_x, int sixths_y);
    std::unique_ptr<testsupport::TempHome> home;
};

void TestWindowManager::initTestCase() {
    QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"), "run under X11: QT_QPA_PLATFORM=xcb");
    QVERIFY2(root_has_window_manager(), "no window manager runs on this display");
    // As every launcher does.
    kit::platform::follow_window_frames();
    QVERIFY(kit::platform::following_window_frames());
}

void TestWindowManager::init() {
    home = std::make_unique<testsupport::TempHome>();
    // Xvfb has no system tray: vondrel's window stays shown, as on such a desktop.
    vondrel::override_tray_availability(false);
    testsupport::install_night_look(vondrel::NIGHT_QSS());
}

void TestWindowManager::cleanup() {
    vondrel::override_tray_availability(std::nullopt);
    home.reset();
}

void TestWindowManager::kit_programs() {
    QTest::addColumn<kit::ProgramInfo>("info");
    QTest::newRow("brenholt") << brenholt::program_info();
    QTest::newRow("pelcora") << pelcora::program_info();
    QTest::newRow("istrane") << istrane::program_info();
}

void TestWindowManager::first_show_places_the_window_data() { kit_programs(); }

void TestWindowManager::first_show_places_the_window() {
    QFETCH(kit::ProgramInfo, info);
    // The window manager's framing races with Qt reading its events: several starts.
    for (int start = 0; start < 3; ++start) {
        auto w = make_kit_window(info);
        CHECKED(show_and_settle(w.get()));
        CHECKED(verify_qt_agrees(w.get(), QStringLiteral("start %1").arg(start + 1)));
    }
}

void TestWindowManager::drop_down_lists_open_under_their_box_data() {
    QTest::addColumn<kit::ProgramInfo>("info");
    QTest::newRow("brenholt") << brenholt::program_info();
    QTest::newRow("pelcora") << pelcora::program_info();
}

void TestWindowManager::drop_down_lists_open_under_their_box() {
    QFETCH(kit::ProgramInfo, info);
    auto w = make_kit_window(info);
    const QList<QComboBox*> combos = w->findChildren<QComboBox*>();
    QVERIFY(!combos.isEmpty());
    CHECKED(show_and_settle(w.get()));
    for (QComboBox* combo : combos) {
        if (!combo->isVisible() || combo->count() == 0) continue;
        CHECKED(verify_list_under_box(combo, combo->currentText() + QStringLiteral(" list")));
    }
    // Right after one drag of the title bar.
    auto* bar = w->findChild<kit::TitleBar*>();
    QVERIFY(bar);
    const QPoint before = server_rect(w.get()).topLeft();
    CHECKED(drag_title_bar(bar, 60, 40));
    QVERIFY2(QTest::qWaitFor([&] { return server_rect(w.get()).topLeft() == before + QPoint(60, 40); }, DEADLINE_MS),
             qPrintable(QStringLiteral("dragged from (%1, %2) to ").arg(before.x()).arg(before.y()) +
                        text(server_rect(w.get()))));
    CHECKED(verify_qt_agrees(w.get(), QStringLiteral("after a drag")));
    for (QComboBox* combo : combos) {
        if (!combo->isVisible() || combo->count() == 0) continue;
        CHECKED(verify_list_under_box(combo, combo->currentText() + QStringLiteral(" list after a drag")));
    }
}

void TestWindowManager::growth_keeps_the_top_left_corner_data() { kit_programs(); }

void TestWindowManager::growth_keeps_the_top_left_corner() {
    QFETCH(kit::ProgramInfo, info);
    auto w = make_kit_window(info);
    CHECKED(show_and_settle(w.get()));
    CHECKED(verify_growth_keeps_corner(w.get(), QStringLiteral("the window")));
}

QPoint TestWindowManager::store_vondrel_position(int sixths_x, int sixths_y) {
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint at = avail.topLeft() + QPoint(avail.width() * sixths_x / 6, avail.height() * sixths_y / 6);
    // No coordinates and no automatic location: the widget asks no server for anything.
    const QByteArray json = QStringLiteral(R"({"latitude": "", "longitude": "", "auto_location": false, )"
                                           R"("allow_ip_fallback": false, "window_x": %1, "window_y": %2})")
                                .arg(at.x())
                                .arg(at.y())
                                .toUtf8();
    [&] { QVERIFY(kit::io::write_atomic(vondrel::_config_path(), json).ok()); }();
    return at;
}

namespace {

std::optional<QPoint> stored_position() {
    QFile f(vondrel::_config_path());
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const kit::Result<kit::json::Value> read = kit::json::parse(f.readAll());
    if (!read) return std::nullopt;
    const kit::json::Value& v = *read;
    if (!v.is_object() || !v.contains("window_x") || !v.contains("window_y")) return std::nullopt;
    if (!v["window_x"].is_number_integer() || !v["window_y"].is_number_integer()) return std::nullopt;
    return QPoint(v["window_x"].get<int>(), v["window_y"].get<int>());
}

}  // namespace

void TestWindowManager::vondrel_keeps_and_restores_its_position() {
    const QPoint stored = store_vondrel_position(1, 1);
    {
        vondrel::Vondrel w;
        CHECKED(show_and_settle(&w));
        QCOMPARE(server_rect(&w).topLeft(), stored);
        CHECKED(verify_qt_agrees(&w, QStringLiteral("first start")));
        // The position is saved a quarter of a second after the window stops moving: wait for
        // that save, then for anything a late move would write.
        QVERIFY(QTest::qWaitFor([&] { return !vondreltest::timer(w, "posSaveTimer")->isActive(); }, DEADLINE_MS));
        (void)QTest::qWaitFor([&] { return vondreltest::timer(w, "posSaveTimer")->isActive(); }, 600);
        QVERIFY(QTest::qWaitFor([&] { return !vondreltest::timer(w, "posSaveTimer")->isActive(); }, DEADLINE_MS));
        QCOMPARE(stored_position(), std::optional<QPoint>(stored));
    }
    {
        vondrel::Vondrel again;
        CHECKED(show_and_settle(&again));
        QCOMPARE(server_rect(&again).topLeft(), stored);
        CHECKED(verify_qt_agrees(&again, QStringLiteral("next start")));
    }
}

// A position saved on a larger screen, where only the window's top-left corner would show on this
// one: the whole window opens on the work area, and that is the position saved.
void TestWindowManager::vondrel_opens_whole_from_a_larger_screens_place() {
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint stored = avail.bottomRight() - QPoint(65, 67);
    const QByteArray json = QStringLiteral(R"({"latitude": "", "longitude": "", "auto_location": false, )"
                                           R"("allow_ip_fallback": false, "window_x": %1, "window_y": %2})")
                                .arg(stored.x())
                                .arg(stored.y())
                                .toUtf8();
    QVERIFY(kit::io::write_atomic(vondrel::_config_path(), json).ok());
    vondrel::Vondrel w;
    // Where it opens, before a row's text can widen it.
    const QRect opened(w.pos(), w.size());
    QVERIFY2(avail.adjusted(10, 10, -10, -10).contains(opened), qPrintable(text(opened)));
    CHECKED(show_and_settle(&w));
    const QRect shown = server_rect(&w);
    QVERIFY2(avail.contains(shown),
             qPrintable(QStringLiteral("the window stands at ") + text(shown) + QStringLiteral(", the work area is ") + text(avail)));
    CHECKED(verify_qt_agrees(&w, QStringLiteral("opened from a larger screen's place")));
    QVERIFY(QTest::qWaitFor([&] { return !vondreltest::timer(w, "posSaveTimer")->isActive(); }, DEADLINE_MS));
    (void)QTest::qWaitFor([&] { return vondreltest::timer(w, "posSaveTimer")->isActive(); }, 600);
    QVERIFY(QTest::qWaitFor([&] { return !vondreltest::timer(w, "posSaveTimer")->isActive(); }, DEADLINE_MS));
    QCOMPARE(stored_position(), std::optional<QPoint>(opened.topLeft()));
}

void TestWindowManager::vondrel_grows_in_place() {
    store_vondrel_position(1, 2);
    vondrel::Vondrel w;
    CHECKED(show_and_settle(&w));
    CHECKED(verify_growth_keeps_corner(&w, QStringLiteral("vondrel")));
}

void TestWindowManager::vondrel_dialogs_open_beside_the_widget() {
    store_vondrel_position(2, 2);
    vondrel::Vondrel w;
    CHECKED(show_and_settle(&w));
    const QRect widget = server_rect(&w);

    const std::pair<QString, std::function<void()>> dialogs[] = {
        {QStringLiteral("about"), [&] { w.open_about(); }},
        {QStringLiteral("settings"), [&] { w.open_settings(); }},
    };
    for (const auto& [name, open] : dialogs) {
        QString problem = QStringLiteral("did not open");
        // The dialog runs its own event loop: look at it from inside, then close it.
        QTimer::singleShot(0, [&] {
            QDialog* dialog = nullptr;
            if (!QTest::qWaitFor([&] { return (dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())); },
                                 DEADLINE_MS))
                return;
            if (!QTest::qWaitForWindowExposed(dialog)) return;
            QRect where;
            const bool beside = QTest::qWaitFor(
                [&] {
                    where = server_rect(dialog);
                    return widget.contains(where.center()) && qt_rect(dialog) == where;
                },
                DEADLINE_MS);
            problem = beside ? QString()
                             : QStringLiteral("opens at ") + text(where) + QStringLiteral(" (Qt: ") +
                                   text(qt_rect(dialog)) + QStringLiteral("), the widget is at ") + text(widget);
            dialog->reject();
        });
        open();
        QVERIFY2(problem.isEmpty(), qPrintable(name + QStringLiteral(" dialog ") + problem));
    }
}

namespace {

// A stand-in for a system tray on its own connection to the display: all that vondrel follows of
// a tray is who owns the selection _NET_SYSTEM_TRAY_S<screen>.
class TraySelectionOwner {
public:
    TraySelectionOwner() {
        int screen = 0;
        _c = xcb_connect(nullptr, &screen);
        auto it = xcb_setup_roots_iterator(xcb_get_setup(_c));
        for (int i = 0; i < screen; ++i) xcb_screen_next(&it);
        const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(_c, xcb_intern_atom(_c, 0, uint16_t(name.size()), name.constData()), nullptr);
        _selection = atom ? atom->atom : XCB_NONE;
        free(atom);
        _window = xcb_generate_id(_c);
        xcb_create_window(_c, XCB_COPY_FROM_PARENT, _window, it.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(_c, _window, _selection, XCB_CURRENT_TIME);
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(_c, xcb_get_selection_owner(_c, _selection), nullptr);
        _owns = owner && owner->owner == _window;
        free(owner);
    }
    ~TraySelectionOwner() { quit(); }
    bool owns() const { return _owns; }
    // The tray's window goes while its program runs on.
    void destroy_window() {
        xcb_destroy_window(_c, _window);
        xcb_flush(_c);
    }
    // The tray's program ends (or dies): its connection closes.
    void quit() {
        if (_c) xcb_disconnect(_c);
        _c = nullptr;
    }

private:
    xcb_connection_t* _c = nullptr;
    xcb_window_t _window = XCB_NONE;
    xcb_atom_t _selection = XCB_NONE;
    bool _owns = false;
};

}  // namespace

// The hide button and the hidden widget follow a tray that comes, goes, restarts and is replaced,
// as the X server reports the owner of the tray selection (wm_check.sh runs this before any tray).
void TestWindowManager::vondrel_follows_the_tray_selection() {
    vondrel::override_tray_availability(std::nullopt);
    QVERIFY2(!vondrel::tray_available(), "a system tray already runs on this display");
    vondrel::Vondrel w;
    QPushButton* hide = vondreltest::title_button(w, vondrel::TitleBar::Hide);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(!hide->isEnabled());

    auto tray = std::make_unique<TraySelectionOwner>();
    QVERIFY(tray->owns());
    QVERIFY(QTest::qWaitFor([&] { return hide->isEnabled(); }, DEADLINE_MS));
    w.hide_to_tray();
    QVERIFY(!w.isVisible());
    // Its program ends: the widget comes back, with no way to hide.
    tray->quit();
    QVERIFY(QTest::qWaitFor([&] { return w.isVisible() && !hide->isEnabled(); }, DEADLINE_MS));

    // A tray started again; then a second one takes the selection over from it: still a tray.
    tray = std::make_unique<TraySelectionOwner>();
    QVERIFY(QTest::qWaitFor([&] { return hide->isEnabled(); }, DEADLINE_MS));
    auto successor = std::make_unique<TraySelectionOwner>();
    QVERIFY(successor->owns());
    tray.reset();
    QTest::qWait(200);
    QVERIFY(hide->isEnabled());
    QVERIFY(vondrel::tray_available());
    // The new tray's window goes while its program lives on.
    w.hide_to_tray();
    successor->destroy_window();
    QVERIFY(QTest::qWaitFor([&] { return w.isVisible() && !hide->isEnabled(); }, DEADLINE_MS));
    QVERIFY(!vondrel::tray_available());
}

QTEST_MAIN(TestWindowManager)
#include "test_window_manager.moc"
