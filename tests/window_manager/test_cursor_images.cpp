// The mouse pointer as the X server shows it (read back through XFixes) while a context menu of each
// program's text fields is open: it must be the kit's red arrow, drawn at the screen's device pixel
// ratio, with no white or grey pixel. Run by wm_check.sh under Xvfb with openbox, at scale 1 and 2.

#include "brenholt/main_window.h"
#include "brenholt/program_info.h"
#include "istrane/program.h"
#include "pelcora/main_window.h"
#include "pelcora/program.h"
#include "pelcora/text_edit.h"
#include "program_windows.h"
#include "window/dialogs.h"

#include "support/pixel_check.h"
#include "support/temp_home.h"
#include "support/vondrel/window_probe.h"
#include "widgets/line_edit.h"
#include "widgets/palette.h"
#include "widgets/program.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

constexpr int DEADLINE_MS = 5000;

Display* x_display() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

// The pointer image the X server shows now.
struct PointerImage {
    int width = 0;
    int height = 0;
    QPoint hot;          // the hot spot, in device pixels
    int bright = 0;      // pixels that are not black or a shade of red (white, grey: the desktop's arrow)
    int red = 0;         // opaque pixels of the kit red
    QString name;
};

PointerImage pointer_image() {
    PointerImage out;
    XFixesCursorImage* img = XFixesGetCursorImage(x_display());
    if (!img) return out;
    out.width = img->width;
    out.height = img->height;
    out.hot = QPoint(img->xhot, img->yhot);
    if (img->name) out.name = QString::fromLatin1(img->name);
    for (int i = 0; i < img->width * img->height; ++i) {
        // Premultiplied ARGB in an unsigned long per pixel.
        const auto px = static_cast<quint32>(img->pixels[i]);
        const int a = int(px >> 24), r = int((px >> 16) & 0xff), g = int((px >> 8) & 0xff), b = int(px & 0xff);
        if (a == 0) continue;
        if (!testsupport::is_night_colour(r, g, b)) ++out.bright;
        if (a == 255 && r > 0xe0 && g < 0x60 && b < 0x60) ++out.red;
    }
    XFree(img);
    return out;
}

QString describe(const PointerImage& p) {
    return QStringLiteral("%1x%2 \"%3\" (hot spot %6, %7), %4 bright and %5 red pixels")
        .arg(p.width)
        .arg(p.height)
        .arg(p.name)
        .arg(p.bright)
        .arg(p.red)
        .arg(p.hot.x())
        .arg(p.hot.y());
}

// Opens the context menu of `target` at `local`, puts the pointer over the menu and returns what
// the X server shows there (or an error text in `error`).
PointerImage pointer_over_menu(QWidget* target, const QPoint& local, QString* error) {
    PointerImage seen;
    bool handled = false;
    QTimer poll;
    poll.setInterval(20);
    QDeadlineTimer deadline(DEADLINE_MS);
    QPointer<QMenu> open;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (deadline.hasExpired()) {
            *error = open ? QStringLiteral("the pointer over the menu stays ") + describe(seen)
                          : QStringLiteral("no menu opened");
            if (menu) menu->close();
            poll.stop();
            handled = true;
            return;
        }
        if (!menu || !menu->isVisible() || !menu->windowHandle() || !menu->windowHandle()->isExposed()) return;
        if (!open) {
            open = menu;
            QCursor::setPos(menu->mapToGlobal(QPoint(menu->width() / 2, menu->height() / 2)));
            return;
        }
        seen = pointer_image();
        // The server may still show the pointer of the window below for a moment.
        if (seen.bright > 0 && seen.red == 0) return;
        poll.stop();
        menu->close();
        handled = true;
    });
    poll.start();
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, target->mapToGlobal(local));
    QApplication::sendEvent(target, &event);
    // The poll reports its own deadline; this one only guards against a poll that never ran.
    QDeadlineTimer outer(DEADLINE_MS + 2000);
    while (!handled && !outer.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!handled) *error = QStringLiteral("the menu did not open");
    return seen;
}

struct MenuTarget {
    QString what;
    std::function<std::unique_ptr<QWidget>()> make;  // the shown window
    std::function<std::pair<QWidget*, QPoint>(QWidget*)> where;
};

}  // namespace

Q_DECLARE_METATYPE(MenuTarget)

class TestCursorImages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void red_arrow_over_every_context_menu_data();
    void red_arrow_over_every_context_menu();

private:
    std::unique_ptr<testsupport::TempHome> home;
};

