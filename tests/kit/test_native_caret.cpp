// Qt's own caret at the screen's scale: run at 1, 1.25, 1.5, 1.75 and 2 (QT_SCALE_FACTOR), a
// focused text field, read over a whole blink period with its text selected, with the caret in its
// text and with part of it selected (or beside its placeholder), shows no pixel that is not black
// or red. At a fractional scale Qt paints a caret of width 0 as a one-pixel inverted line; the kit
// takes it out again.

#include "kit_test_program.h"
#include "support/pixel_check.h"
#include "widgets/line_edit.h"
#include "widgets/native_caret.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTextEdit>
#include <QtTest>

#include <functional>

namespace {

constexpr int FLASH_MS = 400;

// A multi-line field the way a program builds one on the kit: no native caret width, and the
// native caret's pixels taken out after each paint.
class NotesField : public QTextEdit {
public:
    NotesField() { setCursorWidth(0); }

protected:
    void paintEvent(QPaintEvent* event) override {
        QTextEdit::paintEvent(event);
        QPainter p(viewport());
        kit::erase_native_caret(p, cursorRect());
    }
};

// The first fault seen in grabs of `window` over a little more than one blink period.
QString watch(QWidget* window, const QString& what) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < FLASH_MS + 50) {
        QTest::qWait(25);
        const QString e = testsupport::night_vision_error(window->grab().toImage(), what);
        if (!e.isEmpty()) return e;
    }
    return QString();
}

}  // namespace

class TestNativeCaret : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void no_light_pixel_at_the_caret_data();
    void no_light_pixel_at_the_caret();
};

void TestNativeCaret::initTestCase() {
    kit::set_program(kittest::test_program());
    testsupport::install_night_look();
    QApplication::setCursorFlashTime(FLASH_MS);
}

void TestNativeCaret::no_light_pixel_at_the_caret_data() {
    QTest::addColumn<bool>("multi_line");
    QTest::addColumn<QString>("text");  // none: the field shows its placeholder
    QTest::newRow("line edit") << false << QStringLiteral("24 mm");
    QTest::newRow("empty line edit") << false << QString();
    QTest::newRow("multi-line field") << true << QStringLiteral("24 mm\nf/4");
    // Qt draws the placeholder after the caret, so its letters' edges blend with the inverted pixels.
    QTest::newRow("empty multi-line field") << true << QString();
}

void TestNativeCaret::no_light_pixel_at_the_caret() {
    QFETCH(bool, multi_line);
    QFETCH(QString, text);
    QWidget window;
    window.resize(260, 120);
    QWidget* field = multi_line ? static_cast<QWidget*>(new NotesField) : new kit::NVLineEdit;
    field->setParent(&window);
    field->setGeometry(7, 5, 200, multi_line ? 90 : 30);
    if (auto* edit = qobject_cast<QTextEdit*>(field)) {
        edit->setPlainText(text);
        edit->setPlaceholderText(QStringLiteral("Your own notes"));
    }
    if (auto* edit = qobject_cast<QLineEdit*>(field)) {
        edit->setText(text);
        edit->setPlaceholderText(QStringLiteral("profile name"));
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QString what = QStringLiteral("%1 at scale %2").arg(QTest::currentDataTag()).arg(window.devicePixelRatio());

    const std::pair<const char*, std::function<void()>> steps[] = {
        {"with its text selected", [field] { field->setFocus(Qt::TabFocusReason); QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier); }},
        {"with the caret in its text", [field] { QTest::keyClick(field, Qt::Key_Left); }},
        {"with part of its text selected", [field] { QTest::keyClick(field, Qt::Key_Left, Qt::ShiftModifier); }},
    };
    for (const auto& [step, act] : steps) {
        act();
        const QString e = watch(&window, what + QStringLiteral(", ") + QLatin1String(step));
        QVERIFY2(e.isEmpty(), qPrintable(e));
    }
}

QTEST_MAIN(TestNativeCaret)
#include "test_native_caret.moc"
