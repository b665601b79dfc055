// Every text the four programs show, walked widget by widget: texts, tooltips, titles, placeholders,
// list entries and the actions of every widget. None may name Windows, WinRT or Explorer, nor show
// a backslash path: the programs run on Linux and name what the user has there.

#include "brenholt/program_info.h"
#include "istrane/program.h"
#include "pelcora/program.h"
#include "window/dialogs.h"
#include "window/key_value_row.h"
#include "window/style_sheet.h"
#include "window/tray_popup.h"
#include "window/vondrel_window.h"

#include "conditions/endpoints.h"
#include "conditions/failure.h"
#include "conditions/location_worker.h"
#include "conditions/settings_file.h"
#include "io/atomic_file.h"
#include "support/http_server.h"
#include "support/pixel_check.h"
#include "support/temp_home.h"
#include "support/vondrel/forecast_fixture.h"
#include "support/vondrel/window_probe.h"
#include "widgets/program.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// Each shown text of `root` and its descendants, named by where it stands.
QStringList shown_texts(QWidget* root) {
    // Each entry reads "Class objectName (what): text", so a failure message points at the widget
    // or action that shows the word.
    QStringList out;
    auto add = [&out](const QObject* o, const char* what, const QString& text) {
        // Empty texts are skipped, so widgets with no tooltip or title add nothing to the list.
        if (!text.isEmpty())
            out << QStringLiteral("%1 %2 (%3): %4")
                       .arg(QString::fromLatin1(o->metaObject()->className()), o->objectName(),
                            QString::fromLatin1(what), text);
    };
    // findChildren searches the whole tree, not only direct children; the root is put in front so
    // its own title and tips are checked too.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        add(w, "title", w->windowTitle());
        add(w, "tooltip", w->toolTip());
        add(w, "status tip", w->statusTip());
        add(w, "what's this", w->whatsThis());
        add(w, "accessible name", w->accessibleName());
        if (auto* l = qobject_cast<QLabel*>(w)) add(w, "text", l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) add(w, "text", b->text());
        if (auto* g = qobject_cast<QGroupBox*>(w)) add(w, "title", g->title());
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            add(w, "text", e->text());
            add(w, "placeholder", e->placeholderText());
        }
        if (auto* t = qobject_cast<QTextEdit*>(w)) {
            add(w, "text", t->toPlainText());
            add(w, "placeholder", t->placeholderText());
        }
        if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
            add(w, "text", t->toPlainText());
            add(w, "placeholder", t->placeholderText());
        }
        // Every entry of a combo box is read, not only the current one, with its tooltip from
        // Qt::ToolTipRole.
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) {
                add(w, "entry", c->itemText(i));
                add(w, "entry tooltip", c->itemData(i, Qt::ToolTipRole).toString());
            }
        // Actions are added under their own object, so a menu or toolbar action is named as itself
        // rather than as the widget it hangs on.
        for (QAction* a : w->actions()) {
            add(a, "action", a->text());
            add(a, "action tooltip", a->toolTip());
        }
    }
    // A QSystemTrayIcon is not a widget, so the widget walk above never reaches it; it is looked
    // up separately among the root's QObject children.
    for (QSystemTrayIcon* tray : root->findChildren<QSystemTrayIcon*>()) add(tray, "tray tooltip", tray->toolTip());
    return out;
}

// The texts that speak of another platform.
QStringList foreign_words(const QStringList& texts) {
    // "Windows" must stand as a whole word, while WinRT and Explorer may match inside longer
    // words; the four-backslash literal is a regex for one literal backslash, so any backslash
    // path is caught. The match ignores case, and the pattern is static so it is compiled once.
    static const QRegularExpression foreign(QStringLiteral("\\bWindows\\b|WinRT|Explorer|\\\\"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const QString& t : texts)
        if (foreign.match(t).hasMatch()) out << t;
    return out;
}

// The empty-list check keeps the walk from passing vacuously when it finds no text at all. On
// failure, every offending line is printed, one per line; because QVERIFY returns, the macro only
// works inside a void test slot.
#define QVERIFY_LINUX_WORDS(widget)                                                  \
    do {                                                                             \
        const QStringList texts_ = shown_texts(widget);                              \
        QVERIFY(!texts_.isEmpty());                                                  \
        const QStringList foreign_ = foreign_words(texts_);                          \
        QVERIFY2(foreign_.isEmpty(), qPrintable(foreign_.join(QLatin1Char('\n'))));  \
    } while (false)

}  // namespace

// Needed so kit::ProgramInfo can be a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(kit::ProgramInfo)

class TestLinuxWords : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void the_check_finds_foreign_words();
    void kit_programs_data();
    void kit_programs();
    void vondrel_in_every_state();

private:
    std::unique_ptr<testsupport::TempHome> home;
    std::unique_ptr<testsupport::HttpServer> forecast;
};

