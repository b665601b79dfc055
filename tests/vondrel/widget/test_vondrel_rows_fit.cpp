// The conditions rows never cut what a sane reply gives: the window's width follows its longest
// row up to the screen's available width, a value wider than that wraps in its row, and only a
// text no two lines can hold is cut, whole in its tooltip. Run on a desktop screen and on narrow ones.

#include "window/key_value_row.h"
#include "window/style_sheet.h"
#include "window/vondrel_window.h"

#include "conditions/endpoints.h"
#include "conditions/failure.h"
#include "conditions/forecast.h"
#include "conditions/settings_file.h"

#include "support/vondrel/forecast_fixture.h"
#include "io/atomic_file.h"
#include "support/fit_check.h"
#include "support/pixel_check.h"
#include "support/temp_home.h"
#include "support/vondrel/window_probe.h"

#include <QApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QtTest>

#include <memory>

using kit::json::Value;
using namespace vondrel;
using namespace vondreltest;

namespace {

const QStringList PHASES{"New Moon",       "Waxing Crescent", "First Quarter", "Waxing Gibbous",
                         "Full Moon",      "Waning Gibbous",  "Last Quarter",  "Waning Crescent"};

// The longest zone name a sane reply brings is 40 characters; these are the widest letters.
const QString WIDE_ZONE(40, QLatin1Char('W'));

RowSettings site(const QString& units) {
    return RowSettings{QStringLiteral("52.520000"), QStringLiteral("13.420000"), QStringLiteral("IP"),
                       Value(units.toStdString())};
}

// The recorded reply with the widest figures the service gives: the longest weather text,
// temperatures of -99.9, four-digit pressures with a falling two-digit change.
Value worst_reply() {
    Value j = decode_reply(FORECAST_REPLY);
    Value& cur = j["current"];
    cur["weather_code"] = 99;
    cur["temperature_2m"] = -99.9;
    cur["dew_point_2m"] = -99.9;
    cur["relative_humidity_2m"] = 100;
    cur["cloud_cover"] = 100;
    cur["pressure_msl"] = 1084.8;
    cur["surface_pressure"] = 1084.8;
    cur["wind_speed_10m"] = 188.8;
    cur["wind_direction_10m"] = 358;
    j["hourly"]["pressure_msl"] = Value::parse("[1095.3, 1094.0, 1090.1, 1088.2, 1086.0, 1085.0, 1084.8]");
    return j;
}

// The first instant from the start of 2026, in steps of three hours, at which the moon shows
// `phase` and both its rise and its set fall on that local date.
QDateTime instant_with_both_moon_times(const QString& phase) {
    const QRegularExpression both(QStringLiteral("Rise \\d\\d:\\d\\d \\| Set \\d\\d:\\d\\d$"));
    const Value reply = decode_reply(FORECAST_REPLY);
    QDateTime t(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    for (int i = 0; i < 8 * 120; ++i, t = t.addSecs(3 * 3600)) {
        const QString moon = conditions_rows(reply, site("metric"), t).moon;
        if (moon.startsWith(phase + " |") && both.match(moon).hasMatch()) return t;
    }
    return {};
}

QList<KeyValueRow*> rows_of(Vondrel* w) { return display_rows(*w); }

// Lets the rows' new sizes climb the layouts to the window (one posted request per level) until
// nothing moves any more.
void settle(Vondrel* w) {
    auto shape = [w] {
        QList<QRect> rects{w->geometry()};
        for (KeyValueRow* row : rows_of(w)) rects << row->geometry() << row->v->geometry();
        return rects;
    };
    QList<QRect> last;
    for (int calm = 0, round = 0; calm < 3 && round < 200; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const QList<QRect> now = shape();
        calm = now == last ? calm + 1 : 0;
        last = now;
    }
}

// What is wrong with how `row` shows `text` in window `w` (empty when it shows whole): cut,
// shown otherwise than the text, or lying outside its row or the window.
QString showing_error(Vondrel* w, KeyValueRow* row, const QString& text, bool one_line) {
    const QString what = row->k->text() + QStringLiteral(" \"") + text + QStringLiteral("\": ");
    if (row->v->text() != text) return what + QStringLiteral("the row holds ") + row->v->text();
    if (row->v->is_elided()) return what + QStringLiteral("cut to ") + row->v->shown_lines().join(" / ");
    const QStringList lines = row->v->shown_lines();
    if (testsupport::without_spaces(lines.join(QString())) != testsupport::without_spaces(text))
        return what + QStringLiteral("shown as ") + lines.join(" / ");
    if (one_line && lines.size() != 1) return what + QStringLiteral("wrapped as ") + lines.join(" / ");
    if (!row->rect().contains(row->v->geometry())) return what + QStringLiteral("the value pokes out of its row");
    if (!outer_frame(*w)->contentsRect().contains(row->geometry())) return what + QStringLiteral("the row pokes out of the window");
    // Every line has the room it takes in the label's font.
    const QFontMetricsF fm(row->v->font());
    for (const QString& line : lines) {
        if (fm.horizontalAdvance(line) > row->v->contentsRect().width() + 0.5)
            return what + QStringLiteral("a line is wider than its label: ") + line;
    }
    return {};
}

}  // namespace

class TestVondrelRowsFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void every_sane_row_shows_whole_data();
    void every_sane_row_shows_whole();
    void a_value_wider_than_the_screen_wraps();
    void only_hostile_texts_are_cut();
    void returns_to_the_edge_it_was_put_at();

private:
    // A widget whose one lookup has failed, shown and settled.
    std::unique_ptr<Vondrel> shown_window();

