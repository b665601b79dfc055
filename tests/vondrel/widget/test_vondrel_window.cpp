#include "window/dialogs.h"
#include "window/key_value_row.h"
#include "window/style_sheet.h"
#include "window/title_bar.h"
#include "window/tray_popup.h"
#include "window/vondrel_window.h"

#include "conditions/autostart.h"
#include "conditions/clock.h"
#include "conditions/endpoints.h"
#include "conditions/failure.h"
#include "conditions/forecast.h"
#include "conditions/identity.h"
#include "conditions/scheduling.h"
#include "conditions/settings_file.h"

#include "support/time_bounds.h"
#include "support/vondrel/forecast_fixture.h"
#include "io/atomic_file.h"
#include "support/file_limits.h"
#include "support/fit_check.h"
#include "support/http_server.h"
#include "support/pixel_check.h"
#include "support/temp_home.h"
#include "support/vondrel/window_probe.h"
#include "widgets/colours.h"
#include "widgets/line_edit.h"
#include "widgets/palette.h"

#include <QApplication>
#include <QButtonGroup>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QToolTip>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>

Q_DECLARE_METATYPE(testsupport::HttpReply)

using kit::json::Value;
using testsupport::HttpReply;
using testsupport::HttpServer;
using namespace vondrel;
using namespace vondreltest;

namespace {

// A platform source that waits until its thread is asked to stop (a lookup that never ends by
// itself), then fails.
Coordinates endless_platform() {
    while (!QThread::currentThread()->isInterruptionRequested()) QThread::msleep(20);
    throw Failure(QStringLiteral("stopped"));
}

// Rejects a modal dialog that a check left open, so that a failed check ends its test.
auto close_when_done(QDialog* d) {
    return qScopeGuard([d] {
        if (d->isVisible()) d->reject();
    });
}

// Waits until the window's forecast request, and any asked for while it ran, is back.
void settle(Vondrel& w, int timeout_ms = 10000) {
    QTRY_VERIFY_WITH_TIMEOUT(!WindowProbe::forecast_worker(w) && !row(w, "r_time")->v->text().startsWith(QStringLiteral("Refreshing\u2026")), timeout_ms);
}

// The moment of the recorded reply: 21:45 in Berlin.
const QDateTime REPLY_TIME(QDate(2026, 12, 15), QTime(20, 45), QTimeZone::utc());

// A clock that runs from `start` on.
std::function<QDateTime()> clock_from(const QDateTime& start) {
    return [start, since = QDateTime::currentDateTimeUtc()] { return start.addMSecs(since.msecsTo(QDateTime::currentDateTimeUtc())); };
}

// The brightest red a widget paints: its text's colour.
int brightest_red(const QImage& image) {
    const QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int red = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) red = std::max(red, qRed(img.pixel(x, y)));
    return red;
}
int brightest_red(QWidget* w) { return brightest_red(w->grab().toImage()); }
// The kit's dim red: figures that are not current are painted no brighter.
const int DIM_RED = QColor(kit::C_RED_DIM).red();

// The four rows whose figures come from the reply.
QList<KeyValueRow*> figure_rows(const QWidget& w) { return display_rows(w, Vondrel::RowRole::Figure); }

}  // namespace

class TestVondrelWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void builds_its_rows_and_title_bar();
    void rows_stand_in_order_between_dividers();
    void refreshes_from_the_forecast_service();
    void failed_fetch_keeps_the_other_rows_data();
    void failed_fetch_keeps_the_other_rows();
    void sun_and_moon_turn_at_the_sites_midnight();
    void time_row_tells_the_time_now();
    void no_coordinates_means_no_request();
    void refresh_period_data();
    void refresh_period();
    void locates_then_refreshes();
    void one_lookup_at_a_time_and_its_failure();
    void quits_cleanly_during_a_lookup();
    void first_request_waits_for_the_shown_window();
    void stays_responsive_during_a_slow_request();
    void keeps_its_width_while_refreshing();
    void quits_at_once_during_a_request_data();
    void quits_at_once_during_a_request();
    void units_change_redraws_the_rows_at_once();
    void window_flags_follow_the_setting();
    void fades_in_once();
    void remembers_its_position();
    void window_managers_answers_are_not_the_users_place();
    void the_first_place_is_the_desktops();
    void restores_a_stored_position_data();
    void restores_a_stored_position();
    void tray_popup_syncs_and_toggles_autostart();
    void popup_offsets_that_are_no_integers_data();
    void popup_offsets_that_are_no_integers();
    void hides_only_with_a_tray();
    void hide_button_is_disabled_without_a_tray();
    void hide_button_follows_the_tray();
    void autostart_failure_stays_until_a_change_goes_through();
    void failed_saves_show_in_the_loc_row();
    void settings_reset_is_told_data();
    void settings_reset_is_told();
    void settings_reset_outlasts_a_restart();
    void settings_file_it_cannot_keep_is_never_written_over();
    void a_full_disk_is_told();
    void a_passing_failure_resets_nothing();
    void kept_file_note_names_only_a_file_beside_the_settings();
    void location_failure_names_what_failed_last_data();
    void location_failure_names_what_failed_last();
    void wrong_type_settings_are_told();
    void settings_texts_plain_or_refused();
    void long_settings_texts_never_hold_up_the_window();
    void typed_coordinates_are_kept();
    void half_a_coordinate_pair_is_refused();
    void settings_refuse_bad_coordinates_data();
    void settings_refuse_bad_coordinates();
    void keyboard_in_the_dialogs();
    void settings_dialog_values_data();
    void settings_dialog_values();
    void accepted_settings_take_effect();
    void about_dialog_links_the_maker();
    void dialog_spin_box_ignores_the_unfocused_wheel();
    void everything_is_red_on_black();
    void clamps_with_the_shown_size();
    void comes_back_whole_when_the_screens_change();
    void context_menu_look();
    void focused_buttons_show_a_frame();
    void settings_of_many_keys_show_the_window_at_once();

private:
    // Writes the settings file before the window reads it.
    void write_settings(const QByteArray& json);
    std::unique_ptr<Vondrel> make_window();

    std::unique_ptr<testsupport::TempHome> home;
    std::unique_ptr<HttpServer> forecast;
    std::unique_ptr<HttpServer> ip;
};

void TestVondrelWindow::initTestCase() {
    testsupport::install_night_look(NIGHT_QSS());
}

void TestVondrelWindow::init() {
    home = std::make_unique<testsupport::TempHome>();
    forecast = std::make_unique<HttpServer>(QList<HttpReply>{HttpReply::json(FORECAST_REPLY)});
    ip = std::make_unique<HttpServer>(QList<HttpReply>{HttpReply::error(503)});
    Endpoints e = default_endpoints();
    e.forecast = forecast->url();
    e.ipgeo_1 = e.ipgeo_2 = e.ipgeo_3 = ip->url();
    e.maker = QStringLiteral("https://maker.example/<night>");
    set_endpoints(e);
    LocationWorker::set_platform_source([]() -> Coordinates { throw Failure(QStringLiteral("no service")); });
    override_tray_availability(true);
    // The TIME row tells the time at the site: the time of the recorded reply.
    set_clock([] { return REPLY_TIME; });
}

void TestVondrelWindow::cleanup() {
    set_clock({});
    LocationWorker::set_platform_source({});
    override_tray_availability(std::nullopt);
    set_endpoints(default_endpoints());
    forecast.reset();
    ip.reset();
    home.reset();
}

void TestVondrelWindow::write_settings(const QByteArray& json) {
    QVERIFY(kit::io::write_atomic(_config_path(), json).ok());
}

std::unique_ptr<Vondrel> TestVondrelWindow::make_window() { return std::make_unique<Vondrel>(); }