// Every test gets a fresh home directory and a local server that answers once with the forecast
// JSON.
void TestLinuxWords::init() {
    home = std::make_unique<testsupport::TempHome>();
    forecast = std::make_unique<testsupport::HttpServer>(
        QList<testsupport::HttpReply>{testsupport::HttpReply::json(FORECAST_REPLY)});
    vondrel::Endpoints e = vondrel::default_endpoints();
    // The forecast and all three IP-geolocation endpoints point at that local server, so no test
    // reaches the network.
    e.forecast = e.ipgeo_1 = e.ipgeo_2 = e.ipgeo_3 = forecast->url();
    vondrel::set_endpoints(e);
    vondrel::override_tray_availability(true);
}

// Undoes init in reverse order, clearing the global overrides before the server and home they
// point into are destroyed.
void TestLinuxWords::cleanup() {
    vondrel::LocationWorker::set_platform_source({});
    vondrel::override_tray_availability(std::nullopt);
    vondrel::set_endpoints(vondrel::default_endpoints());
    forecast.reset();
    home.reset();
}

void TestLinuxWords::the_check_finds_foreign_words() {
    // The label is parented to w, so w owns it and deletes it.
    QWidget w;
    auto* label = new QLabel(QStringLiteral("Saved to ~/Documents/Quorvel"), &w);
    // A forward-slash home path must not count as foreign.
    QVERIFY(foreign_words(shown_texts(&w)).isEmpty());
    for (const QString& tip : {QStringLiteral("Start with Windows"), QStringLiteral("WinRT failed: off"),
                               QStringLiteral("no Explorer"), QStringLiteral("Documents\\Quorvel")}) {
        label->setToolTip(tip);
        // Only the tooltip changes and the label text stays clean, so each tip must give exactly
        // one hit.
        QCOMPARE(foreign_words(shown_texts(&w)).size(), 1);
    }
}

void TestLinuxWords::kit_programs_data() {
    QTest::addColumn<kit::ProgramInfo>("info");
    QTest::newRow("brenholt") << brenholt::program_info();
    QTest::newRow("pelcora") << pelcora::program_info();
    QTest::newRow("istrane") << istrane::program_info();
}

void TestLinuxWords::kit_programs() {
    QFETCH(kit::ProgramInfo, info);
    kit::set_program(info);
    testsupport::install_night_look(info.stylesheet);
    std::unique_ptr<QWidget> w(info.make_window());
    // Waiting for exposure lets texts that are set when the window is shown be present before the
    // walk.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY_LINUX_WORDS(w.get());
}

void TestLinuxWords::vondrel_in_every_state() {
    kit::set_program(kit::ProgramInfo{});
    testsupport::install_night_look(vondrel::NIGHT_QSS());
    // Location is found automatically with no IP fallback, so the location comes only from the
    // platform source set below.
    QVERIFY(kit::io::write_atomic(vondrel::_config_path(), R"({"auto_location": true, "allow_ip_fallback": false})")
                .ok());

    // The desktop's location service answers: the TIME row names it.
    vondrel::LocationWorker::set_platform_source([]() -> vondrel::Coordinates { return {51.5, -0.1275}; });
    {
        vondrel::Vondrel w;
        // The first check runs before the location answer arrives, while the window still shows
        // its waiting state.
        QVERIFY_LINUX_WORDS(&w);  // "Locating…"
        // QTRY_VERIFY polls until the TIME row ends with " [GeoClue]", the mark of a location from
        // the desktop service.
        QTRY_VERIFY(vondreltest::row(w, "r_time")->v->text().endsWith(QStringLiteral(" [GeoClue]")));
        QVERIFY_LINUX_WORDS(&w);
        QVERIFY(vondrel::WindowProbe::popup(w));
        QVERIFY_LINUX_WORDS(vondrel::WindowProbe::popup(w));
        vondrel::SettingsDialog settings(&w, vondrel::WindowProbe::cfg(w));
        QVERIFY_LINUX_WORDS(&settings);
        vondrel::AboutDialog about(&w);
        // The block ends here so this window is destroyed before the failing source is installed.
        QVERIFY_LINUX_WORDS(&about);
    }

    // It does not: the failure says what to look at on this desktop.
    vondrel::LocationWorker::set_platform_source(
        []() -> vondrel::Coordinates { throw vondrel::Failure(QStringLiteral("no service")); });
    // A new window, so the failing source is queried from the start.
    vondrel::Vondrel w;
    // Both the TIME and location rows must show the failure wording, and that wording is then
    // walked too.
    QTRY_COMPARE(vondreltest::row(w, "r_time")->v->text(), QStringLiteral("Location failed (is the desktop's location service on?)"));
    QCOMPARE(vondreltest::row(w, "r_loc")->v->text(), QStringLiteral("Location service failed: no service"));
    QVERIFY_LINUX_WORDS(&w);
}

QTEST_MAIN(TestLinuxWords)
#include "test_linux_words.moc"