    std::unique_ptr<testsupport::TempHome> home;
};

void TestVondrelRowsFit::initTestCase() {
    testsupport::install_night_look(NIGHT_QSS());
    testsupport::silence_offscreen_limits();
}

void TestVondrelRowsFit::init() {
    home = std::make_unique<testsupport::TempHome>();
    // Nothing is asked of any server: the addresses lead nowhere.
    Endpoints e = default_endpoints();
    e.forecast = e.ipgeo_1 = e.ipgeo_2 = e.ipgeo_3 = QStringLiteral("http://127.0.0.1:9");
    set_endpoints(e);
    override_tray_availability(true);
    LocationWorker::set_platform_source([]() -> Coordinates { throw Failure(QStringLiteral("no service")); });
    QVERIFY(kit::io::write_atomic(
        _config_path(), R"({"latitude": "", "longitude": "", "auto_location": false, "allow_ip_fallback": false,
                            "window_x": 20, "window_y": 30})")
                .ok());
}

void TestVondrelRowsFit::cleanup() {
    LocationWorker::set_platform_source({});
    override_tray_availability(std::nullopt);
    set_endpoints(default_endpoints());
    home.reset();
}

std::unique_ptr<Vondrel> TestVondrelRowsFit::shown_window() {
    auto w = std::make_unique<Vondrel>();
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get())) return nullptr;
    // Without coordinates it looks for them once, and fails: after that nothing writes the rows.
    if (!QTest::qWaitFor([&] { return row(*w, "r_time")->v->text().startsWith(QStringLiteral("Location failed")); }))
        return nullptr;
    settle(w.get());
    return w;
}

void TestVondrelRowsFit::every_sane_row_shows_whole_data() {
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("phase");
    for (const char* units : {"metric", "imperial"}) {
        for (const QString& phase : PHASES) QTest::newRow(qPrintable(QString(units) + ", " + phase)) << units << phase;
    }
}