void TestVondrelWindow::builds_its_rows_and_title_bar() {
    write_settings(R"({"auto_location": false, "allow_ip_fallback": false})");
    auto w = make_window();
    // 480 x 246, or taller when the rows need it.
    QCOMPARE(w->width(), 480);
    QVERIFY(w->height() >= 246);
    QCOMPARE(w->height(), std::max(246, w->minimumSizeHint().height()));
    QCOMPARE(outer_frame(*w)->objectName(), QStringLiteral("rootFrame"));
    const QList<KeyValueRow*> rows = display_rows(*w);
    for (int i = 0; i < rows.size(); ++i) {
        QVERIFY(rows[i]);
        QCOMPARE(rows[i]->k->text(), QString::fromLatin1(Vondrel::rows()[std::size_t(i)].key));
        QCOMPARE(rows[i]->k->width(), 86);
        QCOMPARE(rows[i]->v->textFormat(), Qt::PlainText);
        QCOMPARE(rows[i]->v->textInteractionFlags(), Qt::TextSelectableByMouse);
        QCOMPARE(rows[i]->v->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    }
    // Empty coordinates: a lookup starts, and without fallback it fails with the platform's text.
    QTRY_COMPARE(row(*w, "r_time")->v->text(), QStringLiteral("Location failed (is the desktop's location service on?)"));
    QCOMPARE(row(*w, "r_loc")->v->text(), QStringLiteral("Location service failed: no service"));
    QCOMPARE(row(*w, "r_sky")->v->text(), QStringLiteral("\u2014"));
    QCOMPARE(ip->request_count(), 0);

    QCOMPARE(caption(*title_bar(*w))->text(), QStringLiteral("VONDREL"));
    QStringList texts;
    for (QPushButton* b : title_buttons(*w)) {
        texts << b->text();
        QVERIFY(!b->isHidden());
    }
    QCOMPARE(texts, (QStringList{"\u21bb", "\u2261", "i", "-", "x"}));
    QCOMPARE(title_button(*w, TitleBar::About)->objectName(), QStringLiteral("infoBtn"));
    TitleBar close_only(nullptr, "ABOUT", TitleBar::Close);
    QVERIFY(title_button(close_only, TitleBar::Refresh)->isHidden() && title_button(close_only, TitleBar::Hide)->isHidden() &&
            !title_button(close_only, TitleBar::Close)->isHidden());

    // A left drag on the caption moves the window; a press on a button does not.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const QPoint start = w->pos();
    QTest::mousePress(title_bar(*w), Qt::LeftButton, {}, QPoint(20, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 40), title_bar(*w)->mapToGlobal(QPointF(60, 40)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(title_bar(*w), &move);
    QTest::mouseRelease(title_bar(*w), Qt::LeftButton, {}, QPoint(60, 40));
    QCOMPARE(w->pos(), start + QPoint(40, 30));
    QSignalSpy refreshes(title_bar(*w), &TitleBar::sig_refresh);
    QTest::mouseClick(title_button(*w, TitleBar::Refresh), Qt::LeftButton);
    QCOMPARE(refreshes.size(), 1);
    QVERIFY(!WindowProbe::dragging(*title_bar(*w)));
}

// Under the title bar the rows, top to bottom, with a divider after each the window lists one after;
// every row in the window's 12 pt fonts.
void TestVondrelWindow::rows_stand_in_order_between_dividers() {
    write_settings(R"({"auto_location": false, "allow_ip_fallback": false})");
    auto w = make_window();
    const QLayout* layout = outer_frame(*w)->layout();
    QVERIFY(layout);
    QCOMPARE(layout->itemAt(0)->widget(), title_bar(*w));
    QStringList order;
    for (int i = 1; i < layout->count(); ++i) {
        const QWidget* item = layout->itemAt(i)->widget();
        QVERIFY2(item, "only widgets stand under the title bar");
        order << item->objectName();
        if (item->objectName() == "sep") QCOMPARE(item->height(), 1);
    }
    QStringList listed;
    for (const Vondrel::Row& r : Vondrel::rows()) {
        listed << QString::fromLatin1(r.name);
        if (r.divider_after) listed << "sep";
    }
    QCOMPARE(order, listed);
    for (const QString& name : order) {
        if (name == "sep") continue;
        const KeyValueRow* r = row(*w, qPrintable(name));
        QCOMPARE(r->k->font().family(), QStringLiteral("Calibri"));
        QCOMPARE(r->k->font().pointSize(), 12);
        QCOMPARE(r->k->font().weight(), QFont::Weight(800));
        QCOMPARE(r->v->font().family(), QStringLiteral("Calibri"));
        QCOMPARE(r->v->font().pointSize(), 12);
    }
}

void TestVondrelWindow::refreshes_from_the_forecast_service() {
    write_settings(R"({"latitude": " 52.52", "longitude": "+13.42 ", "auto_location": false, "last_loc_source": "IP"})");
    auto w = make_window();
    settle(*w);
    QCOMPARE(forecast->request_count(), 1);
    QVERIFY(forecast->requests()[0].startsWith("/v1/forecast?latitude=52.52&longitude=%2B13.42&timezone=auto&current="));
    QCOMPARE(row(*w, "r_time")->v->text(), QStringLiteral("2026-12-15T21:45 (Europe/Berlin) [IP]"));
    QCOMPARE(row(*w, "r_loc")->v->text(), QStringLiteral("52.52, +13.42"));
    QCOMPARE(row(*w, "r_sky")->v->text(), QStringLiteral("Mainly clear | Temp 2.4\u00b0C | Cloud 12%"));
    QCOMPARE(row(*w, "r_pres")->v->text(), QStringLiteral("1021.6 hPa \u2191 (+0.8/3h) | Sfc 1016.9 hPa"));
    QVERIFY(row(*w, "r_sun")->v->text().startsWith("Rise "));
    // Units come from the settings at every pass.
    WindowProbe::cfg(*w)["units"] = "imperial";
    w->refresh();
    settle(*w);
    QCOMPARE(row(*w, "r_wind")->v->text(), QStringLiteral("5 mph @ 245\u00b0"));
    // A reply carrying markup shows it as text.
    // A reply carrying markup shows it as text (the time is this computer's, at the reply's offset).
    forecast->set_script({HttpReply::json(R"({"timezone": "<img src=x>", "utc_offset_seconds": 3600, "current": {"time": "<b>t</b>"}})")});
    w->refresh();
    settle(*w);
    QCOMPARE(row(*w, "r_time")->v->text(), QStringLiteral("2026-12-15T21:45 (<img src=x>) [IP]"));
    QCOMPARE(row(*w, "r_time")->v->textFormat(), Qt::PlainText);
    // A zone name of nearly a MiB reaches the row as its first 64 characters.
    forecast->set_script({HttpReply::json(R"({"timezone": ")" + QByteArray(1000000, 'Z') + R"(", "utc_offset_seconds": 3600, "current": {"time": "t"}})")});
    w->refresh();
    settle(*w);
    QCOMPARE(row(*w, "r_time")->v->text(), "2026-12-15T21:45 (" + QString(ZONE_NAME_MAX_CHARS, 'Z') + ") [IP]");
}

void TestVondrelWindow::failed_fetch_keeps_the_other_rows_data() {
    QTest::addColumn<HttpReply>("reply");
    QTest::addColumn<QString>("reason");  // start of the LAT/LON text
    QTest::newRow("server error") << HttpReply::error(500) << "The service answered with error 500";
    QTest::newRow("client error") << HttpReply::error(400) << "The service answered with error 400";
    // The service says what it refused: that shows.
    QTest::newRow("refusal with its reason")
        << HttpReply::error(400, R"({"error": true, "reason": "Latitude must be in range of -90 to 90°. Given: 91.0."})")
        << "Error 400: Latitude must be in range of -90 to 90°. Given: 91.0.";
    QTest::newRow("long reason over lines") << HttpReply::error(400, R"({"error": true, "reason": "Cannot\n  )" + QByteArray(200, 'x') + R"("})")
                                            << "Error 400: Cannot xxxx";
    QTest::newRow("reason that is no text") << HttpReply::error(400, R"({"error": true, "reason": {"a": 1}})")
                                            << "The service answered with error 400";
    QTest::newRow("error page") << HttpReply::error(502, "<html>Bad Gateway</html>") << "The service answered with error 502";
    QTest::newRow("broken json") << HttpReply::json(R"({"current": {"time": )") << "";
    QTest::newRow("not an object") << HttpReply::json("[1, 2, 3]") << "reply is not a JSON object";
    QTest::newRow("weather code not a number") << HttpReply::json(R"({"current": {"weather_code": "sunny"}})")
                                               << "weather code is not a number";
    QTest::newRow("a failure longer than the row keeps")
        << HttpReply::json(R"({"current": {"weather_code": ")" + QByteArray(200, 'x') + R"("}})")
        << "weather code is not a number: xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
    QTest::newRow("100 MiB reply") << HttpReply::stream(QByteArray(1 << 20, ' '), 100, HttpReply::Framing::length)
                                   << "Reply too large (over 1 MiB)";
    QTest::newRow("endless reply") << HttpReply::stream(QByteArray(1024, ' '), -1, HttpReply::Framing::chunked)
                                   << "Reply too large (over 1 MiB)";
    QTest::newRow("header line without end") << HttpReply::long_head("X-Pad: " + QByteArray(1024, 'a'), -1)
                                             << "Reply headers too large";
}

void TestVondrelWindow::failed_fetch_keeps_the_other_rows() {
    QFETCH(HttpReply, reply);
    QFETCH(QString, reason);
    write_settings(R"({"latitude": "52.52", "longitude": "13.42", "auto_location": false})");
    // A good reply, then the failure: the server fails after it has answered once.
    forecast->set_script({HttpReply::json(FORECAST_REPLY), reply});
    auto w = make_window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    settle(*w);
    QCOMPARE(row(*w, "r_time")->v->text(), QStringLiteral("2026-12-15T21:45 (Europe/Berlin)"));
    const QString sky = row(*w, "r_sky")->v->text();
    const QString moon = row(*w, "r_moon")->v->text();
    QVERIFY(sky.startsWith("Mainly clear"));
    const int bright = brightest_red(row(*w, "r_sky")->v);
    QVERIFY2(bright > DIM_RED + 60, qPrintable(QString::number(bright)));
    // An hour later the request fails.
    set_clock([] { return REPLY_TIME.addSecs(3600); });
    w->refresh();
    settle(*w);
    // The figures stay, dimmed, and the TIME row says when they are from.
    QCOMPARE(row(*w, "r_time")->v->text(), QStringLiteral("2026-12-15T22:45 (Europe/Berlin) | Fetch failed: figures from 21:45"));
    QVERIFY2(row(*w, "r_loc")->v->text().startsWith(reason), qPrintable(row(*w, "r_loc")->v->text()));
    QVERIFY(!row(*w, "r_loc")->v->text().isEmpty());
    QVERIFY(row(*w, "r_loc")->v->text().toUcs4().size() <= 80);
    QCOMPARE(row(*w, "r_sky")->v->text(), sky);
    for (KeyValueRow* r : figure_rows(*w)) {
        const int red = brightest_red(r->v);
        QVERIFY2(red > 0 && red <= DIM_RED, qPrintable(r->k->text() + QString::number(red)));
    }
    QVERIFY(brightest_red(row(*w, "r_moon")->v) > DIM_RED + 60);
    QVERIFY_NIGHT_VISION(w.get(), "conditions window with dimmed figures");
    // Past the site's midnight it fails again: the day of the figures is said, and the sun and the
    // moon are worked out here for the new day, in the zone of the TIME row, not dimmed.
    const QDateTime later = REPLY_TIME.addSecs(3 * 3600);
    set_clock([later] { return later; });
    forecast->set_script({reply});
    w->refresh();
    settle(*w);
    QCOMPARE(row(*w, "r_time")->v->text(), QStringLiteral("2026-12-16T00:45 (Europe/Berlin) | Fetch failed: figures from 15 Dec 21:45"));
    const LocalRows now_there = local_rows(row_settings(WindowProbe::cfg(*w)), SiteZone{"Europe/Berlin", QTimeZone("Europe/Berlin")}, later);
    QCOMPARE(row(*w, "r_sun")->v->text(), now_there.sun);
    QCOMPARE(row(*w, "r_moon")->v->text(), now_there.moon);
    QVERIFY(now_there.moon != moon);
    QVERIFY(brightest_red(row(*w, "r_moon")->v) > DIM_RED + 60);
    QCOMPARE(row(*w, "r_sky")->v->text(), sky);
    QVERIFY(brightest_red(row(*w, "r_sky")->v) <= DIM_RED);
    // The next pass tries again: a good reply restores them.
    forecast->set_script({HttpReply::json(FORECAST_REPLY)});
    w->refresh();
    settle(*w);
    QCOMPARE(row(*w, "r_time")->v->text(), QStringLiteral("2026-12-16T00:45 (Europe/Berlin)"));
    for (KeyValueRow* r : figure_rows(*w)) QVERIFY(brightest_red(r->v) > DIM_RED + 60);
}

// The moon's rise and set in its row, without the phase before them.
QString moon_events(const QString& moon_row) { return moon_row.section(QStringLiteral(" | "), 3); }

// No request is needed for the sun and the moon: at the site's midnight their rows turn to the new
// day, after a good reply and after a failed one alike.
void TestVondrelWindow::sun_and_moon_turn_at_the_sites_midnight() {
    // Chatham, 45 minutes off the hour.
    QByteArray chatham = FORECAST_REPLY;
    chatham.replace(R"("timezone":"Europe/Berlin")", R"("timezone":"Pacific/Chatham")");
    chatham.replace(R"("utc_offset_seconds":3600)", R"("utc_offset_seconds":45900)");
    const QTimeZone zone("Pacific/Chatham");
    const SiteZone there{QStringLiteral("Pacific/Chatham"), zone};
    const QDateTime june_22 = QDate(2026, 6, 22).startOfDay(zone);
    const QDateTime june_23 = QDate(2026, 6, 23).startOfDay(zone);
    forecast->set_script({HttpReply::json(chatham)});
    write_settings(R"({"latitude": "-43.95", "longitude": "-176.56", "auto_location": false})");
    set_clock([june_22] { return june_22.addSecs(-3600); });
    auto w = make_window();
    settle(*w);
    QCOMPARE(row(*w, "r_time")->v->text(), QStringLiteral("2026-06-21T23:00 (Pacific/Chatham)"));
    const RowSettings site = row_settings(WindowProbe::cfg(*w));
    const LocalRows on_21st = local_rows(site, there, june_22.addSecs(-60));
    const LocalRows on_22nd = local_rows(site, there, june_22.addSecs(60));
    const LocalRows on_23rd = local_rows(site, there, june_23.addSecs(60));
    QVERIFY(moon_events(on_21st.moon) != moon_events(on_22nd.moon));
    QVERIFY(moon_events(on_22nd.moon) != moon_events(on_23rd.moon));
    QCOMPARE(moon_events(row(*w, "r_moon")->v->text()), moon_events(on_21st.moon));

    // A good reply shortly before midnight, then midnight passes with no request.
    set_clock(clock_from(june_22.addSecs(-2)));
    w->refresh();
    settle(*w);
    QTRY_COMPARE_WITH_TIMEOUT(row(*w, "r_time")->v->text(), QStringLiteral("2026-06-22T00:00 (Pacific/Chatham)"), 10000);
    QCOMPARE(moon_events(row(*w, "r_moon")->v->text()), moon_events(on_22nd.moon));
    QCOMPARE(row(*w, "r_sun")->v->text(), on_22nd.sun);

    // The next evening the request fails shortly before midnight: the figures stay dimmed with their
    // day, and the sun and the moon turn all the same.
    set_clock(clock_from(june_23.addSecs(-2)));
    forecast->set_script({HttpReply::error(503)});
    w->refresh();
    settle(*w);
    QCOMPARE(row(*w, "r_time")->v->text(), QStringLiteral("2026-06-22T23:59 (Pacific/Chatham) | Fetch failed: figures from 21 Jun 23:59"));
    QTRY_COMPARE_WITH_TIMEOUT(moon_events(row(*w, "r_moon")->v->text()), moon_events(on_23rd.moon), 10000);
    QCOMPARE(row(*w, "r_sun")->v->text(), on_23rd.sun);
    QCOMPARE(row(*w, "r_time")->v->text(), QStringLiteral("2026-06-23T00:00 (Pacific/Chatham) | Fetch failed: figures from 21 Jun 23:59"));
    QCOMPARE(forecast->request_count(), 3);
}

// The TIME row is the site's clock: it turns at every minute with no request, tells how old the
// figures are when they are, and after a failed first fetch names the zone of the sun and moon rows.
void TestVondrelWindow::time_row_tells_the_time_now() {
    write_settings(R"({"latitude": "52.52", "longitude": "13.42", "auto_location": false, "refresh_minutes": 60})");
    set_clock(clock_from(REPLY_TIME.addMSecs(58500)));
    auto w = make_window();
    settle(*w);
    QCOMPARE(row(*w, "r_time")->v->text(), QStringLiteral("2026-12-15T21:45 (Europe/Berlin)"));
    // One single-shot timer to the next minute, and nothing else waking the row.
    QTimer* minute = timer(*w, "minuteTimer");
    QVERIFY(minute && minute->isSingleShot() && minute->isActive());
    QVERIFY2(minute->remainingTime() <= 1500, qPrintable(QString::number(minute->remainingTime())));
    QTRY_COMPARE_WITH_TIMEOUT(row(*w, "r_time")->v->text(), QStringLiteral("2026-12-15T21:46 (Europe/Berlin)"), 5000);
    QVERIFY(minute->isActive() && minute->remainingTime() > 55000 && minute->remainingTime() <= 61000);
    QCOMPARE(forecast->request_count(), 1);

    // Three hours on without a pass (the computer slept): the time is now's, and the figures are
    // told as old and dimmed.
    set_clock([] { return REPLY_TIME.addSecs(3 * 3600); });
    minute->start(0);
    QTRY_COMPARE(row(*w, "r_time")->v->text(), QStringLiteral("2026-12-16T00:45 (Europe/Berlin) | figures from 15 Dec 21:45"));
    for (KeyValueRow* r : figure_rows(*w)) QVERIFY(brightest_red(r->v) <= DIM_RED);
    QCOMPARE(forecast->request_count(), 1);

    // A first fetch that fails: the time in the zone the sun and the moon are given in.
    w.reset();
    set_clock([] { return REPLY_TIME; });
    forecast->set_script({HttpReply::error(503)});
    w = make_window();
    settle(*w);
    const SiteZone here = computer_zone(REPLY_TIME);
    const RowSettings site = row_settings(WindowProbe::cfg(*w));
    QCOMPARE(row(*w, "r_time")->v->text(), site_time_text(site, here, REPLY_TIME) + QStringLiteral(" | Fetch failed"));
    QCOMPARE(row(*w, "r_sun")->v->text(), local_rows(site, here, REPLY_TIME).sun);
    QVERIFY(timer(*w, "minuteTimer")->isActive());
}

void TestVondrelWindow::no_coordinates_means_no_request() {
    write_settings(R"({"latitude": "   ", "longitude": "13.42", "auto_location": false, "allow_ip_fallback": false})");
    auto w = make_window();
    QTRY_COMPARE(row(*w, "r_time")->v->text(), QStringLiteral("Location failed (is the desktop's location service on?)"));
    w->refresh();
    QCOMPARE(row(*w, "r_time")->v->text(), QStringLiteral("Set location in Settings"));
    for (KeyValueRow* row : {row(*w, "r_loc"), row(*w, "r_sky"), row(*w, "r_dew"), row(*w, "r_pres"), row(*w, "r_wind"), row(*w, "r_sun"), row(*w, "r_moon")})
        QCOMPARE(row->v->text(), QStringLiteral("\u2014"));
    QCOMPARE(forecast->request_count(), 0);
}

void TestVondrelWindow::refresh_period_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("minutes");
    QTest::newRow("5") << QByteArray("5") << 5;
    QTest::newRow("60") << QByteArray("60") << 60;
    QTest::newRow("0") << QByteArray("0") << 5;
    QTest::newRow("null") << QByteArray("null") << 5;
    QTest::newRow("empty text") << QByteArray("\"\"") << 5;
    QTest::newRow("text 0") << QByteArray("\"0\"") << 1;
    QTest::newRow("-3") << QByteArray("-3") << 1;
    QTest::newRow("90") << QByteArray("90") << 60;
    QTest::newRow("7.9") << QByteArray("7.9") << 7;
    QTest::newRow("text 12 with blanks") << QByteArray("\" 12 \"") << 12;
    QTest::newRow("true") << QByteArray("true") << 1;
    QTest::newRow("text without a number") << QByteArray("\"soon\"") << 5;
    QTest::newRow("list") << QByteArray("[3]") << 5;
}

void TestVondrelWindow::refresh_period() {
    QFETCH(QByteArray, value);
    QFETCH(int, minutes);
    QCOMPARE(refresh_interval_ms(kit::json::parse(value).value()), minutes * 60000);
    write_settings("{\"refresh_minutes\": " + value + ", \"latitude\": \"1\", \"longitude\": \"2\", \"auto_location\": false}");
    auto w = make_window();
    QVERIFY(timer(*w, "refreshTimer")->isActive());
    QCOMPARE(timer(*w, "refreshTimer")->interval(), minutes * 60000);
    QVERIFY(!timer(*w, "refreshTimer")->isSingleShot());
}

void TestVondrelWindow::locates_then_refreshes() {
    LocationWorker::set_platform_source([]() -> Coordinates { return {51.5, -0.1275}; });
    auto w = make_window();
    QCOMPARE(row(*w, "r_time")->v->text(), QStringLiteral("Locating\u2026 (location service; IP fallback optional)"));
    QTRY_VERIFY(row(*w, "r_time")->v->text().endsWith(" [GeoClue]"));
    QCOMPARE(WindowProbe::cfg(*w)["latitude"], Value("51.500000"));
    QCOMPARE(WindowProbe::cfg(*w)["longitude"], Value("-0.127500"));
    QCOMPARE(WindowProbe::cfg(*w)["last_loc_source"], Value("WinRT"));
    QVERIFY(WindowProbe::cfg(*w)["last_loc_time"].is_number_integer());
    QVERIFY(WindowProbe::cfg(*w)["last_loc_time"].get<std::int64_t>() > 1700000000);
    const QByteArray file = kit::io::read_whole(WindowProbe::cfg_path(*w)).value();
    QVERIFY(file.contains("\"latitude\": \"51.500000\""));
    QVERIFY(forecast->requests().last().startsWith("/v1/forecast?latitude=51.500000&longitude=-0.127500&"));
    QCOMPARE(row(*w, "r_loc")->v->text(), QStringLiteral("51.500000, -0.127500"));

    // The IP services answer when the platform cannot.
    LocationWorker::set_platform_source([]() -> Coordinates { throw Failure(QStringLiteral("off")); });
    ip->set_script({HttpReply::json(R"({"success": true, "latitude": -26.2041, "longitude": 28.0473})")});
    w->ensure_location_then_refresh();
    QTRY_VERIFY(row(*w, "r_time")->v->text().endsWith(" [IP]"));
    QCOMPARE(row(*w, "r_loc")->v->text(), QStringLiteral("-26.204100, 28.047300"));
}

void TestVondrelWindow::one_lookup_at_a_time_and_its_failure() {
    std::atomic<int> lookups{0};
    LocationWorker::set_platform_source([&]() -> Coordinates {
        ++lookups;
        QThread::msleep(300);
        throw Failure(QString(200, QChar('e')));
    });
    write_settings(R"({"allow_ip_fallback": false, "latitude": "10", "longitude": "20"})");
    auto w = make_window();
    LocationWorker* first = WindowProbe::loc_worker(*w);
    QVERIFY(first && first->isRunning());
    row(*w, "r_time")->v->setText("x");
    w->ensure_location_then_refresh();
    QCOMPARE(row(*w, "r_time")->v->text(), QStringLiteral("Locating\u2026 (location service; IP fallback optional)"));
    QCOMPARE(WindowProbe::loc_worker(*w), first);
    // A refresh during the lookup uses the stored coordinates.
    w->refresh();
    QTRY_VERIFY(row(*w, "r_time")->v->text().startsWith("2026-12-15T21:45"));
    QTRY_COMPARE(row(*w, "r_time")->v->text(), QStringLiteral("Location failed (is the desktop's location service on?)"));
    const QString failed_prefix = QStringLiteral("Location service failed: ");
    QCOMPARE(row(*w, "r_loc")->v->text(), failed_prefix + QString(80 - failed_prefix.size(), QChar(u'e')));  // the first 80 characters
    QCOMPARE(lookups.load(), 1);
    QCOMPARE(WindowProbe::cfg(*w)["latitude"], Value("10"));  // a failure leaves the coordinates alone
    QVERIFY(row(*w, "r_sky")->v->text().startsWith("Mainly clear"));
}

void TestVondrelWindow::quits_cleanly_during_a_lookup() {
    LocationWorker::set_platform_source(&endless_platform);
    auto w = make_window();
    QVERIFY(WindowProbe::loc_worker(*w) && WindowProbe::loc_worker(*w)->isRunning());
    QPointer<QSystemTrayIcon> tray = vondreltest::tray(*w);
    QElapsedTimer clock;
    clock.start();
    w->quit_app();
    QVERIFY(!tray->isVisible());
    w.reset();  // what the launcher does once its loop has ended
    // Each bound lies seconds below the wait the window would make without its stop request (the
    // endless lookup, the slow services' 20 s, the deaf lookup's 4 s).
    QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));

    // Also while the IP services are slow.
    LocationWorker::set_platform_source([]() -> Coordinates { throw Failure(QStringLiteral("off")); });
    ip->set_script({HttpReply::slow(20000)});
    w = make_window();
    QTRY_COMPARE(ip->request_count(), 1);
    clock.restart();
    w.reset();
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));

    // And while a lookup does not listen to the stop request at all: the window goes regardless.
    LocationWorker::set_platform_source([]() -> Coordinates {
        QThread::msleep(4000);
        throw Failure(QStringLiteral("deaf"));
    });
    w = make_window();
    QVERIFY(WindowProbe::loc_worker(*w) && WindowProbe::loc_worker(*w)->isRunning());
    clock.restart();
    w.reset();
    QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
}

