// The kit launcher end to end: it creates the application itself, so this test has its own main and
// runs the launcher twice (with and without an icon file), checking each start-up step from inside
// the program's window.

#include "kit_test_program.h"
#include "widgets/colours.h"
#include "widgets/palette.h"
#include "widgets/program.h"
#include "widgets/style_sheet.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what);
    if (!ok) ++failures;
}

struct Seen {
    QString name, version, desktop_file, sheet;
    int caret_width = -1;
    QColor window_text, disabled_text;
    qint64 arrow_key = 0;
    bool fusion_frame = false, app_icon = false, window_icon = false, shown = false, arrow_ok = false;
};

// A program whose window records what the launcher set up and then closes itself.
kit::ProgramInfo recording_program(Seen& seen, std::function<QString()> app_dir) {
    kit::ProgramInfo info = kittest::test_program();
    info.stylesheet = kit::kit_stylesheet();
    info.app_dir = std::move(app_dir);
    info.make_window = [&seen] {
        seen.name = QCoreApplication::applicationName();
        seen.version = QCoreApplication::applicationVersion();
        seen.desktop_file = QGuiApplication::desktopFileName();
        seen.sheet = qApp->styleSheet();
        // Under the style sheet the application style wraps the proxy; Fusion answers through it.
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        seen.fusion_frame = QApplication::style()->pixelMetric(QStyle::PM_SplitterWidth) ==
                            fusion->pixelMetric(QStyle::PM_SplitterWidth);
        seen.caret_width = QApplication::style()->pixelMetric(QStyle::PM_TextCursorWidth);
        seen.window_text = QApplication::palette().color(QPalette::Active, QPalette::WindowText);
        seen.disabled_text = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
        seen.app_icon = !QApplication::windowIcon().isNull();
        // The shared cursor is painted for this application object, even after an earlier one.
        seen.arrow_ok = !kit::red_arrow_cursor().pixmap().isNull();
        seen.arrow_key = kit::red_arrow_cursor().pixmap().cacheKey();
        auto* w = new kittest::KitWindow;
        QTimer::singleShot(300, w, [w, &seen] {
            seen.shown = w->isVisible() && w->positioned_once() && w->faded_once();
            seen.window_icon = !w->windowIcon().isNull() && w->windowIcon().cacheKey() != 0;
            w->close();  // closing the last window ends the loop
        });
        return static_cast<QMainWindow*>(w);
    };
    return info;
}

char arg0[] = "test_launcher";
char* argv_[] = {arg0, nullptr};

}  // namespace

int main() {
    check(kit::application_id(QStringLiteral("brenholt"), QStringLiteral("2.0.0")) == "pelnor.brenholt.2_0_0",
          "application id");
    check(kit::application_id(QStringLiteral("x"), QStringLiteral("1.2.3.4")) == "pelnor.x.1_2_3_4",
          "every dot of the version replaced");

    QTemporaryDir with_icon, without_icon, elsewhere;
    QDir(with_icon.path()).mkpath(QStringLiteral("_internal/.assets"));
    QFile::copy(QStringLiteral(QUORVEL_SOURCE_DIR "/assets/brenholt.ico"),
                with_icon.filePath(QStringLiteral("_internal/.assets/brenholt.ico")));
    // Started from another folder: the icon is still looked up beside the program folder.
    QDir::setCurrent(elsewhere.path());

    qint64 first_arrow = 0;
    {
        Seen seen;
        const int rc = kit::main(1, argv_, recording_program(seen, [&] { return with_icon.path(); }));
        first_arrow = seen.arrow_key;
        check(rc == 0, "the loop's result on a normal close");
        check(seen.name == "kittest" && seen.version == "2.0.0", "application name and version");
        check(seen.desktop_file == "pelnor.kittest.2_0_0", "application id set as the desktop file name");
        check(seen.caret_width == 0 && seen.fusion_frame, "caret-free proxy over Fusion");
        check(seen.window_text == QColor(kit::C_RED) && seen.disabled_text == QColor(kit::C_RED_DIM),
              "night palette");
        check(seen.sheet == kit::kit_stylesheet(), "style sheet");
        check(seen.app_icon, "application icon from _internal/.assets");
        check(seen.window_icon, "window icon");
        check(seen.shown, "window shown, placed and fading");
        check(seen.arrow_ok, "shared arrow painted");
    }
    {
        Seen seen;
        const int rc = kit::main(1, argv_, recording_program(seen, [&] { return without_icon.path(); }));
        check(rc == 0, "second run ends normally");
        check(!seen.app_icon && !seen.window_icon, "no icon file: empty icons, start-up goes on");
        check(seen.shown, "second window shown");
        check(seen.arrow_ok && seen.arrow_key != first_arrow,
              "the first application released its cursors; the new one paints its own");
    }
    {
        // The kit's own program folder: the running executable's, not the working folder.
        Seen seen;
        QString kit_dir, exe_dir, exe;
        kit::ProgramInfo info = recording_program(seen, {});
        auto make = info.make_window;
        info.make_window = [&, make] {
            kit_dir = kit::_app_dir();
            exe_dir = QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath();
            exe = kit::_running_exe().value_or(QString());
            return make();
        };
        kit::main(1, argv_, info);
        check(kit::_is_frozen(), "built program");
        check(!kit_dir.isEmpty() && kit_dir == exe_dir, "default _app_dir is the executable's folder");
        check(QFileInfo(exe).canonicalFilePath() == QFileInfo(exe_dir + "/test_launcher").canonicalFilePath(),
              "running executable from the system");
        check(!seen.app_icon, "no icon beside the test executable");
    }
    {
        // A program of its own kind (vondrel's): a plain widget as its window, its own icon reader,
        // and an application that lives on when its last window closes, until it quits itself.
        bool quits_on_close = true, icon_read = false, closed_and_running = false, window_icon = false;
        kit::ProgramInfo info = kittest::test_program();
        info.quit_on_last_window_closed = false;
        info.app_icon = [&] {
            icon_read = true;
            QPixmap red(16, 16);
            red.fill(QColor(kit::C_RED));
            return QIcon(red);
        };
        info.make_window = [&] {
            quits_on_close = QGuiApplication::quitOnLastWindowClosed();
            auto* w = new QWidget;
            QTimer::singleShot(200, w, [&, w] {
                window_icon = !w->windowIcon().isNull();
                w->close();
                QTimer::singleShot(200, qApp, [&] {
                    closed_and_running = true;
                    QCoreApplication::quit();
                });
            });
            return w;
        };
        const int rc = kit::main(1, argv_, info);
        check(rc == 0, "a program that quits itself ends normally");
        check(!quits_on_close && closed_and_running, "the loop outlives the last window when asked to");
        check(icon_read && window_icon, "the program's own icon reader gives the icons");
    }
    std::printf("%d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}