void TestVondrelRowsFit::every_sane_row_shows_whole() {
    QFETCH(QString, units);
    QFETCH(QString, phase);
    const QDateTime at = instant_with_both_moon_times(phase);
    QVERIFY2(at.isValid(), qPrintable("no night with both moon times for " + phase));
    Value reply = worst_reply();
    ConditionRows texts = conditions_rows(reply, site(units), at);
    reply["timezone"] = WIDE_ZONE.toStdString();
    texts.time = conditions_rows(reply, site(units), at).time;
    QVERIFY(texts.moon.startsWith(phase));
    QVERIFY(texts.time.endsWith(WIDE_ZONE + ") [IP]"));
    QVERIFY(texts.sky.startsWith("Thunderstorm + heavy hail | Temp -"));

    auto w = shown_window();
    QVERIFY(w);
    const QPoint corner = w->pos();
    const QList<KeyValueRow*> rows = rows_of(w.get());
    QStringList values;
    for (const Vondrel::Row& r : Vondrel::rows()) values << texts.*r.reply_text;
    for (int i = 0; i < rows.size(); ++i) rows[i]->v->setText(values[i]);
    settle(w.get());

    const QRect avail = w->screen()->availableGeometry();
    // The widest row sets the width, as long as the screen has room for it in one line.
    int widest = 0;
    for (KeyValueRow* row : rows) widest = std::max(widest, row->v->sizeHint().width());
    // What the window takes besides a value: its frame and margins, the key column and its gap.
    const int needed = widest + (w->width() - row(*w, "r_time")->width()) + row(*w, "r_time")->key_room();
    const bool one_line = needed <= avail.width();
    for (int i = 0; i < rows.size(); ++i) {
        const QString error = showing_error(w.get(), rows[i], values[i], one_line);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    QVERIFY2(w->width() <= avail.width(), qPrintable(QString::number(w->width())));
    QCOMPARE(w->width(), std::clamp(needed, 480, avail.width()));
    // Grown to the right and down, its top-left corner kept; to the left (up) only where the
    // screen's edge would cut it.
    if (corner.x() + w->width() <= avail.x() + avail.width()) QCOMPARE(w->x(), corner.x());
    else QVERIFY(w->x() < corner.x());
    if (corner.y() + w->height() <= avail.y() + avail.height()) QCOMPARE(w->y(), corner.y());
    else QVERIFY(w->y() < corner.y());
    QVERIFY2(w->x() >= avail.x() && w->x() + w->width() <= avail.x() + avail.width(), "the window reaches past the screen's sides");
    if (w->height() <= avail.height()) QVERIFY2(avail.contains(w->geometry()), "the window reaches past the screen's bottom");
    QVERIFY(w->rect().contains(outer_frame(*w)->geometry()));
    QVERIFY_NIGHT_VISION(w.get(), "conditions window with the widest rows");

    // Short rows again: back to the base width, and to the corner where it was put.
    for (KeyValueRow* row : rows) row->v->setText(QStringLiteral("\u2014"));
    settle(w.get());
    QCOMPARE(w->width(), std::min(480, avail.width()));
    QCOMPARE(w->pos(), corner);
}

// A widget put flush with the screen's right edge grows to the left when a row widens it, goes back
// to the edge when it narrows again, and keeps the place it was put at in its settings.
void TestVondrelRowsFit::returns_to_the_edge_it_was_put_at() {
    auto w = shown_window();
    QVERIFY(w);
    const QList<KeyValueRow*> rows = rows_of(w.get());
    for (KeyValueRow* row : rows) row->v->setText(QStringLiteral("\u2014"));
    settle(w.get());
    const QRect avail = w->screen()->availableGeometry();
    const int base_width = w->width();
    const QFontMetricsF fm(row(*w, "r_sky")->v->font());
    QString wide;
    while (fm.horizontalAdvance(wide) < base_width + 120) wide += QStringLiteral("Wm ");
    // As tall as the wide row makes it (however many rows there are): the screen has room for that.
    row(*w, "r_sky")->v->setText(wide);
    settle(w.get());
    const int tall = w->height();
    QVERIFY2(tall <= avail.height(), qPrintable(QStringLiteral("%1 px tall").arg(tall)));
    row(*w, "r_sky")->v->setText(QStringLiteral("\u2014"));
    settle(w.get());
    // The user puts it flush with the screen's right edge, with room below it for that height.
    const QPoint put(avail.x() + avail.width() - base_width, avail.y() + std::min(20, avail.height() - tall));
    w->move(put);
    row(*w, "r_sky")->v->setText(wide);
    settle(w.get());
    QVERIFY(w->width() > base_width);
    QCOMPARE(w->x() + w->width(), avail.x() + avail.width());
    QCOMPARE(w->y(), put.y());
    // What is saved meanwhile is where the user put it.
    QTRY_VERIFY(!timer(*w, "posSaveTimer")->isActive());
    QCOMPARE(WindowProbe::cfg(*w)["window_x"], Value(put.x()));
    QCOMPARE(WindowProbe::cfg(*w)["window_y"], Value(put.y()));

    row(*w, "r_sky")->v->setText(QStringLiteral("\u2014"));
    settle(w.get());
    QCOMPARE(w->width(), base_width);
    QCOMPARE(w->pos(), put);

    // A drag by the user is a new place: the window narrows back to that one.
    w->move(put - QPoint(100, 0));
    row(*w, "r_sky")->v->setText(wide);
    settle(w.get());
    row(*w, "r_sky")->v->setText(QStringLiteral("\u2014"));
    settle(w.get());
    QCOMPARE(w->pos(), put - QPoint(100, 0));
    QTRY_VERIFY(!timer(*w, "posSaveTimer")->isActive());
    QCOMPARE(WindowProbe::cfg(*w)["window_x"], Value(put.x() - 100));
}

void TestVondrelRowsFit::a_value_wider_than_the_screen_wraps() {
    auto w = shown_window();
    QVERIFY(w);
    const int avail = w->screen()->availableGeometry().width();
    // A failure's text (LAT/LON shows up to 80 characters) of words, wider than the screen has room
    // for in one line in the row's own font.
    const QFontMetricsF fm(row(*w, "r_loc")->v->font());
    QString reason;
    for (int i = 0; fm.horizontalAdvance(reason) < avail && i < 200; ++i) reason += QStringLiteral("Wmw ");
    reason = reason.trimmed();
    row(*w, "r_time")->v->setText(QStringLiteral("Fetch failed"));
    row(*w, "r_loc")->v->setText(reason);
    settle(w.get());
    QCOMPARE(w->width(), avail);
    const QString error = showing_error(w.get(), row(*w, "r_loc"), reason, false);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(row(*w, "r_loc")->v->shown_lines().size(), 2);
    // Its two lines have the height they need: the next row starts below them.
    QVERIFY(row(*w, "r_loc")->geometry().bottom() < row(*w, "r_sky")->geometry().top());
    QVERIFY(row(*w, "r_loc")->v->height() >= row(*w, "r_loc")->v->heightForWidth(row(*w, "r_loc")->v->width()));
    QVERIFY(w->rect().contains(outer_frame(*w)->geometry()));
    QCOMPARE(testsupport::shown_tooltip(row(*w, "r_loc")->v), QString());
}

void TestVondrelRowsFit::only_hostile_texts_are_cut() {
    auto w = shown_window();
    QVERIFY(w);
    const int avail = w->screen()->availableGeometry().width();
    // A reply padded far past any row: cut on its last line with an ellipsis, whole in its
    // tooltip, the window no wider than the screen.
    const QString hostile(3000, QLatin1Char('w'));
    row(*w, "r_sky")->v->setText(hostile);
    settle(w.get());
    QVERIFY(w->width() <= avail);
    QVERIFY(row(*w, "r_sky")->v->is_elided());
    QCOMPARE(row(*w, "r_sky")->v->shown_lines().size(), KeyValueRow::VALUE_LINES);
    QVERIFY(row(*w, "r_sky")->v->shown_lines().last().endsWith(QChar(0x2026)));
    QVERIFY(outer_frame(*w)->contentsRect().contains(row(*w, "r_sky")->geometry()));
    QCOMPARE(testsupport::without_spaces(testsupport::shown_tooltip(row(*w, "r_sky")->v)), hostile);
    // The widget sits on the desktop without being active, and the tooltip still opens; the rows
    // that fit have none.
    QVERIFY(w->testAttribute(Qt::WA_AlwaysShowToolTips));
    QCOMPARE(testsupport::shown_tooltip(row(*w, "r_time")->v), QString());
    QVERIFY_NIGHT_VISION(w.get(), "conditions window with a cut value");
}

QTEST_MAIN(TestVondrelRowsFit)
#include "test_vondrel_rows_fit.moc"