void TestVondrelWindow::first_request_waits_for_the_shown_window() {
    forecast->set_script({HttpReply::slow(1500, FORECAST_REPLY)});
    write_settings(R"({"latitude": "52.52", "longitude": "13.42", "auto_location": false})");
    auto w = make_window();
    // The constructor has sent nothing: the window shows with its rows as they stand.
    QCOMPARE(forecast->request_count(), 0);
    QVERIFY(!WindowProbe::forecast_worker(*w));
    QCOMPARE(row(*w, "r_time")->v->text(), QStringLiteral("Refreshing\u2026"));
    for (KeyValueRow* row : {row(*w, "r_loc"), row(*w, "r_sky"), row(*w, "r_dew"), row(*w, "r_pres"), row(*w, "r_wind"), row(*w, "r_sun"), row(*w, "r_moon")})
        QCOMPARE(row->v->text(), QStringLiteral("\u2014"));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // Then the request goes out; the rows change only when its reply is in.
    QTRY_COMPARE(forecast->request_count(), 1);
    QTest::qWait(300);
    QCOMPARE(row(*w, "r_time")->v->text(), QStringLiteral("Refreshing\u2026"));
    QCOMPARE(row(*w, "r_sky")->v->text(), QStringLiteral("\u2014"));
    QTRY_COMPARE_WITH_TIMEOUT(row(*w, "r_time")->v->text(), QStringLiteral("2026-12-15T21:45 (Europe/Berlin)"), 5000);
    QCOMPARE(row(*w, "r_loc")->v->text(), QStringLiteral("52.52, 13.42"));
    QVERIFY(row(*w, "r_sky")->v->text().startsWith("Mainly clear"));
    QVERIFY(row(*w, "r_moon")->v->text().contains(" | Rise "));
    QCOMPARE(forecast->request_count(), 1);
}

void TestVondrelWindow::stays_responsive_during_a_slow_request() {
    write_settings(R"({"latitude": "52.52", "longitude": "13.42", "auto_location": false})");
    auto w = make_window();
    settle(*w);
    QCOMPARE(forecast->request_count(), 1);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    forecast->set_script({HttpReply::slow(2500, R"({"current": {"time": "slow"}})"), HttpReply::json(FORECAST_REPLY)});

    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    // Clicks on the refresh button and refresh-timer ticks while the request runs: each returns at
    // once, and all of them together make one request after it.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 12; ++i) QTest::mouseClick(title_button(*w, TitleBar::Refresh), Qt::LeftButton);
    // A click that waited for the running request would take its 2.5 s.
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE(forecast->request_count(), 2);
    timer(*w, "refreshTimer")->start(5);
    QTest::qWait(200);
    w->rearm_timer();
    QCOMPARE(row(*w, "r_time")->v->text(), QStringLiteral("Refreshing\u2026 figures from 21:45"));
    // The event loop goes on: timers fire, the window paints and moves.
    const int before = ticks;
    QTest::qWait(500);
    QVERIFY2(ticks - before >= 10, qPrintable(QString::number(ticks - before)));
    QVERIFY(!w->grab().isNull());
    w->move(w->pos() + QPoint(15, 10));
    QTRY_VERIFY(!timer(*w, "posSaveTimer")->isActive());
    QCOMPARE(WindowProbe::cfg(*w)["window_x"], Value(w->x()));
    // The slow reply, then the one follow-up; nothing more.
    QTRY_COMPARE_WITH_TIMEOUT(row(*w, "r_time")->v->text(), QStringLiteral("2026-12-15T21:45 (Europe/Berlin)"), 8000);
    settle(*w);
    QCOMPARE(forecast->request_count(), 3);
    QTest::qWait(300);
    QCOMPARE(forecast->request_count(), 3);
    QVERIFY(ticks > 100);
}

// The title bar's buttons stay under the pointer while a refresh runs: "Refreshing…" in place of a
// wide TIME row does not narrow the window; the reply's rows then set its width.
void TestVondrelWindow::keeps_its_width_while_refreshing() {
    QByteArray wide = FORECAST_REPLY;
    wide.replace("Europe/Berlin", "America/Argentina/ComodRivadavia_Province_Of_Chubut_Patagonia");
    forecast->set_script({HttpReply::json(wide)});
    write_settings(R"({"latitude": "52.52", "longitude": "13.42", "auto_location": false})");
    auto w = make_window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    settle(*w);
    QVERIFY(row(*w, "r_time")->v->text().contains("ComodRivadavia"));
    // The window has grown to the TIME row's whole text.
    QTRY_VERIFY(row(*w, "r_time")->v->width() >= kit::natural_width(row(*w, "r_time")->v->text(), row(*w, "r_time")->v->font()));
    const int wide_width = w->width();
    const QPoint refresh_at = title_button(*w, TitleBar::Refresh)->mapTo(w.get(), QPoint(0, 0));

    forecast->set_script({HttpReply::slow(1500, FORECAST_REPLY)});
    QTest::mouseClick(title_button(*w, TitleBar::Refresh), Qt::LeftButton);
    QTest::qWait(300);
    // While the request runs, the last reply's figures are dimmed with their time.
    QCOMPARE(row(*w, "r_time")->v->text(), QStringLiteral("Refreshing\u2026 figures from 21:45"));
    for (KeyValueRow* r : figure_rows(*w)) QVERIFY(brightest_red(r->v) <= DIM_RED);
    QCOMPARE(w->width(), wide_width);
    QCOMPARE(title_button(*w, TitleBar::Refresh)->mapTo(w.get(), QPoint(0, 0)), refresh_at);
    settle(*w);
    QCOMPARE(row(*w, "r_time")->v->text(), QStringLiteral("2026-12-15T21:45 (Europe/Berlin)"));
    for (KeyValueRow* r : figure_rows(*w)) QVERIFY(brightest_red(r->v) > DIM_RED + 60);
    QTRY_VERIFY2(w->width() < wide_width, qPrintable(QString("%1 %2 %3").arg(w->width()).arg(wide_width).arg(w->minimumSizeHint().width())));
}