void TestCursorImages::initTestCase() {
    QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"), "run under X11: QT_QPA_PLATFORM=xcb");
    QVERIFY(x_display());
    int event_base = 0, error_base = 0;
    QVERIFY2(XFixesQueryExtension(x_display(), &event_base, &error_base), "the X server has no XFixes");
}

void TestCursorImages::init() { home = std::make_unique<testsupport::TempHome>(); }

void TestCursorImages::cleanup() { home.reset(); }

void TestCursorImages::red_arrow_over_every_context_menu_data() {
    QTest::addColumn<MenuTarget>("target");
    auto at_field = [](QWidget* field) { return std::pair<QWidget*, QPoint>(field, QPoint(5, 5)); };
    QTest::newRow("brenholt focal length")
        << MenuTarget{"brenholt focal length", [] { return wmtest::kit_window(brenholt::program_info()); },
                      [=](QWidget* w) { return at_field(w->findChild<kit::NVLineEdit*>()); }};
    QTest::newRow("pelcora line edit")
        << MenuTarget{"pelcora line edit", [] { return wmtest::kit_window(pelcora::program_info()); },
                      [=](QWidget* w) { return at_field(static_cast<pelcora::MainWindow*>(w)->input("Focal Length (mm)")); }};
    QTest::newRow("pelcora session notes")
        << MenuTarget{"pelcora session notes", [] { return wmtest::kit_window(pelcora::program_info()); },
                      [=](QWidget* w) { return at_field(w->findChild<pelcora::NVTextEdit*>("user_notes")->viewport()); }};
    QTest::newRow("pelcora calculation notes")
        << MenuTarget{"pelcora calculation notes", [] { return wmtest::kit_window(pelcora::program_info()); },
                      [=](QWidget* w) { return at_field(w->findChild<pelcora::NVTextEdit*>("calc_notes")->viewport()); }};
    QTest::newRow("istrane entry")
        << MenuTarget{"istrane entry", [] { return wmtest::kit_window(istrane::program_info()); },
                      [](QWidget* w) {
                          auto* entry = w->findChild<QLineEdit*>(QStringLiteral("entry"));
                          return std::pair<QWidget*, QPoint>(entry, entry->rect().center());
                      }};
    QTest::newRow("vondrel settings field")
        << MenuTarget{"vondrel settings field",
                      wmtest::vondrel_settings,
                      [=](QWidget* w) { return at_field(vondreltest::control<kit::NVLineEdit>(*w, "lat")); }};
    QTest::newRow("vondrel about link")
        << MenuTarget{"vondrel about link",
                      [] {
                          wmtest::vondrel_look();
                          return std::unique_ptr<QWidget>(new vondrel::AboutDialog);
                      },
                      [](QWidget* w) {
                          QLabel* link = nullptr;
                          for (QLabel* l : w->findChildren<QLabel*>())
                              if (l->text().contains(QStringLiteral("href"))) link = l;
                          // The two lines stand centred in the label: the link is the lower one.
                          const int line = link ? link->fontMetrics().lineSpacing() : 0;
                          const QPoint p = link ? QPoint(link->contentsRect().left() + 8,
                                                         link->contentsRect().center().y() + line / 2)
                                                : QPoint();
                          return std::pair<QWidget*, QPoint>(link, p);
                      }};
}

void TestCursorImages::red_arrow_over_every_context_menu() {
    QFETCH(MenuTarget, target);
    std::unique_ptr<QWidget> window = target.make();
    wmtest::show_active(window.get());
    if (QTest::currentTestFailed()) return;
    const auto [field, local] = target.where(window.get());
    QVERIFY2(field, "no field to open the menu on");
    QString error;
    const PointerImage seen = pointer_over_menu(field, local, &error);
    QVERIFY2(error.isEmpty(), qPrintable(target.what + QStringLiteral(": ") + error));
    const QString where = target.what + QStringLiteral(": the pointer is ") + describe(seen);
    QVERIFY2(seen.bright == 0, qPrintable(where));
    QVERIFY2(seen.red > 0, qPrintable(where));
    // Drawn at the screen's pixel ratio: the arrow's 22 x 28 logical pixels in device pixels.
    const QPixmap arrow = kit::red_arrow_cursor().pixmap();
    QCOMPARE(QSize(seen.width, seen.height), arrow.size());
    const qreal ratio = qApp->devicePixelRatio();
    QCOMPARE(arrow.size(), QSize(qRound(22 * ratio), qRound(28 * ratio)));
    // The tip of the arrow points where the click goes.
    QVERIFY2(seen.hot == QPoint(qRound(ratio), qRound(ratio)), qPrintable(where));
}

QTEST_MAIN(TestCursorImages)
#include "test_cursor_images.moc"
