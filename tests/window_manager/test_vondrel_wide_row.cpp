// vondrel under a real X server with a reparenting window manager (run by wm_check.sh under Xvfb
// with openbox, at several scales): a zone name that makes the TIME row as wide as the screen. The
// window manager moves the widget on the way (placing it, keeping the grown window on the screen);
// none of those moves may become the place the user chose.

#include "conditions/endpoints.h"
#include "conditions/settings_file.h"
#include "window/style_sheet.h"
#include "window/vondrel_window.h"

#include "io/atomic_file.h"
#include "json/json_text.h"
#include "platform/window_frames.h"
#include "support/http_server.h"
#include "support/pixel_check.h"
#include "support/temp_home.h"
#include "support/vondrel/forecast_fixture.h"
#include "support/vondrel/window_probe.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

constexpr int DEADLINE_MS = 10000;

std::optional<QPoint> stored_position() {
    QFile f(vondrel::_config_path());
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const kit::Result<kit::json::Value> read = kit::json::parse(f.readAll());
    if (!read || !read->is_object()) return std::nullopt;
    const kit::json::Value& v = *read;
    if (!v.contains("window_x") || !v["window_x"].is_number_integer() || !v["window_y"].is_number_integer())
        return std::nullopt;
    return QPoint(v["window_x"].get<int>(), v["window_y"].get<int>());
}

QString text(QPoint p) { return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y()); }

// Waits for the position save a quarter of a second after the window stops moving, then for
// anything a late move would write.
bool settle_saves(QWidget& w) {
    QTimer* save = vondreltest::timer(w, "posSaveTimer");
    if (!QTest::qWaitFor([&] { return !save->isActive(); }, DEADLINE_MS)) return false;
    (void)QTest::qWaitFor([&] { return save->isActive(); }, 1000);
    return QTest::qWaitFor([&] { return !save->isActive(); }, DEADLINE_MS);
}

}  // namespace

class TestVondrelWideRow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void keeps_the_users_place_past_a_screen_wide_row();
    void rows_whole_at_every_width();

private:
    std::unique_ptr<testsupport::TempHome> home;
    std::unique_ptr<testsupport::HttpServer> forecast;
};

void TestVondrelWideRow::initTestCase() {
    QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"), "run under X11: QT_QPA_PLATFORM=xcb");
    kit::platform::follow_window_frames();
}

void TestVondrelWideRow::init() {
    home = std::make_unique<testsupport::TempHome>();
    forecast = std::make_unique<testsupport::HttpServer>();
    vondrel::Endpoints e = vondrel::default_endpoints();
    e.forecast = forecast->url();
    vondrel::set_endpoints(e);
    // Xvfb has no system tray: the widget stays shown, as on such a desktop.
    vondrel::override_tray_availability(false);
    testsupport::install_night_look(vondrel::NIGHT_QSS());
}

void TestVondrelWideRow::cleanup() {
    vondrel::override_tray_availability(std::nullopt);
    vondrel::set_endpoints(vondrel::default_endpoints());
    forecast.reset();
    home.reset();
}