void TestVondrelWindow::quits_at_once_during_a_request_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("title bar close") << "close button";
    QTest::newRow("tray popup quit") << "popup quit";
    QTest::newRow("close request") << "close";
}

void TestVondrelWindow::quits_at_once_during_a_request() {
    QFETCH(QString, how);
    forecast->set_script({HttpReply::slow(20000, FORECAST_REPLY)});
    write_settings(R"({"latitude": "52.52", "longitude": "13.42", "auto_location": false})");
    auto w = make_window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QTRY_COMPARE(forecast->request_count(), 1);
    QVERIFY(WindowProbe::forecast_worker(*w) && WindowProbe::forecast_worker(*w)->isRunning());
    QCOMPARE(row(*w, "r_time")->v->text(), QStringLiteral("Refreshing\u2026"));
    // Moved just before quitting: the position is saved all the same.
    w->move(w->pos() + QPoint(21, 13));
    const int x = w->x();
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    QElapsedTimer clock;
    clock.start();
    if (how == "close button") QTest::mouseClick(title_button(*w, TitleBar::Close), Qt::LeftButton);
    else if (how == "popup quit") popup_button(*WindowProbe::popup(*w), 2)->click();
    else w->close();
    QTest::qWait(1);  // the close request quits on the next turn of the loop
    w.reset();        // what the launcher does once its loop has ended
    // Waiting for the request would take its 20 s.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    const auto saved = kit::json::parse(kit::io::read_whole(_config_path()).value_or(""));
    QVERIFY(saved.ok());
    QCOMPARE((*saved)["window_x"], Value(x));
    QCOMPARE((*saved)["latitude"], Value("52.52"));
}

void TestVondrelWindow::units_change_redraws_the_rows_at_once() {
    // A lookup that takes its time, as the desktop's position service may.
    LocationWorker::set_platform_source(&endless_platform);
    write_settings(R"({"latitude": "52.52", "longitude": "13.42", "units": "metric"})");
    auto w = make_window();
    w->refresh();
    settle(*w);
    QCOMPARE(row(*w, "r_wind")->v->text(), QStringLiteral("8 km/h @ 245\u00b0"));
    const QString sun = row(*w, "r_sun")->v->text();
    forecast->set_script({HttpReply::slow(20000, FORECAST_REPLY)});
    const int requests = forecast->request_count();
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
        QVERIFY(d);
        control<QCheckBox>(*d, "units_imperial")->click();
        d->accept();
    });
    w->open_settings();
    // The lookup runs on; the rows are already in the new units, from the reply they had.
    QVERIFY(WindowProbe::loc_worker(*w) && WindowProbe::loc_worker(*w)->isRunning());
    QCOMPARE(forecast->request_count(), requests);
    QCOMPARE(row(*w, "r_wind")->v->text(), QStringLiteral("5 mph @ 245\u00b0"));
    QCOMPARE(row(*w, "r_sky")->v->text(), QStringLiteral("Mainly clear | Temp 36.3\u00b0F | Cloud 12%"));
    QVERIFY(row(*w, "r_dew")->v->text().startsWith("Dew 34.0\u00b0F | RH 91% | Spread 2.3\u00b0F | "));
    QVERIFY(row(*w, "r_pres")->v->text().startsWith("30.17 inHg "));
    QCOMPARE(row(*w, "r_sun")->v->text(), sun);
    QCOMPARE(row(*w, "r_loc")->v->text(), QStringLiteral("52.52, 13.42"));
}

void TestVondrelWindow::window_flags_follow_the_setting() {
    {
        auto w = make_window();
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(w->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(w->testAttribute(Qt::WA_TranslucentBackground));
    }
    write_settings(R"({"always_on_top": false})");
    auto w = make_window();
    QVERIFY(!(w->windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(!WindowProbe::has_icon(*w));  // no icon file beside the test
}

void TestVondrelWindow::fades_in_once() {
    auto w = make_window();
    QCOMPARE(w->windowOpacity(), 0.0);
    w->show();
    QVERIFY(WindowProbe::did_startup_fade(*w));
    QTRY_VERIFY(timer(*w, "fadeTimer") && !timer(*w, "fadeTimer")->isActive());
    QCOMPARE(w->windowOpacity(), 1.0);
    w->hide_to_tray();
    QVERIFY(!w->isVisible());
    QVERIFY(tray(*w));
    w->show_from_tray();
    QCOMPARE(w->windowOpacity(), 1.0);
    QVERIFY(!timer(*w, "fadeTimer")->isActive());
}

// The window manager moves the widget on the way (placing it as it shows, keeping it on the screen
// as a row widens it): those moves are not where the user put it. The place stays, the widget goes
// back to it when the row narrows, and it is what is saved; a move the window manager makes long
// after any change of the widget's own is the user's (a drag with the window manager's key).
void TestVondrelWindow::window_managers_answers_are_not_the_users_place() {
    QByteArray wide = FORECAST_REPLY;
    wide.replace("Europe/Berlin", "America/Argentina/ComodRivadavia_Province_Of_Chubut_Patagonia");
    write_settings(R"({"latitude": "52.52", "longitude": "13.42", "auto_location": false, "window_x": 100, "window_y": 88})");
    auto w = make_window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    settle(*w);
    QTRY_VERIFY(!timer(*w, "posSaveTimer")->isActive());
    QCOMPARE(w->pos(), QPoint(100, 88));
    const int narrow = w->width();
    auto saved_place = [&] { return QPoint(WindowProbe::cfg(*w)["window_x"].get<int>(), WindowProbe::cfg(*w)["window_y"].get<int>()); };

    // The row widens the window; the window manager answers by pushing it elsewhere.
    forecast->set_script({HttpReply::json(wide)});
    w->refresh();
    settle(*w);
    QTRY_VERIFY(w->width() > narrow);
    const QPoint pushed = w->pos() + QPoint(-7, -20);
    w->windowHandle()->setPosition(pushed);
    QTRY_COMPARE(w->pos(), pushed);
    QTRY_VERIFY(!timer(*w, "posSaveTimer")->isActive());
    QCOMPARE(saved_place(), QPoint(100, 88));
    // Narrow again: back where the user put it.
    forecast->set_script({HttpReply::json(FORECAST_REPLY)});
    w->refresh();
    settle(*w);
    QTRY_COMPARE(w->width(), narrow);
    QTRY_COMPARE(w->pos(), QPoint(100, 88));
    QTRY_VERIFY(!timer(*w, "posSaveTimer")->isActive());
    QCOMPARE(saved_place(), QPoint(100, 88));

    // Long after the widget last changed: the window manager moves it for the user.
    QTest::qWait(2500);
    w->windowHandle()->setPosition(QPoint(150, 90));
    QTRY_COMPARE(w->pos(), QPoint(150, 90));
    QTRY_VERIFY(!timer(*w, "posSaveTimer")->isActive());
    QCOMPARE(saved_place(), QPoint(150, 90));
}

// With no place stored, the window manager puts the new window where it likes, a moment after it
// shows (here once the first save of the corner Qt gave it has been made): that is the place kept
// and saved, and saving the settings leaves the widget there.
void TestVondrelWindow::the_first_place_is_the_desktops() {
    write_settings(R"({"latitude": "52.52", "longitude": "13.42", "auto_location": false})");
    auto w = make_window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const QPoint given = w->pos() + QPoint(443, 236);
    QTimer::singleShot(400, w.get(), [&] { w->windowHandle()->setPosition(given); });
    QTRY_COMPARE(w->pos(), given);
    settle(*w);
    QTRY_VERIFY(!timer(*w, "posSaveTimer")->isActive());
    const auto saved = [&] {
        const auto file = kit::json::parse(kit::io::read_whole(WindowProbe::cfg_path(*w)).value_or(""));
        return file.ok() ? QPoint((*file)["window_x"].get<int>(), (*file)["window_y"].get<int>()) : QPoint(-1, -1);
    };
    QCOMPARE(saved(), given);

    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
        QVERIFY(d);
        d->accept();
    });
    w->open_settings();
    QVERIFY(w->isVisible());
    settle(*w);
    QTest::qWait(400);
    QCOMPARE(w->pos(), given);
    QCOMPARE(saved(), given);
}

void TestVondrelWindow::remembers_its_position() {
    auto w = make_window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QTest::qWait(400);
    w->move(123, 77);
    w->move(130, 80);
    QVERIFY(timer(*w, "posSaveTimer")->isActive());
    QTRY_VERIFY(!timer(*w, "posSaveTimer")->isActive());
    QCOMPARE(WindowProbe::cfg(*w)["window_x"], Value(130));
    QCOMPARE(WindowProbe::cfg(*w)["window_y"], Value(80));
    QVERIFY(kit::io::read_whole(WindowProbe::cfg_path(*w)).value().contains("\"window_x\": 130,"));
    // Moves while hidden are not saved.
    w->hide_to_tray();
    w->move(5, 6);
    QTest::qWait(400);
    QCOMPARE(WindowProbe::cfg(*w)["window_x"], Value(130));
    // A close request saves at once when visible and ends the program on the next loop turn.
    w->show_from_tray();
    w->move(140, 90);
    w->close();
    QCOMPARE(WindowProbe::cfg(*w)["window_x"], Value(140));
    QVERIFY(!tray(*w)->isVisible());
    QTest::qWait(20);  // the quit it scheduled ends this wait, not a later test's
}

void TestVondrelWindow::restores_a_stored_position_data() {
    QTest::addColumn<QByteArray>("x");
    QTest::addColumn<QByteArray>("y");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("integers") << QByteArray("100") << QByteArray("200") << true << QPoint(100, 200);
    QTest::newRow("fraction and text") << QByteArray("100.9") << QByteArray("\" 120 \"") << true << QPoint(100, 120);
    QTest::newRow("text with a fraction") << QByteArray("\"12.5\"") << QByteArray("40") << false << QPoint();
    QTest::newRow("null") << QByteArray("null") << QByteArray("40") << false << QPoint();
    QTest::newRow("list") << QByteArray("[1]") << QByteArray("40") << false << QPoint();
    QTest::newRow("far off screen") << QByteArray("-3000") << QByteArray("-3000") << true << QPoint(10, 10);
}

void TestVondrelWindow::restores_a_stored_position() {
    QFETCH(QByteArray, x);
    QFETCH(QByteArray, y);
    QFETCH(bool, moved);
    QFETCH(QPoint, expected);
    const QPoint unplaced = make_window()->pos();
    write_settings("{\"window_x\": " + x + ", \"window_y\": " + y + "}");
    auto w = make_window();
    QCOMPARE(w->pos(), moved ? expected : unplaced);
}

void TestVondrelWindow::tray_popup_syncs_and_toggles_autostart() {
    const QString entry = home->path(".config/autostart/vondrel.desktop");
    auto w = make_window();
    TrayPopup* p = WindowProbe::popup(*w);
    QCOMPARE(popup_button(*p, 0)->text(), QStringLiteral("Show/Hide"));
    QCOMPARE(popup_button(*p, 1)->text(), QStringLiteral("Settings"));
    QCOMPARE(popup_autostart(*p)->text(), QStringLiteral("Start at login"));
    QCOMPARE(popup_button(*p, 2)->text(), QStringLiteral("Quit"));
    QCOMPARE(outer_frame(*p)->objectName(), QStringLiteral("popupFrame"));
    QSignalSpy toggles(p, &TrayPopup::action_toggle_autostart);
    WindowProbe::cfg(*w)["autostart"] = true;
    w->show_tray_popup();
    QVERIFY(p->isVisible());
    QVERIFY(popup_autostart(*p)->isChecked());
    QCOMPARE(toggles.size(), 0);  // syncing emits nothing
    QVERIFY(!QFile::exists(entry));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(p->x() >= area.left() + 6 && p->y() >= area.top() + 6);
    QVERIFY(p->x() + p->width() <= area.right() - 6 && p->y() + p->height() <= area.bottom() - 6);

    // Unticking and ticking by the user: saved, then the entry follows.
    popup_autostart(*p)->click();
    QCOMPARE(toggles.size(), 1);
    QCOMPARE(WindowProbe::cfg(*w)["autostart"], Value(false));
    QVERIFY(!QFile::exists(entry));
    popup_autostart(*p)->click();
    QCOMPARE(WindowProbe::cfg(*w)["autostart"], Value(true));
    QVERIFY(kit::io::read_whole(WindowProbe::cfg_path(*w)).value().contains("\"autostart\": true"));
    QVERIFY(kit::io::read_whole(entry).value_or("").contains("Exec=\"" + QFile::encodeName(QCoreApplication::applicationFilePath())));
    QVERIFY(p->isVisible());  // the check box leaves the popup open

    // Show/Hide hides the popup before the window reacts.
    w->show();
    popup_button(*p, 0)->click();
    QVERIFY(!p->isVisible());
    QVERIFY(!w->isVisible());

    WindowProbe::cfg(*w)["tray_popup_dx"] = 300.9;
    w->show_tray_popup();
    QVERIFY(p->isVisible());

    QSignalSpy quits(p, &TrayPopup::action_quit);
    popup_button(*p, 2)->click();
    QVERIFY(!p->isVisible());
    QCOMPARE(quits.size(), 1);
}

void TestVondrelWindow::hides_only_with_a_tray() {
    auto w = make_window();
    w->show();
    w->on_tray_activated(QSystemTrayIcon::Trigger);
    QVERIFY(!w->isVisible());
    w->on_tray_activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(!w->isVisible());
    w->on_tray_activated(QSystemTrayIcon::Trigger);
    QVERIFY(w->isVisible());
    // Where the desktop shows no tray, minimising keeps the window reachable.
    override_tray_availability(false);
    QTest::mouseClick(title_button(*w, TitleBar::Hide), Qt::LeftButton);
    QVERIFY(w->isVisible());
}

void TestVondrelWindow::hide_button_is_disabled_without_a_tray() {
    write_settings(R"({"latitude": "52.52", "longitude": "13.42", "auto_location": false})");
    auto with_tray = make_window();
    QVERIFY(title_button(*with_tray, TitleBar::Hide)->isEnabled());
    QVERIFY(title_button(*with_tray, TitleBar::Hide)->toolTip().isEmpty());
    with_tray->show();
    QVERIFY(QTest::qWaitForWindowExposed(with_tray.get()));
    const QImage enabled = title_button(*with_tray, TitleBar::Hide)->grab().toImage();
    with_tray.reset();

    override_tray_availability(false);
    auto w = make_window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QTRY_COMPARE(w->windowOpacity(), 1.0);
    QPushButton* hide = title_button(*w, TitleBar::Hide);
    QVERIFY(!hide->isEnabled());
    QCOMPARE(hide->toolTip(), QStringLiteral("No system tray: the widget cannot hide"));
    QSignalSpy mins(title_bar(*w), &TitleBar::sig_min);
    QTest::mouseClick(hide, Qt::LeftButton);
    QCOMPARE(mins.size(), 0);
    QVERIFY(w->isVisible());
    for (QPushButton* b : {title_button(*w, TitleBar::Refresh), title_button(*w, TitleBar::Settings), title_button(*w, TitleBar::About), title_button(*w, TitleBar::Close)})
        QVERIFY(b->isEnabled());

    // Dimmed: its brightest red is darker than the enabled button's, and it is still red on black.
    QVERIFY_NIGHT_VISION(hide, "disabled hide button");
    QVERIFY_NIGHT_VISION(w.get(), "conditions window without a tray");
    QVERIFY(brightest_red(hide->grab().toImage()) < brightest_red(enabled));

    // The tooltip shows on the disabled button when the pointer rests on it.
    QHelpEvent rest(QEvent::ToolTip, QPoint(4, 4), hide->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(hide, &rest);
    QWidget* tip = nullptr;
    QTRY_VERIFY((tip = [] {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->inherits("QTipLabel") && t->isVisible()) return t;
        return static_cast<QWidget*>(nullptr);
    }()));
    QCOMPARE(QToolTip::text(), hide->toolTip());
    QVERIFY_NIGHT_VISION(tip, "tooltip of the disabled hide button");
    QToolTip::hideText();
}

void TestVondrelWindow::hide_button_follows_the_tray() {
    write_settings(R"({"latitude": "52.52", "longitude": "13.42", "auto_location": false})");
    override_tray_availability(false);
    auto w = make_window();
    // Set up and shown with no tray yet: it is docked when one comes.
    QVERIFY(tray(*w)->isVisible());
    QPushButton* hide = title_button(*w, TitleBar::Hide);
    QVERIFY(!hide->isEnabled());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // Nothing in the window asks after the tray on a clock, once it has faded in: the notice of a
    // change is all it follows, and it takes effect as it comes.
    const QTimer* fade = w->findChild<QTimer*>(QStringLiteral("fadeTimer"));
    QVERIFY(fade);
    QTRY_VERIFY(!fade->isActive());
    for (const QTimer* t : w->findChildren<QTimer*>())
        QVERIFY2(!t->isActive() || t->isSingleShot() || t->interval() >= 60 * 1000,
                 qPrintable(QStringLiteral("a repeating timer of %1 ms").arg(t->interval())));

    // A tray starts after the widget: "-" is enabled and hides the widget into it.
    override_tray_availability(true);
    QVERIFY(hide->isEnabled());
    QVERIFY(hide->toolTip().isEmpty());
    QTest::mouseClick(hide, Qt::LeftButton);
    QVERIFY(!w->isVisible());

    // The tray quits while the widget is hidden in it: the widget comes back, "-" is disabled.
    override_tray_availability(false);
    QVERIFY(w->isVisible());
    QVERIFY(!hide->isEnabled());
    QCOMPARE(hide->toolTip(), QStringLiteral("No system tray: the widget cannot hide"));
    QVERIFY(tray(*w)->isVisible());

    // A tray going away while the widget is shown changes only the button.
    override_tray_availability(true);
    QVERIFY(hide->isEnabled());
    override_tray_availability(false);
    QVERIFY(!hide->isEnabled());
    QVERIFY(w->isVisible());
}

void TestVondrelWindow::autostart_failure_stays_until_a_change_goes_through() {
    // A file where the autostart folder belongs: every new entry fails, with a text (it names the
    // folder) longer than the row keeps of it.
    const QString config = home->path(QString(60, QChar(u'c')));
    QVERIFY(QDir().mkpath(config));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    const QString blocker = config + QStringLiteral("/autostart");
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a folder");
    file.close();
    write_settings(R"({"autostart": true, "latitude": "52.52", "longitude": "13.42", "auto_location": false})");
    const QString prefix = QStringLiteral("52.52, 13.42 | Autostart error: ");

    // At start: the refresh that follows leaves the error in the LAT/LON row.
    auto w = make_window();
    settle(*w);
    QString text = row(*w, "r_loc")->v->text();
    QVERIFY2(text.startsWith(prefix), qPrintable(text));
    QCOMPARE(text.size(), prefix.size() + 70);
    QVERIFY(!row(*w, "r_time")->v->text().contains("Autostart"));
    w->refresh();
    settle(*w);
    QCOMPARE(row(*w, "r_loc")->v->text(), text);
    QCOMPARE(WindowProbe::cfg(*w)["autostart"], Value(true));

    // From the tray popup: unticking goes through (there is no entry to remove), ticking fails again.
    w->toggle_autostart_from_popup(false);
    QCOMPARE(row(*w, "r_loc")->v->text(), QStringLiteral("52.52, 13.42"));
    w->toggle_autostart_from_popup(true);
    QCOMPARE(row(*w, "r_loc")->v->text(), text);
    w->refresh();
    settle(*w);
    QCOMPARE(row(*w, "r_loc")->v->text(), text);

    // From Settings, once the folder can be made: the entry is written and the error goes.
    QVERIFY(QFile::remove(blocker));
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
        QVERIFY(d);
        d->accept();
    });
    w->open_settings();
    QVERIFY(QFile::exists(blocker + "/vondrel.desktop"));
    QTRY_COMPARE(row(*w, "r_loc")->v->text(), QStringLiteral("52.52, 13.42"));
}

void TestVondrelWindow::popup_offsets_that_are_no_integers_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("dx text") << QByteArray("tray_popup_dx") << QByteArray(R"("wide")");
    QTest::newRow("dx fraction text") << QByteArray("tray_popup_dx") << QByteArray(R"("3.5")");
    QTest::newRow("dx list") << QByteArray("tray_popup_dx") << QByteArray("[220]");
    QTest::newRow("dy null") << QByteArray("tray_popup_dy") << QByteArray("null");
    QTest::newRow("dy object") << QByteArray("tray_popup_dy") << QByteArray(R"({"y": 80})");
    QTest::newRow("dy empty text") << QByteArray("tray_popup_dy") << QByteArray(R"("")");
}

// An offset that cannot serve opens the popup at the default offset from the cursor.
void TestVondrelWindow::popup_offsets_that_are_no_integers() {
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, stored);
    write_settings(R"({"auto_location": false, ")" + key + "\": " + stored + "}");
    auto w = make_window();
    QCOMPARE(WindowProbe::cfg(*w)[key.toStdString()], kit::json::parse(stored).value());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCursor::setPos(area.center());
    const QPoint cursor = QCursor::pos();
    w->show_tray_popup();
    TrayPopup* p = WindowProbe::popup(*w);
    QVERIFY(p->isVisible());
    QCOMPARE(p->pos(), cursor - QPoint(220, 80 + p->height()));
}

void TestVondrelWindow::failed_saves_show_in_the_loc_row() {
    write_settings(R"({"latitude": "52.52", "longitude": "13.42", "auto_location": false})");
    auto w = make_window();
    settle(*w);
    QCOMPARE(row(*w, "r_loc")->v->text(), QStringLiteral("52.52, 13.42"));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QTest::qWait(400);
    const QByteArray before = kit::io::read_whole(WindowProbe::cfg_path(*w)).value();
    {
        // The settings file cannot grow past 64 bytes: the position save after a move fails.
        testsupport::FileSizeLimit limit(64);
        QVERIFY(limit.isActive());
        w->move(140, 90);
        QTRY_COMPARE(row(*w, "r_loc")->v->text(),
                     QStringLiteral("52.52, 13.42 | Settings not saved: the file would be larger than the system allows"));
    }
    QCOMPARE(kit::io::read_whole(WindowProbe::cfg_path(*w)).value(), before);
    // Every refresh says so until a save goes through.
    w->refresh();
    settle(*w);
    QCOMPARE(row(*w, "r_loc")->v->text(),
             QStringLiteral("52.52, 13.42 | Settings not saved: the file would be larger than the system allows"));
    w->move(150, 95);
    QTRY_COMPARE(row(*w, "r_loc")->v->text(), QStringLiteral("52.52, 13.42"));
    QVERIFY(kit::io::read_whole(WindowProbe::cfg_path(*w)).value().contains("\"window_x\": 150,"));
}

void TestVondrelWindow::settings_reset_is_told_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("not JSON") << "not JSON";
    QTest::newRow("no object") << "no object";
    QTest::newRow("a folder") << "a folder";
    QTest::newRow("a link to a file not ours") << "link";
}

// A settings file set aside at start is told in the LAT/LON row until a change of the user's is
// saved; the saves the widget makes by itself do not end it.
void TestVondrelWindow::settings_reset_is_told() {
    QFETCH(QString, kind);
    const QString path = _config_path();
    const QString target = home->path("passwd");
    if (kind == "not JSON") write_settings(R"({"latitude": "52.52",)");
    if (kind == "no object") write_settings("[1, 2]");
    if (kind == "a folder") QVERIFY(QDir().mkpath(path + "/inside"));
    if (kind == "link") {
        QVERIFY(QFile::copy("/etc/passwd", target));
        QVERIFY(QFile::link(target, path));
    }
    const QByteArray target_bytes = kit::io::read_whole(target).value_or("<none>");
    const QString note = QStringLiteral("Settings reset: old file kept as vondrel_config.json.bad");

    auto w = make_window();
    Settings reset = default_config();
    reset[RESET_KEPT_AS_KEY] = "vondrel_config.json.bad";
    QCOMPARE(WindowProbe::cfg(*w), reset);
    QVERIFY(QFileInfo::exists(path + ".bad") || QFileInfo(path + ".bad").isSymLink());
    QCOMPARE(row(*w, "r_loc")->v->text(), note);
    // The defaults look the position up; the failure keeps the note beside it.
    QTRY_COMPARE(row(*w, "r_time")->v->text(), QStringLiteral("Location failed (the IP lookup failed too)"));
    QVERIFY2(row(*w, "r_loc")->v->text().endsWith(" | " + note), qPrintable(row(*w, "r_loc")->v->text()));

    // The widget's own saves (a found position, the window's place) go through and keep it.
    w->on_got_location(52.52, 13.42, QStringLiteral("IP"));
    settle(*w);
    QCOMPARE(row(*w, "r_loc")->v->text(), "52.520000, 13.420000 | " + note);
    QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());

    // A change of the user's that is not saved: both are told.
    {
        testsupport::FileSizeLimit limit(64);
        QVERIFY(limit.isActive());
        w->toggle_autostart_from_popup(true);
    }
    QVERIFY2(row(*w, "r_loc")->v->text().contains(note + " | Settings not saved: the file would be larger than the system allows"),
             qPrintable(row(*w, "r_loc")->v->text()));
    // One that is saved: the note goes.
    w->toggle_autostart_from_popup(false);
    QCOMPARE(row(*w, "r_loc")->v->text(), QStringLiteral("52.520000, 13.420000"));
    w->refresh();
    settle(*w);
    QVERIFY2(!row(*w, "r_loc")->v->text().contains("Settings"), qPrintable(row(*w, "r_loc")->v->text()));
    QCOMPARE(kit::io::read_whole(target).value_or("<none>"), target_bytes);
}

// The note names the file kept, beside one kept before, and is told at every start until the user
// changes a setting; a start that found the same file again, nothing saved since, keeps it once.
void TestVondrelWindow::settings_reset_outlasts_a_restart() {
    const QString path = _config_path();
    QVERIFY(kit::io::write_atomic(path + ".bad", "kept before").ok());
    write_settings("[1, 2]");
    const QString note = QStringLiteral("Settings reset: old file kept as vondrel_config.json.bad-2");
    auto w = make_window();
    QCOMPARE(row(*w, "r_loc")->v->text(), note);
    w.reset();
    w = make_window();
    QCOMPARE(row(*w, "r_loc")->v->text(), note);
    QVERIFY(!QFileInfo::exists(path + ".bad-3"));
    // The widget's own save: the next start tells it still.
    w->on_got_location(52.52, 13.42, QStringLiteral("IP"));
    settle(*w);
    w.reset();
    w = make_window();
    QCOMPARE(row(*w, "r_loc")->v->text(), note);
    // A change of the user's ends it, for good.
    w->toggle_autostart_from_popup(false);
    QVERIFY2(!row(*w, "r_loc")->v->text().contains("Settings reset"), qPrintable(row(*w, "r_loc")->v->text()));
    w.reset();
    w = make_window();
    QVERIFY2(!row(*w, "r_loc")->v->text().contains("Settings reset"), qPrintable(row(*w, "r_loc")->v->text()));
    QVERIFY(!kit::io::read_whole(path).value().contains(RESET_KEPT_AS_KEY));
    QCOMPARE(kit::io::read_whole(path + ".bad").value(), QByteArray("kept before"));
    QCOMPARE(kit::io::read_whole(path + ".bad-2").value(), QByteArray("[1, 2]"));
}