void TestVondrelWideRow::keeps_the_users_place_past_a_screen_wide_row() {
    QByteArray wide = FORECAST_REPLY;
    wide.replace("\"Europe/Berlin\"", '"' + QByteArray(vondrel::ZONE_NAME_MAX_CHARS - 7, 'W') + "/Zone_X\"");
    forecast->set_script({testsupport::HttpReply::json(wide)});
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    // (100, 88) on a 1366 x 768 screen at scale 2.
    const QPoint stored = avail.topLeft() + QPoint(avail.width() * 100 / 683, avail.height() * 88 / 384);
    const QByteArray json = QStringLiteral(R"({"latitude": "52.52", "longitude": "13.42", "auto_location": false, )"
                                           R"("refresh_minutes": 60, "window_x": %1, "window_y": %2})")
                                .arg(stored.x())
                                .arg(stored.y())
                                .toUtf8();
    QVERIFY(kit::io::write_atomic(vondrel::_config_path(), json).ok());

    vondrel::Vondrel w;
    // Where it opens: the stored place, or, where the window does not fit whole there (at a large
    // scale it is taller), as near to it as it is whole, which is then the place kept.
    const QPoint opened = w.pos();
    w.show();
    // As the launcher does: the reply may come in before the window manager has placed the window.
    vondrel::KeyValueRow* time = vondreltest::row(w, "r_time");
    QVERIFY(QTest::qWaitFor([&] { return time->v->text().contains(QStringLiteral("Zone_X")); }, DEADLINE_MS));
    // Fitted to the row within moments, where the row fills the screen.
    (void)QTest::qWaitFor([&] { return w.width() >= avail.width() - 40; }, 2000);
    if (w.width() < avail.width() - 40) QSKIP("the TIME row does not fill this screen at this scale");
    QVERIFY(settle_saves(w));
    QVERIFY2(stored_position() == opened, qPrintable(QStringLiteral("saved %1, the user put it at %2, it opened at %3")
                                                         .arg(stored_position() ? text(*stored_position()) : QStringLiteral("nothing"),
                                                              text(stored), text(opened))));

    // The row narrows again: the widget goes back to where it opened.
    forecast->set_script({testsupport::HttpReply::json(FORECAST_REPLY)});
    w.refresh();
    QVERIFY(QTest::qWaitFor([&] { return time->v->text().contains(QStringLiteral("Europe/Berlin")); }, DEADLINE_MS));
    QVERIFY2(QTest::qWaitFor([&] { return w.pos() == opened; }, DEADLINE_MS),
             qPrintable(QStringLiteral("at %1, it opened at %2").arg(text(w.pos()), text(opened))));
    QVERIFY(settle_saves(w));
    QCOMPARE(stored_position(), std::optional<QPoint>(opened));
}

// At a fractional scale the X server gets the window's edges in whole pixels of the screen, and the
// window may come out a pixel narrower than it asked for: whatever width a row's value sets, it
// stays on one line, and no row's lines are taller than the row.
void TestVondrelWideRow::rows_whole_at_every_width() {
    forecast->set_script({testsupport::HttpReply::json(FORECAST_REPLY)});
    QVERIFY(kit::io::write_atomic(vondrel::_config_path(),
                                  R"({"latitude": "52.52", "longitude": "13.42", "auto_location": false, "refresh_minutes": 60})")
                .ok());
    vondrel::Vondrel w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    vondrel::KeyValueRow* loc = vondreltest::row(w, "r_loc");
    const QRect avail = w.screen()->availableGeometry();
    QString text = QStringLiteral("GeoClue: not running | IP: the service could not be reached");
    for (int i = 0; i < 24; ++i, text += QLatin1Char(i % 5 ? 'n' : ' ')) {
        loc->v->setText(text);
        // Until the window system has answered the last resize and nothing moves.
        QSize last;
        for (int calm = 0, round = 0; calm < 5 && round < 100; ++round) {
            QTest::qWait(50);
            calm = w.size() == last ? calm + 1 : 0;
            last = w.size();
        }
        if (loc->v->sizeHint().width() + loc->key_room() + 40 > avail.width()) break;
        for (vondrel::KeyValueRow* row : vondreltest::display_rows(w)) {
            QVERIFY2(row->v->height() >= row->v->heightForWidth(row->v->width()),
                     qPrintable(row->k->text() + ": lines taller than the row at window width " + QString::number(w.width())));
        }
        QVERIFY2(loc->v->shown_lines().size() == 1,
                 qPrintable(QStringLiteral("\"%1\" wrapped at window width %2, label %3 of %4")
                                .arg(text)
                                .arg(w.width())
                                .arg(loc->v->width())
                                .arg(loc->v->sizeHint().width())));
    }
}

QTEST_MAIN(TestVondrelWideRow)
#include "test_vondrel_wide_row.moc"