void TestVondrelWindow::settings_file_it_cannot_keep_is_never_written_over() {
    // A file too large to be settings, and a folder with something in it where its .bad copy would go.
    const QString path = _config_path();
    const QByteArray big = R"({"latitude": "1", "longitude": "2", "auto_location": false, "pad": ")" +
                           QByteArray(kit::io::MAX_OWN_FILE_BYTES, ' ') + "\"}";
    write_settings(big);
    for (int n = 1; n <= MAX_KEPT_FILES; ++n) QVERIFY(QDir().mkpath(kept_file_path(path, n) + "/old"));
    auto w = make_window();
    QCOMPARE(row(*w, "r_loc")->v->text(), QStringLiteral("Settings file unreadable"));
    QCOMPARE(WindowProbe::cfg(*w), default_config());
    // The defaults look the position up (and fail here); the user types coordinates meanwhile.
    QTRY_COMPARE(row(*w, "r_time")->v->text(), QStringLiteral("Location failed (the IP lookup failed too)"));
    WindowProbe::cfg(*w)["latitude"] = "52.52";
    WindowProbe::cfg(*w)["longitude"] = "13.42";
    w->save_config();
    w->refresh();
    settle(*w);
    QCOMPARE(row(*w, "r_loc")->v->text(), QStringLiteral("52.52, 13.42 | Settings file unreadable"));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->move(140, 90);
    QTest::qWait(400);
    QCOMPARE(kit::io::read_whole(path).value(), big);
}

// A save that finds the disk full says so in the LAT/LON row, and the file is as it was.
void TestVondrelWindow::a_full_disk_is_told() {
    testsupport::SmallTmpfs disk(256 * 1024);
    if (!disk.isMounted()) QSKIP(qPrintable(disk.why_not()));
    // The settings folder is on the small disk.
    const QString folder = data_folder();
    QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
    QVERIFY(QFile::link(disk.path(), folder));
    write_settings(R"({"latitude": "52.52", "longitude": "13.42", "auto_location": false})");
    const QByteArray before = kit::io::read_whole(_config_path()).value();
    auto w = make_window();
    settle(*w);
    QCOMPARE(row(*w, "r_loc")->v->text(), QStringLiteral("52.52, 13.42"));
    QVERIFY(disk.fill());
    w->toggle_autostart_from_popup(false);
    QCOMPARE(row(*w, "r_loc")->v->text(), QStringLiteral("52.52, 13.42 | Settings not saved: the disk is full"));
    QCOMPARE(kit::io::read_whole(_config_path()).value(), before);
    // Room again: the next save goes through, and the note goes.
    QVERIFY(QFile::remove(disk.path() + "/filler"));
    w->toggle_autostart_from_popup(false);
    QCOMPARE(row(*w, "r_loc")->v->text(), QStringLiteral("52.52, 13.42"));
}

// A start that cannot read its settings for a passing reason runs on the defaults and says so; it
// sets nothing aside, saves nothing over the file and leaves the autostart entry as it is. Here the
// disk answers the read with an error (EIO): the settings file leads to a file whose reading fails
// so. (Every file descriptor in use, as under `ulimit -n 8`, is tried on the real program in
// test_one_vondrel: the widget starts threads, which need descriptors of their own.)
void TestVondrelWindow::a_passing_failure_resets_nothing() {
    const QString path = _config_path();
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
    QVERIFY(set_autostart(true, QString::fromLatin1(APP_NAME), exec_quote("/opt/vondrel")));
    const QString entry = autostart_folder() + "/vondrel.desktop";
    const QByteArray entry_before = kit::io::read_whole(entry).value();
    auto w = make_window();
    QCOMPARE(WindowProbe::cfg(*w), default_config());
    const QString note =
        QStringLiteral("Settings could not be read (the disk reported an error): defaults used, nothing saved");
    QCOMPARE(row(*w, "r_loc")->v->text(), note);
    // The widget goes on as on the defaults (which look the position up, and fail here), and saves
    // nothing of it: a found position, the window's place, a change of the user's.
    QTRY_COMPARE(row(*w, "r_time")->v->text(), QStringLiteral("Location failed (the IP lookup failed too)"));
    w->on_got_location(52.52, 13.42, QStringLiteral("IP"));
    settle(*w);
    QCOMPARE(row(*w, "r_loc")->v->text(), "52.520000, 13.420000 | " + note);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->move(150, 95);
    QTest::qWait(400);
    QCOMPARE(kit::io::read_whole(entry).value_or("<gone>"), entry_before);
    // A change of the user's lasts this run (the entry follows the choice), and is not saved either.
    w->toggle_autostart_from_popup(true);
    QCOMPARE(row(*w, "r_loc")->v->text(), "52.520000, 13.420000 | " + note);
    QCOMPARE(QFileInfo(path).symLinkTarget(), QStringLiteral("/proc/self/mem"));
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"vondrel_config.json"});
}

// The note of a kept file names only a plain file in the settings folder, whatever the settings
// record: a path elsewhere is not told, even where a file stands there.
void TestVondrelWindow::kept_file_note_names_only_a_file_beside_the_settings() {
    const QString path = _config_path();
    QVERIFY(kit::io::write_atomic(path + ".bad", "kept before").ok());
    for (const char* stored : {"../vondrel/vondrel_config.json.bad", "/etc/passwd", "vondrel_config.json.bad"}) {
        Settings cfg = default_config();
        cfg["auto_location"] = false;
        cfg["latitude"] = "52.52";
        cfg["longitude"] = "13.42";
        cfg[RESET_KEPT_AS_KEY] = stored;
        write_settings(config_text(cfg));
        auto w = make_window();
        const QString told = row(*w, "r_loc")->v->text();
        if (QByteArray(stored).contains('/')) QVERIFY2(!told.contains("Settings reset"), qPrintable(told));
        else QCOMPARE(told, QStringLiteral("Settings reset: old file kept as vondrel_config.json.bad"));
    }
}

void TestVondrelWindow::location_failure_names_what_failed_last_data() {
    QTest::addColumn<bool>("ip_fallback");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("loc");
    QTest::newRow("location service only") << false << "Location failed (is the desktop's location service on?)"
                                           << "Location service failed: no service";
    QTest::newRow("then the IP services") << true << "Location failed (the IP lookup failed too)"
                                          << "GeoClue: no service | IP: The service answered with error 503";
}

void TestVondrelWindow::location_failure_names_what_failed_last() {
    QFETCH(bool, ip_fallback);
    QFETCH(QString, time);
    QFETCH(QString, loc);
    write_settings(ip_fallback ? R"({"allow_ip_fallback": true})" : R"({"allow_ip_fallback": false})");
    auto w = make_window();
    QTRY_COMPARE(row(*w, "r_time")->v->text(), time);
    QCOMPARE(row(*w, "r_loc")->v->text(), loc);
    QCOMPARE(ip->request_count(), ip_fallback ? 3 : 0);
}

// A hand-edited value of the wrong type is told beside the coordinates, and its default serves:
// the rows are made, in metric; nothing is registered at login.
void TestVondrelWindow::wrong_type_settings_are_told() {
    write_settings(R"({"latitude": "52.52", "longitude": "13.42", "auto_location": false, "units": 5, "autostart": "yes",)"
                   R"( "refresh_minutes": [10], "tray_popup_dx": "left"})");
    auto w = make_window();
    settle(*w);
    QCOMPARE(row(*w, "r_time")->v->text(), QStringLiteral("2026-12-15T21:45 (Europe/Berlin)"));
    QCOMPARE(row(*w, "r_loc")->v->text(),
             QStringLiteral("52.52, 13.42 | Wrong type in settings (default used): refresh_minutes, units, autostart, tray_popup_dx"));
    QCOMPARE(row(*w, "r_sky")->v->text(), QStringLiteral("Mainly clear | Temp 2.4\u00b0C | Cloud 12%"));
    QCOMPARE(timer(*w, "refreshTimer")->interval(), 5 * 60000);
    QVERIFY(!QFileInfo::exists(autostart_folder() + "/vondrel.desktop"));
    // The file keeps them until a change is saved; what the change puts right goes from the note.
    QVERIFY(kit::io::read_whole(_config_path()).value().contains("\"units\": 5"));
    w->toggle_autostart_from_popup(false);
    QCOMPARE(row(*w, "r_loc")->v->text(),
             QStringLiteral("52.52, 13.42 | Wrong type in settings (default used): refresh_minutes, units, tray_popup_dx"));
    QTimer::singleShot(0, [] { qobject_cast<SettingsDialog*>(QApplication::activeModalWidget())->accept(); });
    w->open_settings();
    settle(*w);
    QCOMPARE(row(*w, "r_loc")->v->text(), QStringLiteral("52.52, 13.42 | Wrong type in settings (default used): tray_popup_dx"));
    const QByteArray saved = kit::io::read_whole(_config_path()).value();
    QVERIFY(saved.contains("\"units\": \"metric\"") && saved.contains("\"refresh_minutes\": 5"));
    QVERIFY(saved.contains("\"tray_popup_dx\": \"left\""));
}

// Coordinates that would read otherwise than they are, or go out otherwise than they read, are of the
// wrong type: told, never sent, never shown. A shown text loses its direction and control characters.
void TestVondrelWindow::settings_texts_plain_or_refused() {
    write_settings(R"({"latitude": "\u202e46.9", "longitude": "7.4474\u2066", "auto_location": false,)"
                   R"( "allow_ip_fallback": false})");
    auto w = make_window();
    QTRY_COMPARE(row(*w, "r_time")->v->text(), QStringLiteral("Location failed (is the desktop's location service on?)"));
    QCOMPARE(row(*w, "r_loc")->v->text(),
             QStringLiteral("Location service failed: no service | Wrong type in settings (default used): latitude, longitude"));
    QCOMPARE(forecast->request_count(), 0);
    {
        SettingsDialog d(w.get(), WindowProbe::cfg(*w));
        QCOMPARE(control<kit::NVLineEdit>(d, "lat")->text(), QString());
        QCOMPARE(control<kit::NVLineEdit>(d, "lon")->text(), QString());
    }
    w.reset();
    write_settings(R"({"latitude": "46.9480\u0000", "longitude": "7.4474", "auto_location": false, "allow_ip_fallback": false})");
    w = make_window();
    QTRY_COMPARE(row(*w, "r_time")->v->text(), QStringLiteral("Location failed (is the desktop's location service on?)"));
    QVERIFY2(row(*w, "r_loc")->v->text().endsWith(" | Wrong type in settings (default used): latitude"),
             qPrintable(row(*w, "r_loc")->v->text()));
    QCOMPARE(forecast->request_count(), 0);
    w.reset();
    write_settings(R"({"latitude": "52.52", "longitude": "13.42", "auto_location": false, "last_loc_source": "\u202eI\u0000P\u0007"})");
    w = make_window();
    settle(*w);
    QCOMPARE(row(*w, "r_time")->v->text(), QStringLiteral("2026-12-15T21:45 (Europe/Berlin) [IP]"));
    QCOMPARE(row(*w, "r_loc")->v->text(), QStringLiteral("52.52, 13.42"));
}

// A settings file of 1 MB whose location source is one long text: the first rows show as soon as
// with a small file, the text (longer than any the widget writes) being of the wrong type.
void TestVondrelWindow::long_settings_texts_never_hold_up_the_window() {
    write_settings(R"({"latitude": "52.52", "longitude": "13.42", "auto_location": false, "last_loc_source": ")" +
                   QByteArray(1000000, 'W') + "\"}");
    // The GUI thread's own processor time, whatever else the machine runs.
    testsupport::CpuTimer timer;
    auto w = make_window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    settle(*w);
    (void)w->grab();
    const qint64 spent = timer.elapsed();
    QVERIFY2(spent < testsupport::wait_bound_ms(1000), qPrintable(QStringLiteral("%1 ms of processor time").arg(spent)));
    QCOMPARE(row(*w, "r_time")->v->text(), QStringLiteral("2026-12-15T21:45 (Europe/Berlin)"));
    QCOMPARE(row(*w, "r_loc")->v->text(), QStringLiteral("52.52, 13.42 | Wrong type in settings (default used): last_loc_source"));
}

// Coordinates typed into Settings stay: the automatic lookup goes off as they are typed, and no
// lookup writes over them, now or at the next start.
void TestVondrelWindow::typed_coordinates_are_kept() {
    std::atomic<int> lookups{0};
    LocationWorker::set_platform_source([&]() -> Coordinates {
        ++lookups;
        return {1.5, 2.5};
    });
    auto w = make_window();
    QTRY_COMPARE(WindowProbe::cfg(*w)["latitude"], Value("1.500000"));
    settle(*w);
    QCOMPARE(lookups.load(), 1);
    bool unticked_while_typing = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
        QVERIFY(d);
        const auto closed = close_when_done(d);
        auto* auto_loc = control<QCheckBox>(*d, "auto_loc");
        QVERIFY(auto_loc->isChecked());
        auto* lat = control<kit::NVLineEdit>(*d, "lat");
        lat->selectAll();
        QTest::keyClicks(lat, "48,137");
        unticked_while_typing = !auto_loc->isChecked();
        auto* lon = control<kit::NVLineEdit>(*d, "lon");
        lon->setFocus();
        lon->selectAll();
        QTest::keyClicks(lon, "11.575");
        QTest::keyClick(lon, Qt::Key_Return);
    });
    w->open_settings();
    settle(*w);
    QVERIFY(unticked_while_typing);
    QCOMPARE(WindowProbe::cfg(*w)["latitude"], Value("48.137"));
    QCOMPARE(WindowProbe::cfg(*w)["longitude"], Value("11.575"));
    QCOMPARE(WindowProbe::cfg(*w)["auto_location"], Value(false));
    QVERIFY(forecast->requests().last().startsWith("/v1/forecast?latitude=48.137&longitude=11.575&"));
    QCOMPARE(row(*w, "r_loc")->v->text(), QStringLiteral("48.137, 11.575"));
    QTest::qWait(100);
    QCOMPARE(lookups.load(), 1);

    // The next start keeps them.
    w.reset();
    w = make_window();
    settle(*w);
    QCOMPARE(lookups.load(), 1);
    QCOMPARE(row(*w, "r_loc")->v->text(), QStringLiteral("48.137, 11.575"));

    // A field set by the program is no typing; ticking the box again brings the lookup back.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
        QVERIFY(d);
        const auto closed = close_when_done(d);
        control<QCheckBox>(*d, "auto_loc")->click();
        control<kit::NVLineEdit>(*d, "lat")->setText("48.2");
        QVERIFY(control<QCheckBox>(*d, "auto_loc")->isChecked());
        d->accept();
    });
    w->open_settings();
    QTRY_COMPARE(lookups.load(), 2);
    QTRY_COMPARE(WindowProbe::cfg(*w)["latitude"], Value("1.500000"));
    QCOMPARE(WindowProbe::cfg(*w)["auto_location"], Value(true));
}

// With Auto-detect off, Settings keeps half a coordinate pair from being saved (a lookup would
// write over it): it names the empty field and puts the keyboard there.
void TestVondrelWindow::half_a_coordinate_pair_is_refused() {
    write_settings(R"({"allow_ip_fallback": false})");
    auto w = make_window();
    QTRY_COMPARE(row(*w, "r_time")->v->text(), QStringLiteral("Location failed (is the desktop's location service on?)"));
    QString message;
    QString focused;
    bool stayed = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
        QVERIFY(d);
        const auto closed = close_when_done(d);
        auto* lat = control<kit::NVLineEdit>(*d, "lat");
        lat->setFocus();
        QTest::keyClicks(lat, "45");
        QVERIFY(!control<QCheckBox>(*d, "auto_loc")->isChecked());
        QTest::keyClick(lat, Qt::Key_Return);
        stayed = d->isVisible() && d->result() != QDialog::Accepted;
        message = control<QLabel>(*d, "settingsError")->text();
        focused = d->focusWidget() ? d->focusWidget()->objectName() : QString();
        auto* lon = control<kit::NVLineEdit>(*d, "lon");
        QTest::keyClicks(lon, "7.5");
        QTest::keyClick(lon, Qt::Key_Return);
    });
    w->open_settings();
    QVERIFY(stayed);
    QCOMPARE(message, QStringLiteral("Type a Longitude, or tick Auto-detect coordinates"));
    QCOMPARE(focused, QStringLiteral("lon"));
    settle(*w);
    QCOMPARE(WindowProbe::cfg(*w)["latitude"], Value("45"));
    QCOMPARE(WindowProbe::cfg(*w)["longitude"], Value("7.5"));
    QCOMPARE(WindowProbe::cfg(*w)["auto_location"], Value(false));
    QCOMPARE(row(*w, "r_loc")->v->text(), QStringLiteral("45, 7.5"));
}

void TestVondrelWindow::settings_refuse_bad_coordinates_data() {
    QTest::addColumn<QString>("lat");
    QTest::addColumn<QString>("lon");
    QTest::addColumn<QString>("error");  // "" when Save goes through
    QTest::addColumn<QString>("stored_lat");
    QTest::addColumn<QString>("stored_lon");
    QTest::addColumn<bool>("auto_detect");
    const QString bad_lat = QStringLiteral("Latitude must be a number from -90 to 90");
    const QString bad_lon = QStringLiteral("Longitude must be a number from -180 to 180");
    QTest::newRow("latitude 91") << "91" << "0" << bad_lat << "" << "" << true;
    QTest::newRow("latitude -90.5") << "-90.5" << "0" << bad_lat << "" << "" << true;
    QTest::newRow("longitude 181") << "0" << "181" << bad_lon << "" << "" << true;
    QTest::newRow("not a number") << "abc" << "0" << bad_lat << "" << "" << true;
    QTest::newRow("both wrong: latitude first") << "north" << "east" << bad_lat << "" << "" << true;
    QTest::newRow("nan") << "0" << "nan" << bad_lon << "" << "" << true;
    QTest::newRow("exponent") << "0" << "1e2" << bad_lon << "" << "" << true;
    QTest::newRow("two commas") << "1,2,3" << "0" << bad_lat << "" << "" << true;
    QTest::newRow("point and comma") << "48.1,5" << "0" << bad_lat << "" << "" << true;
    QTest::newRow("degree sign") << "48.1\u00b0" << "0" << bad_lat << "" << "" << true;
    QTest::newRow("decimal commas") << " 48,137 " << "-11,5" << "" << "48.137" << "-11.5" << true;
    QTest::newRow("edges") << "-90" << "+180.0" << "" << "-90" << "+180.0" << true;
    QTest::newRow("empty: not set") << "" << "  " << "" << "" << "" << true;
    QTest::newRow("33 characters") << "1." + QString(31, '0') << "0" << bad_lat << "" << "" << true;
    QTest::newRow("32 characters") << "1." + QString(30, '0') << "0" << "" << "1." + QString(30, '0') << "0" << true;
    // Without the lookup, both are needed.
    const QString no_lat = QStringLiteral("Type a Latitude, or tick Auto-detect coordinates");
    const QString no_lon = QStringLiteral("Type a Longitude, or tick Auto-detect coordinates");
    QTest::newRow("no lookup: none") << "" << "" << no_lat << "" << "" << false;
    QTest::newRow("no lookup: no longitude") << "45" << " " << no_lon << "" << "" << false;
    QTest::newRow("no lookup: a wrong latitude first") << "north" << "" << bad_lat << "" << "" << false;
    QTest::newRow("no lookup: both") << "45" << "7" << "" << "45" << "7" << false;
    QTest::newRow("short forms") << ".5" << "7." << "" << ".5" << "7." << true;
}

void TestVondrelWindow::settings_refuse_bad_coordinates() {
    QFETCH(QString, lat);
    QFETCH(QString, lon);
    QFETCH(QString, error);
    QFETCH(QString, stored_lat);
    QFETCH(QString, stored_lon);
    QFETCH(bool, auto_detect);
    Settings cfg = default_config();
    cfg["auto_location"] = auto_detect;
    SettingsDialog d(nullptr, cfg);
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QSignalSpy accepted(&d, &QDialog::accepted);
    auto* lat_field = control<kit::NVLineEdit>(d, "lat");
    auto* lon_field = control<kit::NVLineEdit>(d, "lon");
    lat_field->setText(lat);
    lon_field->setText(lon);
    auto* message = control<QLabel>(d, "settingsError");
    QVERIFY(message && message->isHidden());
    QPushButton* save = nullptr;
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Save")) save = b;
    QVERIFY(save);
    save->click();
    if (error.isEmpty()) {
        QCOMPARE(accepted.size(), 1);
        QVERIFY(message->isHidden());
        const Settings v = d.get_values();
        QCOMPARE(QString::fromStdString(v["latitude"].get<std::string>()), stored_lat);
        QCOMPARE(QString::fromStdString(v["longitude"].get<std::string>()), stored_lon);
        return;
    }
    // Refused inline: the dialog stays, names the field and puts the keyboard there.
    QCOMPARE(accepted.size(), 0);
    QVERIFY(d.isVisible());
    QVERIFY(message->isVisible());
    QCOMPARE(message->text(), error);
    QCOMPARE(message->textFormat(), Qt::PlainText);
    auto* wrong = error.contains("Latitude") ? lat_field : lon_field;
    QTRY_COMPARE(d.focusWidget(), wrong);
    QCOMPARE(wrong->selectedText(), wrong->text());
    // The message goes as the user types; Return in another field asks again.
    QTest::keyClick(wrong, Qt::Key_End);
    QTest::keyClicks(wrong, "x");
    QVERIFY(message->isHidden());
    QTest::keyClick(wrong == lat_field ? lon_field : lat_field, Qt::Key_Return);
    QCOMPARE(accepted.size(), 0);
    QVERIFY(message->isVisible());
    QVERIFY_NIGHT_VISION(&d, "settings dialog with its error");
}

// The dialogs for the keyboard: Settings starts in its first field, Return in any of its fields
// saves, Esc closes it and the tray popup without saving, and no title-bar button takes the focus.
void TestVondrelWindow::keyboard_in_the_dialogs() {
    write_settings(R"({"latitude": "52.52", "longitude": "13.42", "auto_location": false})");
    auto w = make_window();
    settle(*w);
    const QByteArray before = kit::io::read_whole(_config_path()).value();
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    for (QPushButton* b : title_buttons(*w)) QCOMPARE(b->focusPolicy(), Qt::NoFocus);

    // Esc in Settings, after an edit: closed, nothing saved.
    QString focused_first;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
        QVERIFY(d);
        const auto closed = close_when_done(d);
        QTRY_VERIFY(d->focusWidget());
        focused_first = d->focusWidget()->objectName();
        auto* lat = control<kit::NVLineEdit>(*d, "lat");
        QCOMPARE(lat->selectedText(), QStringLiteral("52.52"));
        for (QPushButton* b : title_buttons(*d)) QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        // Tab goes round the fields and the two buttons, never through the title bar.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
            QVERIFY(!qobject_cast<TitleBar*>(d->focusWidget()->parentWidget()));
        }
        lat->setFocus();
        QTest::keyClicks(lat, "9");
        QTest::keyClick(lat, Qt::Key_Escape);
    });
    w->open_settings();
    QCOMPARE(focused_first, QStringLiteral("lat"));
    QCOMPARE(kit::io::read_whole(_config_path()).value(), before);
    QCOMPARE(WindowProbe::cfg(*w)["latitude"], Value("52.52"));

    // Return saves from every field.
    for (const char* name : {"lat", "lon", "auto_loc", "ip_fallback", "refresh", "units_metric", "units_imperial",
                             "always_on_top", "autostart"}) {
        Settings cfg = WindowProbe::cfg(*w);
        SettingsDialog d(w.get(), cfg);
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QSignalSpy accepted(&d, &QDialog::accepted);
        QWidget* field = d.findChild<QWidget*>(QString::fromLatin1(name));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY2(accepted.size() == 1, name);
    }

    // Esc closes the tray popup; nothing is asked of the window.
    TrayPopup* popup = WindowProbe::popup(*w);
    QSignalSpy quit(popup, &TrayPopup::action_quit);
    QSignalSpy shown(popup, &TrayPopup::action_toggle_show);
    w->show_tray_popup();
    QVERIFY(QTest::qWaitForWindowActive(popup));
    QTest::keyClick(popup, Qt::Key_Escape);
    QVERIFY(!popup->isVisible());
    w->show_tray_popup();
    QVERIFY(QTest::qWaitForWindowActive(popup));
    popup_button(*popup, 0)->setFocus();
    QTest::keyClick(popup_button(*popup, 0), Qt::Key_Escape);
    QVERIFY(!popup->isVisible());
    QCOMPARE(quit.size() + shown.size(), 0);
    QVERIFY(w->isVisible());
}

void TestVondrelWindow::settings_dialog_values_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("imperial");
    QTest::addColumn<int>("minutes");
    QTest::newRow("defaults") << QByteArray("{}") << false << 5;
    QTest::newRow("Imperial with blanks") << QByteArray(R"({"units": " Imperial ", "refresh_minutes": 90})") << true << 60;
    QTest::newRow("imp only") << QByteArray(R"({"units": "imp", "refresh_minutes": 0})") << false << 1;
    QTest::newRow("fraction") << QByteArray(R"({"units": null, "refresh_minutes": 7.9})") << false << 7;
    QTest::newRow("unreadable values") << QByteArray(R"({"units": 3, "refresh_minutes": "soon"})") << false << 5;
}

void TestVondrelWindow::settings_dialog_values() {
    QFETCH(QByteArray, stored);
    QFETCH(bool, imperial);
    QFETCH(int, minutes);
    Settings cfg = kit::json::parse(stored).value();
    cfg["latitude"] = " 51.5 ";
    cfg["longitude"] = 13.5;
    SettingsDialog d(nullptr, cfg);
    QCOMPARE(control<QCheckBox>(d, "units_imperial")->isChecked(), imperial);
    QCOMPARE(control<QCheckBox>(d, "units_metric")->isChecked(), !imperial);
    QCOMPARE(control<NoScrollSpinBox>(d, "refresh")->value(), minutes);
    QCOMPARE(control<NoScrollSpinBox>(d, "refresh")->minimum(), 1);
    QCOMPARE(control<NoScrollSpinBox>(d, "refresh")->maximum(), 60);
    QCOMPARE(control<NoScrollSpinBox>(d, "refresh")->buttonSymbols(), QAbstractSpinBox::NoButtons);
    QVERIFY(qobject_cast<kit::NVLineEdit*>(control<NoScrollSpinBox>(d, "refresh")->findChild<QLineEdit*>()));
    QCOMPARE(control<kit::NVLineEdit>(d, "lat")->text(), QStringLiteral(" 51.5 "));
    QCOMPARE(control<kit::NVLineEdit>(d, "lon")->text(), QStringLiteral("13.5"));
    QVERIFY(control<QCheckBox>(d, "auto_loc")->isChecked() && control<QCheckBox>(d, "ip_fallback")->isChecked() && control<QCheckBox>(d, "always_on_top")->isChecked());
    QVERIFY(!control<QCheckBox>(d, "autostart")->isChecked());
    QCOMPARE(d.size(), QSize(420, 330));
    // Clicking the checked unit leaves it checked; the other one moves the check.
    QCheckBox* checked = imperial ? control<QCheckBox>(d, "units_imperial") : control<QCheckBox>(d, "units_metric");
    checked->click();
    QVERIFY(checked->isChecked());
    control<QCheckBox>(d, "units_imperial")->click();
    control<kit::NVLineEdit>(d, "lon")->setText(QString());
    control<QCheckBox>(d, "always_on_top")->setChecked(false);
    const Settings v = d.get_values();
    QCOMPARE(QString::fromStdString(v.dump()),
             QStringLiteral(R"({"latitude":"51.5","longitude":"","auto_location":true,"allow_ip_fallback":true,)"
                            R"("refresh_minutes":%1,"units":"imperial","always_on_top":false,"autostart":false})")
                 .arg(minutes));
}

void TestVondrelWindow::accepted_settings_take_effect() {
    write_settings(R"({"latitude": "1", "longitude": "2", "auto_location": false, "extra": 1})");
    auto w = make_window();
    settle(*w);
    const QByteArray before = kit::io::read_whole(WindowProbe::cfg_path(*w)).value();
    // Cancel changes nothing.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
        QVERIFY(d);
        control<kit::NVLineEdit>(*d, "lat")->setText("9");
        d->reject();
    });
    w->open_settings();
    QCOMPARE(kit::io::read_whole(WindowProbe::cfg_path(*w)).value(), before);
    QCOMPARE(WindowProbe::cfg(*w)["latitude"], Value("1"));

    const int requests = forecast->request_count();
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
        QVERIFY(d);
        control<kit::NVLineEdit>(*d, "lat")->setText(" 52.52 ");
        control<NoScrollSpinBox>(*d, "refresh")->setValue(12);
        control<QCheckBox>(*d, "always_on_top")->setChecked(false);
        d->accept();
    });
    w->open_settings();
    settle(*w);
    QCOMPARE(WindowProbe::cfg(*w)["latitude"], Value("52.52"));
    QCOMPARE(WindowProbe::cfg(*w).begin().key(), std::string("latitude"));
    QCOMPARE(WindowProbe::cfg(*w)["extra"], Value(1));
    QVERIFY(kit::io::read_whole(WindowProbe::cfg_path(*w)).value().startsWith("{\r\n  \"latitude\": \"52.52\",\r\n"));
    QVERIFY(!(w->windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(w->isVisible());
    QCOMPARE(timer(*w, "refreshTimer")->interval(), 12 * 60000);
    QCOMPARE(forecast->request_count(), requests + 1);
}

void TestVondrelWindow::about_dialog_links_the_maker() {
    AboutDialog d;
    QLabel* label = nullptr;
    for (QLabel* l : d.findChildren<QLabel*>())
        if (l->text().contains("href")) label = l;
    QVERIFY(label);
    QVERIFY(label->text().startsWith("pelnor Vondrel<br><a href=\"https://maker.example/&lt;night&gt;\""));
    QVERIFY(label->text().contains(QStringLiteral("color:%1; text-decoration: underline;").arg(RED)));
    QVERIFY(label->openExternalLinks());
    QCOMPARE(d.size(), QSize(360, 145));
    QCOMPARE(d.findChild<QFrame*>("dialogFrame")->objectName(), QStringLiteral("dialogFrame"));

    // The link's own menu (Copy, Copy Link Location, Select All) is red, the pointer over it too.
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    const int line = label->fontMetrics().lineSpacing();
    // The two lines stand centred in the label: the link is the lower one.
    const QPoint on_link(label->contentsRect().left() + 8, label->contentsRect().center().y() + line / 2);
    const QString error = testsupport::context_menu_error(label, on_link, "about link context menu");
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestVondrelWindow::dialog_spin_box_ignores_the_unfocused_wheel() {
    Settings cfg = default_config();
    SettingsDialog d(nullptr, cfg);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    control<kit::NVLineEdit>(d, "lat")->setFocus();
    auto wheel = [&] {
        QWheelEvent e(QPointF(5, 5), control<NoScrollSpinBox>(d, "refresh")->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(control<NoScrollSpinBox>(d, "refresh"), &e);
    };
    wheel();
    QCOMPARE(control<NoScrollSpinBox>(d, "refresh")->value(), 5);
    control<NoScrollSpinBox>(d, "refresh")->setFocus();
    QTRY_VERIFY(control<NoScrollSpinBox>(d, "refresh")->hasFocus());
    wheel();
    QCOMPARE(control<NoScrollSpinBox>(d, "refresh")->value(), 6);
    QCOMPARE(control<NoScrollSpinBox>(d, "refresh")->contextMenuPolicy(), Qt::PreventContextMenu);
}

void TestVondrelWindow::everything_is_red_on_black() {
    write_settings(R"({"latitude": "52.52", "longitude": "13.42", "auto_location": false, "autostart": true})");
    auto w = make_window();
    settle(*w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QTRY_COMPARE(w->windowOpacity(), 1.0);
    QVERIFY_NIGHT_VISION(w.get(), "conditions window");

    w->show_tray_popup();
    QVERIFY(WindowProbe::popup(*w)->isVisible());
    QVERIFY_NIGHT_VISION(WindowProbe::popup(*w), "tray popup");
    WindowProbe::popup(*w)->hide();

    Settings cfg = WindowProbe::cfg(*w);
    SettingsDialog settings(w.get(), cfg);
    settings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    QVERIFY_NIGHT_VISION(&settings, "settings dialog");

    AboutDialog about(w.get());
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QVERIFY_NIGHT_VISION(&about, "about dialog");

    // The text field's context menu.
    control<kit::NVLineEdit>(settings, "lat")->setFocus();
    QTimer::singleShot(200, [&] {
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QVERIFY_NIGHT_VISION(menu, "context menu");
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), control<kit::NVLineEdit>(settings, "lat")->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(control<kit::NVLineEdit>(settings, "lat"), &event);
}

void TestVondrelWindow::clamps_with_the_shown_size() {
    write_settings(R"({"auto_location": false, "allow_ip_fallback": false, "window_x": 5000, "window_y": 5000})");
    auto w = make_window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The shown window, every row included, lies inside the work area with the 10 px margin.
    QVERIFY(area.adjusted(10, 10, -10, -10).contains(w->frameGeometry()));
    for (KeyValueRow* row : {row(*w, "r_time"), row(*w, "r_loc"), row(*w, "r_sky"), row(*w, "r_dew"), row(*w, "r_pres"), row(*w, "r_wind"), row(*w, "r_sun"), row(*w, "r_moon")}) {
        const QRect at(row->mapToGlobal(QPoint(0, 0)), row->size());
        QVERIFY2(area.contains(at), qPrintable(row->k->text()));
    }
    QCOMPARE(w->pos(), QPoint(area.right() - w->width() - 10, area.bottom() - w->height() - 10));
}

void TestVondrelWindow::comes_back_whole_when_the_screens_change() {
    write_settings(R"({"auto_location": false, "allow_ip_fallback": false, "window_x": 100, "window_y": 100})");
    auto w = make_window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    // Where a screen that has gone had it: a corner alone on this one, until the screens change.
    w->move(area.bottomRight() - QPoint(60, 60));
    emit screen->availableGeometryChanged(area);
    QVERIFY(area.contains(w->frameGeometry()));
    const QPoint brought = w->pos();
    QCOMPARE(brought, QPoint(area.right() - w->width() - 10, area.bottom() - w->height() - 10));
    QTRY_VERIFY(!timer(*w, "posSaveTimer")->isActive());
    QCOMPARE(WindowProbe::cfg(*w)["window_x"], Value(brought.x()));
    // A window that lies whole on the screens stays where it is.
    const QPoint put = area.topLeft() + QPoint(40, 50);
    w->move(put);
    emit screen->geometryChanged(screen->geometry());
    QCOMPARE(w->pos(), put);
}

void TestVondrelWindow::context_menu_look() {
    auto w = make_window();
    Settings cfg = WindowProbe::cfg(*w);
    SettingsDialog settings(w.get(), cfg);
    settings.show();
    settings.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&settings));
    // A text not edited yet: Undo is unavailable, Select All is not.
    control<kit::NVLineEdit>(settings, "lat")->setText(QStringLiteral("52.52"));
    const QString error = testsupport::context_menu_error(control<kit::NVLineEdit>(settings, "lat"), QPoint(10, 10), "latitude field context menu");
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestVondrelWindow::focused_buttons_show_a_frame() {
    write_settings(R"({"auto_location": false, "allow_ip_fallback": false})");
    auto w = make_window();
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    for (QPushButton* b : title_buttons(*w)) {
        const QString error = testsupport::focus_frame_error(b, "title button " + b->text());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QString mark = testsupport::focus_mark_error(b, "title button " + b->text());
        QVERIFY2(mark.isEmpty(), qPrintable(mark));
    }
    // Return on a focused title button presses it, as Space does.
    QSignalSpy refreshes(title_bar(*w), &TitleBar::sig_refresh);
    title_button(*w, TitleBar::Refresh)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(title_button(*w, TitleBar::Refresh), Qt::Key_Return);
    QCOMPARE(refreshes.count(), 1);
    Settings cfg = WindowProbe::cfg(*w);
    SettingsDialog settings(w.get(), cfg);
    settings.show();
    settings.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&settings));
    for (QPushButton* b : settings.findChildren<QPushButton*>()) {
        if (!(b->focusPolicy() & Qt::TabFocus) || !b->isVisible()) continue;
        const QString error = testsupport::focus_frame_error(b, "dialog button " + b->text());
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // Every control that takes the focus (fields, check boxes, buttons) shows a mark that stands out
    // from its resting look, as plainly as the fields do.
    QList<QWidget*> controls;
    for (QWidget* c : settings.findChildren<QWidget*>())
        if (c->focusPolicy() != Qt::NoFocus && c->isVisible() && c->isEnabled() && !c->focusProxy() &&
            !qobject_cast<QAbstractSpinBox*>(c->parentWidget()))
            controls << c;
    QVERIFY(controls.contains(control<QCheckBox>(settings, "auto_loc")));
    QVERIFY(controls.contains(control<NoScrollSpinBox>(settings, "refresh")));
    for (QWidget* field : controls) {
        const QString mark = testsupport::focus_mark_error(field, field->metaObject()->className() + QStringLiteral(" ") +
                                                                      field->objectName() + QStringLiteral(" ") +
                                                                      field->property("text").toString());
        QVERIFY2(mark.isEmpty(), qPrintable(mark));
    }
}

// A settings file of 1 MiB, as the widget writes it, of small settings of someone else's: the window
// shows at once with the stored site, keeps every setting, and saves its position within the bound.
void TestVondrelWindow::settings_of_many_keys_show_the_window_at_once() {
    QByteArray text = "{\r\n  \"latitude\": \"52.52\",\r\n  \"longitude\": \"13.42\",\r\n  \"auto_location\": false,\r\n"
                      "  \"allow_ip_fallback\": false";
    int keys = 0;
    while (text.size() < kit::io::MAX_OWN_FILE_BYTES - 4096) text += ",\r\n  \"k" + QByteArray::number(keys++) + "\": 0";
    text += "\r\n}";
    write_settings(text);
    testsupport::CpuTimer timer;
    auto w = make_window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const qint64 ms = timer.elapsed();
    // Minutes before the window showed, when each key was looked up among all before it.
    QVERIFY2(ms < testsupport::wait_bound_ms(1000), qPrintable(QStringLiteral("%1 ms").arg(ms)));
    settle(*w);
    QCOMPARE(row(*w, "r_loc")->v->text().left(12), QStringLiteral("52.52, 13.42"));
    QCOMPARE(int(WindowProbe::cfg(*w).size()), 14 + keys);
    QVERIFY(!QFile::exists(_config_path() + ".bad"));
    w->save_window_pos();
    const kit::Result<QByteArray> saved = kit::io::read_whole(_config_path(), kit::io::MAX_OWN_FILE_BYTES);
    QVERIFY(saved);
    QVERIFY(saved->contains("\"k" + QByteArray::number(keys - 1) + "\": 0\r\n}"));
}

QTEST_MAIN(TestVondrelWindow)
#include "test_vondrel_window.moc"
