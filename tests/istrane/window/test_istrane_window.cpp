// The calculator window as a user drives it: keys, evaluation, memory list, modes, the keypad
// crossfade, the window's own keys, first-show placement and the night-vision pixels.

#include "constants.h"
#include "main_window.h"
#include "placement.h"
#include "program.h"
#include "safe_eval_limits.h"
#include "window_probe.h"

#include "support/fit_check.h"
#include "support/pixel_check.h"
#include "widgets/first_show.h"
#include "widgets/fitted_label.h"
#include "widgets/line_edit.h"
#include "widgets/title_bar.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsEffect>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

using istrane::MainWindow;
using istrane::WindowProbe;

namespace {

// Looks only among buttons whose object name is "key", so a label shared with a button elsewhere
// cannot match. It returns the first hit in findChildren order, or nullptr. Callers that click the
// result directly rely on the label existing.
QPushButton* key(MainWindow& w, const QString& label) {
    for (QPushButton* b : w.findChildren<QPushButton*>(QStringLiteral("key")))
        if (b->text() == label) return b;
    return nullptr;
}

// Searches every QPushButton in the window whatever its object name. This reaches the mode, angle
// and memory buttons that key() would skip.
QPushButton* button(MainWindow& w, const QString& label) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == label) return b;
    return nullptr;
}

// Copies the memory list's texts from top to bottom. The tests below show that each new
// calculation lands at the bottom, so the newest line comes last.
QStringList memory(const MainWindow& w) {
    const QListWidget* mem = WindowProbe::memory_list(w);
    QStringList lines;
    for (int i = 0; i < mem->count(); ++i) lines << mem->item(i)->text();
    return lines;
}

// Shows the window, waits for its fade-in and makes it the active window.
void show_active(MainWindow& w) {
    w.show();
    // A failing QVERIFY here returns from this helper only. QtTest records the failure, and the
    // calling test's later checks still run.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // QTRY_COMPARE polls until the fade-in reaches full opacity or its timeout passes, so callers
    // start from a settled window.
    QTRY_COMPARE(w.windowOpacity(), 1.0);
}

// Runs a keypad switch to its end.
void finish_crossfade(MainWindow& w) {
    // The crossfade leaves graphics effects on the central widget while it runs. Polling until
    // none remain waits out both halves.
    QTRY_VERIFY(w.centralWidget()->findChildren<QGraphicsEffect*>().isEmpty());
    // Once the effects are gone, the second half must exist and be stopped, so a run that ended
    // without its fade-out fails here.
    QVERIFY(WindowProbe::second_half(w) && WindowProbe::second_half(w)->state() == QAbstractAnimation::Stopped);
}

}  // namespace

// init builds a new MainWindow before each slot and cleanup destroys it. Each _data slot feeds
// rows to the slot of the same name without the suffix.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void starts_empty_in_scientific_degrees();
    void keys_append_at_end();
    void keys_append_at_end_data();
    void keys_ignore_cursor_and_selection();
    void paren_by_counts();
    void paren_by_counts_data();
    void recip();
    void recip_data();
    void backspace_by_code_point();
    void backspace_by_code_point_data();
    void fact_key_then_evaluate();
    void clear_keys();
    void equals_results();
    void equals_results_data();
    void equals_failure_keeps_entry();
    void equals_on_blanks_keeps_status();
    void long_status_keeps_window_size();
    void every_message_reads_whole();
    void erase_key_reads_like_its_neighbours();
    void result_continues();
    void return_evaluates_once();
    void return_evaluates_once_data();
    void escape_clears_entry();
    void memory_use_copy_clear();
    void memory_use_after_leading_equals();
    void memory_line_use_and_text();
    void memory_line_use_and_text_data();
    void memory_double_click_older_line();
    void memory_many_lines_scroll();
    void angle_mode();
    void crossfade_switches_keypad();
    void crossfade_odd_duration();
    void crossfade_covers_controls();
    void title_buttons_take_no_focus();
    void entry_focus_mark();
    void memory_list_focus_mark();
    void first_show_placement();
    void pixels_both_modes();
    void pixels_during_crossfade();
    void pixels_memory_selection();
    void pixels_long_memory_line();
    void pixels_context_menu();

private:
    // Built fresh in init and destroyed in cleanup, so no test sees another test's entry, memory
    // or mode.
    std::unique_ptr<MainWindow> w;
    // These pointers point into w and are valid only between init and cleanup.
    kit::NVLineEdit* display = nullptr;
    QLabel* status = nullptr;
    QListWidget* mem = nullptr;
    QWidget* sci_container = nullptr;
    QPushButton* btn_deg = nullptr;
    QPushButton* btn_mode = nullptr;
};


void TestMainWindow::initTestCase() {
    testsupport::silence_offscreen_limits();
    // The program info is set once, before init builds the first MainWindow. Its style sheet also
    // goes to install_night_look.
    const kit::ProgramInfo info = istrane::program_info();
    kit::set_program(info);
    testsupport::install_night_look(info.stylesheet);
}

void TestMainWindow::init() {
    w = std::make_unique<MainWindow>();
    display = WindowProbe::entry(*w);
    status = WindowProbe::status_line(*w);
    mem = WindowProbe::memory_list(*w);
    sci_container = WindowProbe::scientific_keys(*w);
    btn_deg = button(*w, QStringLiteral("DEG"));
    // The mode button is found by its text, which holds only while the window starts in scientific
    // mode.
    btn_mode = button(*w, QStringLiteral("Switch to Regular Calculator"));
    // If a lookup fails, init fails, and QtTest then does not run the test body.
    QVERIFY(display && status && mem && sci_container && btn_deg && btn_mode);
}

void TestMainWindow::cleanup() { w.reset(); }

void TestMainWindow::starts_empty_in_scientific_degrees() {
    QVERIFY(WindowProbe::deg_mode(*w));
    QVERIFY(WindowProbe::scientific(*w));
    QCOMPARE(btn_deg->text(), QStringLiteral("DEG"));
    QCOMPARE(btn_mode->text(), QStringLiteral("Switch to Regular Calculator"));
    QVERIFY(display->text().isEmpty());
    QVERIFY(status->text().isEmpty());
    QCOMPARE(mem->count(), 0);
    QCOMPARE(w->windowTitle(), QString::fromUtf8(istrane::TITLE_TEXT));
    QVERIFY(w->windowFlags().testFlag(Qt::FramelessWindowHint));
    // Forty keys exist in the starting scientific layout. findChildren counts them whether or not
    // they are shown.
    QCOMPARE(w->findChildren<QPushButton*>(QStringLiteral("key")).size(), 40);
    // No button may take focus, so clicking one never moves the keyboard away from the entry.
    for (QPushButton* b : w->findChildren<QPushButton*>())
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    show_active(*w);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(display));
    // Nothing the evaluator may return is cut by the entry.
    QVERIFY(display->maxLength() >= std::max(32767, istrane::MAX_INTEGER_DIGITS + 2));
}

void TestMainWindow::keys_append_at_end_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("appended");
    // Each key appends fixed text. Function keys add their name and an opening bracket, the root
    // key adds "sqrt(", the square key adds "**2", x^y adds "**" and "!" adds "fact(".
    const char* rows[][2] = {
        {"sin", "sin("}, {"cos", "cos("}, {"tan", "tan("}, {"ln", "ln("}, {"log", "log("},
        {"asin", "asin("}, {"acos", "acos("}, {"atan", "atan("}, {"\u221a", "sqrt("}, {"x\u00b2", "**2"},
        {"\u03c0", "pi"}, {"e", "e"}, {"exp", "exp("}, {"x^y", "**"}, {"!", "fact("},
        {"(", "("}, {")", ")"}, {"abs", "abs("}, {"log10", "log10("},
        {"/", "/"}, {"*", "*"}, {"-", "-"}, {"+", "+"}, {"0", "0"}, {"7", "7"}, {".", "."},
    };
    for (const auto& r : rows)
        QTest::newRow(r[0]) << QString::fromUtf8(r[0]) << QString::fromUtf8(r[1]);
}

void TestMainWindow::keys_append_at_end() {
    QFETCH(QString, label);
    QFETCH(QString, appended);
    QPushButton* b = key(*w, label);
    QVERIFY2(b, qPrintable(label));
    // The preset "2+" shows that the key appends to what is there rather than replacing it.
    display->setText(QStringLiteral("2+"));
    b->click();
    QCOMPARE(display->text(), QStringLiteral("2+") + appended);
    QCOMPARE(display->cursorPosition(), display->text().size());
}

void TestMainWindow::keys_ignore_cursor_and_selection() {
    show_active(*w);
    display->setText(QStringLiteral("12"));
    // The cursor sits between the 1 and the 2, yet "5" still goes to the end. "12" becomes "125"
    // and the cursor moves to 3.
    display->setCursorPosition(1);
    key(*w, QStringLiteral("5"))->click();
    QCOMPARE(display->text(), QStringLiteral("125"));
    QCOMPARE(display->cursorPosition(), 3);

    // With "12" selected, the key does not replace the selection. The selection is dropped and
    // "sin(" follows, leaving the cursor at 7, the length of "125sin(".
    display->setSelection(0, 2);
    key(*w, QStringLiteral("sin"))->click();
    QCOMPARE(display->text(), QStringLiteral("125sin("));
    QVERIFY(!display->hasSelectedText());
    QCOMPARE(display->cursorPosition(), 7);
    // The key hands the focus back to the entry.
    mem->setFocus();
    key(*w, QStringLiteral("1"))->click();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(display));
}

void TestMainWindow::paren_by_counts_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // The "( )" key counts brackets: with no more "(" than ")" it adds "(", otherwise ")". "((1"
    // has two open and none closed, so it closes. ")(" has one of each, so it opens.
    QTest::newRow("empty") << "" << "(";
    QTest::newRow("open call") << "sin(30" << "sin(30)";
    QTest::newRow("equal counts") << ")(" << ")((";
    QTest::newRow("closed") << "(1+2)" << "(1+2)(";
    QTest::newRow("two open") << "((1" << "((1)";
}

void TestMainWindow::paren_by_counts() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    display->setText(before);
    key(*w, QStringLiteral("( )"))->click();
    QCOMPARE(display->text(), after);
}

void TestMainWindow::recip_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // The key wraps the trimmed entry as "1/(...)", so " 7\t" gives "1/(7)". An empty entry gets
    // "1/(" to be completed. An entry of blanks is kept as it is, with "1/(" after it.
    QTest::newRow("expression") << "2+3" << "1/(2+3)";
    QTest::newRow("trimmed") << " 7\t" << "1/(7)";
    QTest::newRow("empty") << "" << "1/(";
    QTest::newRow("two blanks") << "  " << "  1/(";
}

void TestMainWindow::recip() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    display->setText(before);
    // The cursor is set to 0 to show the result does not depend on it; it still ends at the end.
    display->setCursorPosition(0);
    key(*w, QStringLiteral("1/x"))->click();
    QCOMPARE(display->text(), after);
    QCOMPARE(display->cursorPosition(), after.size());
}

void TestMainWindow::backspace_by_code_point_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // Backspace removes one code point. A surrogate pair goes whole, a combining mark goes alone
    // and leaves its base letter, and a lone low surrogate also counts as one.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("digits") << "12" << "1";
    QTest::newRow("outside the BMP") << QString::fromUtf8("a\xf0\x9f\x94\xad") << "a";
    QTest::newRow("combining mark alone") << QString::fromUtf8("e\xcc\x81") << "e";
    QTest::newRow("lone low surrogate") << QString(QChar(0xdc00)) << "";
}

void TestMainWindow::backspace_by_code_point() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    display->setText(before);
    display->setCursorPosition(0);
    key(*w, QString::fromUtf8("\u232b"))->click();
    QCOMPARE(display->text(), after);
    QCOMPARE(display->cursorPosition(), after.size());
}

void TestMainWindow::fact_key_then_evaluate() {
    // "!" appends "fact(", so the four keys build "fact(5)". "=" evaluates it to 120 and records
    // it with its expression.
    for (const char* label : {"!", "5", ")", "="}) key(*w, QString::fromLatin1(label))->click();
    QCOMPARE(display->text(), QStringLiteral("120"));
    QCOMPARE(memory(*w), QStringList{QStringLiteral("fact(5) = 120")});

    // "!" after a number makes a syntax error, however it is completed.
    display->setText(QStringLiteral("5"));
    // "5" then "!" makes "5fact(", completed to "5fact(3)". Evaluation fails, the entry stays as
    // typed, and no memory line is added.
    for (const char* label : {"!", "3", ")", "="}) key(*w, QString::fromLatin1(label))->click();
    QCOMPARE(display->text(), QStringLiteral("5fact(3)"));
    QVERIFY(status->text().startsWith(QStringLiteral("Invalid expression: ")));
    QCOMPARE(mem->count(), 1);
}

void TestMainWindow::clear_keys() {
    // A memory line exists here so the end can show that neither clear key touches memory.
    w->_append_memory(QStringLiteral("1+1 = 2"));
    display->setText(QStringLiteral("foo"));
    // An invalid entry puts a message in the status line for the clear keys to act on.
    w->equals();
    QVERIFY(!status->text().isEmpty());

    // CE empties the entry and leaves the message.
    key(*w, QStringLiteral("CE"))->click();
    QVERIFY(display->text().isEmpty());
    QVERIFY(!status->text().isEmpty());

    display->setText(QStringLiteral("9"));
    // C empties both the entry and the status line.
    key(*w, QStringLiteral("C"))->click();
    QVERIFY(display->text().isEmpty());
    QVERIFY(status->text().isEmpty());
    QCOMPARE(mem->count(), 1);
}

void TestMainWindow::equals_results_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("radians");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("line");
    // Rows default to degrees; passing true as the last argument selects radians.
    auto row = [](const char* name, const char* entry, const char* shown, const char* line, bool rad = false) {
        QTest::newRow(name) << QString::fromUtf8(entry) << rad << QString::fromUtf8(shown) << QString::fromUtf8(line);
    };
    // The display shows the result. The memory line is the trimmed entry, then " = ", then the
    // same result.
    row("sum", "2+3", "5", "2+3 = 5");
    row("trimmed line", "  2+3 ", "5", "2+3 = 5");
    row("real quotient", "10/4", "2.5", "10/4 = 2.5");
    row("whole real", "10/2", "5", "10/2 = 5");
    // Floats show the shortest text that reads back to the same value, hence the long tail on
    // 0.1+0.2.
    row("shortest", "0.1+0.2", "0.30000000000000004", "0.1+0.2 = 0.30000000000000004");
    // 1e-4 shows in plain form, but 1e-5 switches to exponent form with a two-digit exponent,
    // "1e-05".
    row("plain small", "1e-4", "0.0001", "1e-4 = 0.0001");
    row("exponent small", "1e-5", "1e-05", "1e-5 = 1e-05");
    row("exponent digits", "1/3e6", "3.3333333333333335e-07", "1/3e6 = 3.3333333333333335e-07");
    // Whole floats lose any fractional part: 1e22 prints all 23 digits, and -0.0 prints as 0.
    row("big whole real", "1e22", "10000000000000000000000", "1e22 = 10000000000000000000000");
    row("negative zero", "-0.0", "0", "-0.0 = 0");
    // In degrees, tan(90) gives a large finite number rather than an error, and sin(30) falls just
    // short of 0.5.
    row("tan 90 degrees", "tan(90)", "16331239353195370", "tan(90) = 16331239353195370");
    row("sin 30 degrees", "sin(30)", "0.49999999999999994", "sin(30) = 0.49999999999999994");
    row("sqrt", "sqrt(16)", "4", "sqrt(16) = 4");
    row("root squared", "2**0.5*2**0.5", "2.0000000000000004", "2**0.5*2**0.5 = 2.0000000000000004");
    // Overflow to infinity and the difference of infinities show as "inf", "-inf" and "nan" rather
    // than failing.
    row("inf", "1e309", "inf", "1e309 = inf");
    row("minus inf", "-1e309", "-inf", "-1e309 = -inf");
    row("nan", "1e309-1e309", "nan", "1e309-1e309 = nan");
    row("truth", "True", "True", "True = True");
    // The multiplication and division signs are accepted as operators and kept as typed in the
    // line.
    row("times sign", "2\u00d73", "6", "2\u00d73 = 6");
    row("divide sign", "8\u00f74", "2", "8\u00f74 = 2");
    // A leading "=" is accepted and kept in the line, and so is a "#" comment.
    row("leading equals", "=1+2", "3", "=1+2 = 3");
    row("comment kept", "1 + 2 # note", "3", "1 + 2 # note = 3");
    row("sin radians", "sin(pi/6)", "0.49999999999999994", "sin(pi/6) = 0.49999999999999994", true);
    // Integers stay exact at any size: 2**200 shows all 61 digits.
    row("huge integer", "2**200", "1606938044258990275541962092341162602522202993782792835301376",
        "2**200 = 1606938044258990275541962092341162602522202993782792835301376");
}

void TestMainWindow::equals_results() {
    QFETCH(QString, entry);
    QFETCH(bool, radians);
    QFETCH(QString, shown);
    QFETCH(QString, line);
    // The window starts in degrees, so radian rows toggle first.
    if (radians) w->toggle_deg();
    // A stale message proves that a success clears the status line.
    w->_status(QStringLiteral("old message"));
    display->setText(entry);
    key(*w, QStringLiteral("="))->click();
    QCOMPARE(display->text(), shown);
    QCOMPARE(display->cursorPosition(), shown.size());
    QCOMPARE(memory(*w), QStringList{line});
    // The new line becomes the current row.
    QCOMPARE(mem->currentRow(), 0);
    QVERIFY(status->text().isEmpty());
}

void TestMainWindow::equals_failure_keeps_entry() {
    struct Case {
        const char* entry;
        const char* status;  // nullptr: any message after the prefix
    };
    // The first four messages are checked exactly. For the rest, only the prefix and some text
    // after it are required.
    const Case cases[] = {
        {"foo", "Invalid expression: Unknown name: foo"},
        {"1 < 2", "Invalid expression: Invalid expression."},
        {"2(3)", "Invalid expression: Invalid function."},
        {"pi(2)", "Invalid expression: Function not allowed: pi"},
        {"1/0", nullptr},
        {"2pi", nullptr},
        {"9**9**9", nullptr},
    };
    // One existing line lets the count check prove that a failure adds none.
    w->_append_memory(QStringLiteral("1+1 = 2"));
    for (const Case& c : cases) {
        const QString entry = QString::fromUtf8(c.entry);
        display->setText(entry);
        // A cursor in the middle of the text shows that a failure leaves it where it was.
        display->setCursorPosition(1);
        w->equals();
        QCOMPARE(display->text(), entry);
        QCOMPARE(display->cursorPosition(), 1);
        QCOMPARE(mem->count(), 1);
        const QString msg = status->text();
        if (c.status) {
            QCOMPARE(msg, QString::fromUtf8(c.status));
        } else {
            QVERIFY2(msg.startsWith(QStringLiteral("Invalid expression: ")), qPrintable(msg));
            // The prefix "Invalid expression: " is 20 characters, so a length over 20 means a
            // reason follows it.
            QVERIFY2(msg.size() > 20, qPrintable(msg));
        }
    }
    // The message stays through editing and goes with the next success.
    key(*w, QStringLiteral("CE"))->click();
    QVERIFY(!status->text().isEmpty());
    display->setText(QStringLiteral("1"));
    w->equals();
    QVERIFY(status->text().isEmpty());
}

void TestMainWindow::equals_on_blanks_keeps_status() {
    w->_status(QStringLiteral("Invalid expression: Unknown name: foo"));
    // Empty and whitespace-only entries, a tab and an ideographic space among them, are ignored:
    // the entry, the message and the memory stay as they were.
    for (const char* text : {"", "   ", "\t\u3000"}) {
        display->setText(QString::fromUtf8(text));
        w->equals();
        QCOMPARE(display->text(), QString::fromUtf8(text));
        QCOMPARE(status->text(), QStringLiteral("Invalid expression: Unknown name: foo"));
        QCOMPARE(mem->count(), 0);
    }
}

void TestMainWindow::long_status_keeps_window_size() {
    show_active(*w);
    const QSize size = w->size();
    QWidget* display_frame = w->findChild<QWidget*>(QStringLiteral("display"));
    // A long name, a longer one and one without an end in sight: the status line stays within the
    // display frame, the window keeps its size, and the tooltip has the whole message.
    for (int letters : {200, 2000, 9000}) {
        const QString name(letters, QLatin1Char('q'));
        display->setText(name);
        w->equals();
        // The message quotes the whole name, so its length grows with it: 34 + 9000 characters for
        // the longest.
        const QString message = QStringLiteral("Invalid expression: Unknown name: ") + name;
        QCOMPARE(status->text(), message);
        // Processing events lets any relayout the new text asks for happen before the sizes are
        // compared.
        QCoreApplication::processEvents();
        QCOMPARE(w->size(), size);
        // The label asks for no more width than it already has, so it puts no pressure on the
        // layout.
        QVERIFY(status->minimumSizeHint().width() <= status->width());
        QVERIFY(display_frame->contentsRect().contains(status->geometry()));
        // Tooltips are compared with spaces removed, so the whole message must be there however it
        // is wrapped. The longer ones only need the prefix.
        if (letters == 200)
            QCOMPARE(testsupport::without_spaces(testsupport::shown_tooltip(status)),
                     testsupport::without_spaces(message));
        else
            QVERIFY(testsupport::shown_tooltip(status).startsWith(QStringLiteral("Invalid expression:")));
    }
    // A message that fits has no tooltip.
    display->setText(QStringLiteral("foo"));
    w->equals();
    // An empty tooltip shows that the text was displayed in full.
    QCOMPARE(testsupport::shown_tooltip(status), QString());
}

void TestMainWindow::every_message_reads_whole() {
    // One input for every message the evaluator gives, each with its widest arguments: positions up
    // to the longest text, the widest characters, the longest token it quotes, the longest names of
    // its functions.
    const QString wide(24, QChar(0xFF37));  // FULLWIDTH LATIN CAPITAL LETTER W
    // The inputs aim at the evaluator's different messages, and the set of messages seen must
    // exceed 45.
    const QStringList inputs = {
        "[1]", "2(3)", "sin(x=1)", "1" + QString(10000, QLatin1Char('0')), "'a'", "Unknown_variable_name_1", "abcdefghijkl(1)",
        "1/0", "sqrt(-1)", "fact(-1)", "0**-1", "10**5000", "10**400/3", "log10(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)",
        "ln(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)", "pow(10, 400)", "fact(1e309)", "sin(10**400)", "(-8)**(1/3)", "1e308**2",
        "= 1", "0x", "0o8", "0b2", "1_", "007", "f'{1}'", "'abc", "b'\u00e9'", "'\\x4'", "'\\u12'", "'\\U1234'",
        "'\\U00110000'", "'\\N{x'", QStringLiteral("1+\uFDFD"), QStringLiteral("1+\U0001F600"), "1+\u0007", "1+", wide,
        "1 " + wide, "(1", "[1", "{1", "1 if 2", "(a := 1) + (1 := 2)", "a.", "f(**a, *b)", "f(1=2)", "f(a=1=2)",
        "f(**a, b)", "f(x=1, 2)", "(*a)", "b'a' 'b'", QString(301, QLatin1Char('(')) + "1" + QString(301, QLatin1Char(')')),
        "", "#", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25",
    };
    show_active(*w);
    // The window at its narrowest.
    w->resize(1, w->height());
    QCoreApplication::processEvents();
    QCOMPARE(w->width(), std::max(w->minimumWidth(), w->minimumSizeHint().width()));
    const QSize size = w->size();
    // This is the status line's height at rest; no message may change it.
    const int status_h = status->height();
    // The status line is a FittedLabel, which reports elision and the lines it drew.
    auto* fitted = qobject_cast<kit::FittedLabel*>(status);
    QVERIFY(fitted);
    QSet<QString> seen;
    for (const QString& input : inputs) {
        display->setText(input);
        // Clearing the status first means whatever shows after equals comes from this input.
        w->_status(QString());
        w->equals();
        QString message = status->text();
        // Blank inputs leave the status untouched, so a fixed empty-expression message is tested
        // for them instead.
        if (input.trimmed().isEmpty()) message = QStringLiteral("Invalid expression: Syntax error: empty expression");
        QVERIFY2(message.startsWith(QStringLiteral("Invalid expression: ")), qPrintable(input.left(40)));
        // The same message at the farthest position the longest text allows.
        message.replace(QRegularExpression(QStringLiteral("position \\d+")), QStringLiteral("position 10001"));
        seen.insert(message);
        w->_status(message);
        QCoreApplication::processEvents();
        // Each message must fit whole in the narrowest window. It must not be elided, its drawn
        // lines must join back to the message with spaces ignored, and neither the status line nor
        // the window may grow.
        QVERIFY2(!fitted->is_elided(), qPrintable(message));
        QCOMPARE(testsupport::without_spaces(fitted->shown_lines().join(QString())), testsupport::without_spaces(message));
        QCOMPARE(status->height(), status_h);
        QCOMPARE(w->size(), size);
    }
    // Equal messages collapse in the set, so this counts distinct ones.
    QVERIFY(seen.size() > 45);
}

void TestMainWindow::erase_key_reads_like_its_neighbours() {
    show_active(*w);
    QPushButton* erase = key(*w, QStringLiteral("\u232B"));
    QVERIFY(erase);
    // The ink of a key's label as drawn: the box of its bright red pixels inside the border.
    auto ink = [](QPushButton* b) {
        // Grabs the drawn button and boxes every pixel whose red exceeds 128. A 3-pixel margin is
        // skipped so the border does not count.
        const QImage img = b->grab().toImage();
        QRect box;
        for (int y = 3; y < img.height() - 3; ++y)
            for (int x = 3; x < img.width() - 3; ++x)
                if (qRed(img.pixel(x, y)) > 128) box |= QRect(x, y, 1, 1);
        return box;
    };
    const QRect symbol = ink(erase);
    QVERIFY(!symbol.isEmpty());
    // Its symbol stands about as tall as the capitals of the keys beside it, and the key keeps the
    // size of its neighbours.
    for (const char* label : {"C", "CE"}) {
        QPushButton* next = key(*w, QString::fromLatin1(label));
        QVERIFY(next);
        const QRect letters = ink(next);
        // The symbol's ink height must lie between 0.85 and 1.3 times the letters'. With letters
        // 20 pixels tall, anything from 17 to 26 pixels passes.
        QVERIFY2(symbol.height() >= 0.85 * letters.height() && symbol.height() <= 1.3 * letters.height(),
                 qPrintable(QStringLiteral("symbol %1 px tall, letters %2 px").arg(symbol.height()).arg(letters.height())));
        // Equal heights show that the symbol does not stretch the key's row.
        QCOMPARE(erase->height(), next->height());
    }
}

void TestMainWindow::result_continues() {
    // After "=", the entry holds 5, and the next operator continues from it to give "5*4".
    for (const char* label : {"2", "+", "3", "=", "*", "4"}) key(*w, QString::fromLatin1(label))->click();
    QCOMPARE(display->text(), QStringLiteral("5*4"));
}

void TestMainWindow::return_evaluates_once_data() {
    QTest::addColumn<int>("where");  // 0 entry, 1 memory list, 2 no child
    QTest::addColumn<int>("keycode");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("entry, Return") << 0 << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("entry, keypad Enter") << 0 << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("memory list, Return") << 1 << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("memory list, keypad Enter") << 1 << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("window, Return") << 2 << int(Qt::Key_Return) << int(Qt::NoModifier);
}

void TestMainWindow::return_evaluates_once() {
    QFETCH(int, where);
    QFETCH(int, keycode);
    QFETCH(int, modifiers);
    show_active(*w);
    w->_append_memory(QStringLiteral("7 = 7"));
    // 2+3 then 5 are both evaluable again: a second evaluation would show as a second new line.
    display->setText(QStringLiteral("2+3"));
    QWidget* target = display;
    if (where == 1) {
        mem->setFocus();
        target = mem;
    } else if (where == 2) {
        // With the entry unfocused and nothing else focused, the key goes to the window itself, as
        // the null focusWidget below confirms.
        display->clearFocus();
        target = w.get();
    }
    // Polling waits for the focus to settle before the key is sent.
    QTRY_COMPARE(QApplication::focusWidget(), where == 2 ? nullptr : target);
    // Return, and keypad Enter with its keypad modifier, are sent as one press each.
    QTest::keyClick(target, Qt::Key(keycode), Qt::KeyboardModifiers(modifiers));
    if (where == 1) {
        // In the memory list the key uses the selected line, and evaluates nothing.
        QCOMPARE(display->text(), QStringLiteral("7"));
        QCOMPARE(memory(*w), QStringList{QStringLiteral("7 = 7")});
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(display));
        return;
    }
    // Outside the memory list the key evaluates once: "2+3" becomes 5, and exactly one line is
    // added.
    QCOMPARE(display->text(), QStringLiteral("5"));
    QCOMPARE(memory(*w), (QStringList{QStringLiteral("7 = 7"), QStringLiteral("2+3 = 5")}));
}

void TestMainWindow::escape_clears_entry() {
    show_active(*w);
    w->_status(QStringLiteral("Invalid expression: Unknown name: x"));
    QTest::keyClicks(display, QStringLiteral("12+"));
    // Escape empties only the entry. The message stays, and the window stays shown.
    QTest::keyClick(display, Qt::Key_Escape);
    QVERIFY(display->text().isEmpty());
    QCOMPARE(status->text(), QStringLiteral("Invalid expression: Unknown name: x"));
    QVERIFY(w->isVisible());
    // Typing edits at the cursor, like any line edit.
    QTest::keyClicks(display, QStringLiteral("13"));
    // "13", one step left, then "2" gives "123": typed keys insert at the cursor, unlike the
    // keypad.
    QTest::keyClick(display, Qt::Key_Left);
    QTest::keyClicks(display, QStringLiteral("2"));
    QCOMPARE(display->text(), QStringLiteral("123"));
}

void TestMainWindow::memory_use_copy_clear() {
    show_active(*w);
    QPushButton* use = button(*w, QStringLiteral("Use"));
    QPushButton* copy = button(*w, QStringLiteral("Copy"));
    QPushButton* clear = button(*w, QStringLiteral("Clear"));
    QVERIFY(use && copy && clear);

    // "2+3*4" evaluates to 14, and its line becomes current.
    display->setText(QStringLiteral("2+3*4"));
    key(*w, QStringLiteral("="))->click();
    display->setText(QStringLiteral("junk"));
    // Use replaces "junk" with the current line's result. The cursor lands after its two digits,
    // with focus on the entry.
    use->click();
    QCOMPARE(display->text(), QStringLiteral("14"));
    QCOMPARE(display->cursorPosition(), 2);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(display));

    // The clipboard is seeded so the check can tell a copy from a no-op.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    mem->setFocus();
    // Copy puts the whole line, expression and result, on the clipboard and leaves the focus where
    // it was.
    copy->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("2+3*4 = 14"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(mem));

    w->_status(QStringLiteral("kept"));
    // Clear empties only the memory; the entry, the status and the angle mode stay.
    clear->click();
    QCOMPARE(mem->count(), 0);
    QCOMPARE(display->text(), QStringLiteral("14"));
    QCOMPARE(status->text(), QStringLiteral("kept"));
    QVERIFY(WindowProbe::deg_mode(*w));

    // Nothing current: Use and Copy do nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    display->setText(QStringLiteral("8"));
    use->click();
    copy->click();
    QCOMPARE(display->text(), QStringLiteral("8"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    // Clearing an empty list leaves it empty.
    clear->click();
    QCOMPARE(mem->count(), 0);

    // The next calculation's line is current again.
    w->equals();
    // With "8" still in the entry, equals adds "8 = 8" as row 0 and makes it current, so Copy
    // works again.
    QCOMPARE(mem->currentRow(), 0);
    copy->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("8 = 8"));
}

void TestMainWindow::memory_use_after_leading_equals() {
    display->setText(QStringLiteral("=7"));
    w->equals();
    // The leading "=" stays in the line, so the line holds two "=" signs. Use takes the text after
    // the last " = ", giving 7.
    QCOMPARE(memory(*w), QStringList{QStringLiteral("=7 = 7")});
    w->use_selected();
    QCOMPARE(display->text(), QStringLiteral("7"));
    // A line without "=" gives its whole trimmed text.
    w->_append_memory(QStringLiteral("  42  "));
    // Use reads the line just appended, so appending makes that line the selected one.
    w->use_selected();
    QCOMPARE(display->text(), QStringLiteral("42"));
}

// A line holds the expression as typed, less any direction control, and Use takes its result: the
// text after the last " = ", whatever "=" a comment holds.
void TestMainWindow::memory_line_use_and_text_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("used");
    // Splitting on the last " = " keeps comments whole. "px=3.76um" has no spaces round its "=",
    // and "w = h" comes before the result's " = ".
    QTest::newRow("comment with =") << QStringLiteral("206.265*3.76/800 # px=3.76um")
                                    << QStringLiteral("206.265*3.76/800 # px=3.76um = 0.9694455") << "0.9694455";
    QTest::newRow("comment with ' = '") << QStringLiteral("2*3 # w = h") << QStringLiteral("2*3 # w = h = 6") << "6";
    // A comment ending in "=" yields "= = 6", where the last " = " still comes just before the
    // result.
    QTest::newRow("comment ending in =") << QStringLiteral("2*3 # w =") << QStringLiteral("2*3 # w = = 6") << "6";
    // Direction controls are stripped from the line. Here U+202E goes, leaving "1+1 #2".
    QTest::newRow("U+202E in a comment") << QStringLiteral("1+1 #\u202e2") << QStringLiteral("1+1 #2 = 2") << "2";
    QTest::newRow("every direction control")
        << QStringLiteral("1+1 # \u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069note")
        << QStringLiteral("1+1 # note = 2") << "2";
    // The entry is trimmed and its controls removed, so the trailing controls and the space after
    // them vanish from the line.
    QTest::newRow("controls at the end") << QStringLiteral("  4*5 #x\u202e\u2067 ") << QStringLiteral("4*5 #x = 20")
                                         << "20";
    // Only direction controls are removed; a zero-width space stays in the line.
    QTest::newRow("other marks stay") << QStringLiteral("3 # a\u200bb") << QStringLiteral("3 # a\u200bb = 3") << "3";
}

void TestMainWindow::memory_line_use_and_text() {
    QFETCH(QString, typed);
    QFETCH(QString, line);
    QFETCH(QString, used);
    display->setText(typed);
    key(*w, QStringLiteral("="))->click();
    // An empty status confirms that each entry evaluated without error, its comment and controls
    // included.
    QCOMPARE(status->text(), QString());
    QCOMPARE(memory(*w), QStringList{line});
    display->setText(QStringLiteral("junk"));
    button(*w, QStringLiteral("Use"))->click();
    QCOMPARE(display->text(), used);
}

void TestMainWindow::memory_double_click_older_line() {
    show_active(*w);
    // Three lines result, 2, 6 and 9, with the last one current.
    for (const char* e : {"1+1", "2*3", "10-1"}) {
        display->setText(QString::fromLatin1(e));
        w->equals();
    }
    QCOMPARE(mem->currentRow(), 2);
    QListWidgetItem* older = mem->item(1);
    const QPoint at = mem->visualItemRect(older).center();
    // A single click before the double click makes row 1 current, as a user's click would. The
    // double click then puts its result 6 in the entry and returns the focus.
    QTest::mouseClick(mem->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(mem->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(mem->currentRow(), 1);
    QCOMPARE(display->text(), QStringLiteral("6"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(display));
    // Lines cannot be edited.
    QVERIFY(!(older->flags() & Qt::ItemIsEditable));
}

void TestMainWindow::memory_many_lines_scroll() {
    show_active(*w);
    // 200 evaluations, from "0+1" to "199+1", each append a line.
    for (int i = 0; i < 200; ++i) {
        display->setText(QString::number(i) + QStringLiteral("+1"));
        w->equals();
    }
    QCOMPARE(mem->count(), 200);
    QCOMPARE(mem->currentRow(), 199);
    QCoreApplication::processEvents();
    // Once events settle, the last line's rectangle must overlap the viewport, so the list follows
    // its newest line.
    const QRect last = mem->visualItemRect(mem->item(199));
    QVERIFY(mem->viewport()->rect().intersects(last));
}

void TestMainWindow::angle_mode() {
    show_active(*w);
    display->setText(QStringLiteral("asin(1)"));
    // The focus is moved away to show that the angle button returns it to the entry.
    mem->setFocus();
    btn_deg->click();
    QVERIFY(!WindowProbe::deg_mode(*w));
    QCOMPARE(btn_deg->text(), QStringLiteral("RAD"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(display));
    // The entry is not evaluated again; the new mode applies from the next evaluation.
    QCOMPARE(display->text(), QStringLiteral("asin(1)"));
    QCOMPARE(mem->count(), 0);
    w->equals();
    // In radians, asin(1) is half of pi, 1.5707963267948966. Back in degrees it is 90.
    QCOMPARE(display->text(), QStringLiteral("1.5707963267948966"));

    btn_deg->click();
    QVERIFY(WindowProbe::deg_mode(*w));
    QCOMPARE(btn_deg->text(), QStringLiteral("DEG"));
    display->setText(QStringLiteral("asin(1)"));
    w->equals();
    QCOMPARE(display->text(), QStringLiteral("90"));
}

void TestMainWindow::crossfade_switches_keypad() {
    // The texts first: in some fonts a status text is lower than an empty status line, and the
    // heights below are those of the window as laid out with them.
    btn_deg->click();  // radians, to see the mode survive the switch
    display->setText(QStringLiteral("sin(pi/2)"));
    w->_status(QStringLiteral("kept"));
    w->_append_memory(QStringLiteral("1 = 1"));
    show_active(*w);
    mem->setFocus();
    const QSize size = w->size();
    QWidget* display_frame = w->findChild<QWidget*>(QStringLiteral("display"));
    // These heights are taken before the switch so the regular pad can be compared with the
    // scientific one.
    const int frame_height = display_frame->height();
    const int mode_row_height = btn_mode->height();
    const int pad_key_height = key(*w, QStringLiteral("7"))->height();

    btn_mode->click();
    QVERIFY(WindowProbe::scientific(*w));  // nothing changes before the overlay is opaque
    QVERIFY(WindowProbe::first_half(*w));
    // Each half of the switch's crossfade runs 200 ms.
    QCOMPARE(WindowProbe::first_half(*w)->duration(), 200);
    finish_crossfade(*w);
    QCOMPARE(WindowProbe::second_half(*w)->duration(), 200);

    QVERIFY(!WindowProbe::scientific(*w));
    QVERIFY(sci_container->isHidden());
    QCOMPARE(btn_mode->text(), QStringLiteral("Switch to Scientific Calculator"));
    QVERIFY(btn_deg->isVisible());
    // The window keeps its size. The entry, the message, the memory and the radian mode survive
    // the switch, and focus returns to the entry from the memory list.
    QCOMPARE(w->size(), size);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(display));
    QCOMPARE(display->text(), QStringLiteral("sin(pi/2)"));
    QCOMPARE(status->text(), QStringLiteral("kept"));
    QCOMPARE(mem->count(), 1);
    QVERIFY(!WindowProbe::deg_mode(*w));
    // The pad takes the freed height; the display frame and the mode row keep theirs.
    QCOMPARE(display_frame->height(), frame_height);
    QCOMPARE(btn_mode->height(), mode_row_height);
    // The regular pad's keys grow taller to fill the room the scientific keys left.
    QVERIFY(key(*w, QStringLiteral("7"))->height() > pad_key_height);

    // Regular mode hides keys and nothing else.
    w->equals();
    // Radians still apply, so sin(pi/2) gives 1.
    QCOMPARE(display->text(), QStringLiteral("1"));

    btn_mode->click();
    finish_crossfade(*w);
    QVERIFY(WindowProbe::scientific(*w));
    QVERIFY(sci_container->isVisible());
    QCOMPARE(btn_mode->text(), QStringLiteral("Switch to Regular Calculator"));
    QCOMPARE(w->size(), size);
    // Back in scientific mode, the pad keys return to their first height.
    QCOMPARE(key(*w, QStringLiteral("7"))->height(), pad_key_height);
}

void TestMainWindow::crossfade_odd_duration() {
    bool changed = false;
    // 401 ms is split into two halves of 200 ms each, and the odd millisecond is dropped.
    w->_crossfade([&changed] { changed = true; }, 401);
    QCOMPARE(WindowProbe::first_half(*w)->duration(), 200);
    // The first half runs from 0 to 1 and the second from 1 to 0. The change callback runs once
    // the first half has ended, before the second half is checked.
    QCOMPARE(WindowProbe::first_half(*w)->startValue().toDouble(), 0.0);
    QCOMPARE(WindowProbe::first_half(*w)->endValue().toDouble(), 1.0);
    QTRY_VERIFY(changed);
    QVERIFY(WindowProbe::second_half(*w));
    QCOMPARE(WindowProbe::second_half(*w)->duration(), 200);
    QCOMPARE(WindowProbe::second_half(*w)->startValue().toDouble(), 1.0);
    QCOMPARE(WindowProbe::second_half(*w)->endValue().toDouble(), 0.0);
    finish_crossfade(*w);

    // Two switches in quick succession both run to their end.
    w->toggle_scientific();
    w->toggle_scientific();
    QTRY_VERIFY(w->centralWidget()->findChildren<QGraphicsEffect*>().isEmpty());
    QVERIFY(WindowProbe::scientific(*w));
    QVERIFY(sci_container->isVisibleTo(w.get()));
}

void TestMainWindow::crossfade_covers_controls() {
    show_active(*w);
    QWidget* host = w->centralWidget();
    // The direct children are taken before the switch, so the overlay is the one child added after
    // it.
    const QList<QWidget*> before = host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    w->toggle_scientific();
    QWidget* overlay = nullptr;
    for (QWidget* c : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!before.contains(c)) overlay = c;
    QVERIFY(overlay);
    // The overlay spans the whole central widget.
    QCOMPARE(overlay->geometry(), host->rect());
    // Whatever lies under the mouse belongs to the overlay.
    for (QWidget* control : {static_cast<QWidget*>(key(*w, QStringLiteral("7"))),
                             static_cast<QWidget*>(btn_mode), static_cast<QWidget*>(mem)}) {
        const QPoint at = control->mapTo(host, control->rect().center());
        // childAt finds the overlay at each control's centre, so clicks during the fade land on it
        // and not on the controls beneath.
        QCOMPARE(host->childAt(at), overlay);
    }
    QPointer<QWidget> gone = overlay;
    finish_crossfade(*w);
    // A QPointer clears when its object is deleted, so this waits until the finished crossfade
    // removes the overlay.
    QTRY_VERIFY(!gone);
}

void TestMainWindow::title_buttons_take_no_focus() {
    auto* bar = w->findChild<kit::TitleBar*>();
    QVERIFY(bar);
    QCOMPARE(bar->objectName(), QStringLiteral("titlebar"));
    // Neither title button takes focus, so using them leaves the entry focused.
    QCOMPARE(bar->min_button()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(bar->close_button()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(bar->findChild<QLabel*>(QStringLiteral("titletext"))->text(), QString::fromUtf8(istrane::TITLE_TEXT));
    // The badge is "v" followed by VERSION.
    QCOMPARE(bar->findChild<QLabel*>(QStringLiteral("verbadge"))->text(), QStringLiteral("v2.0.0"));
    show_active(*w);
    const QPoint pos = w->pos();
    // Minimizing and restoring must bring the window back in place, fully opaque, with focus on
    // the entry.
    bar->min_button()->click();
    QTRY_VERIFY(w->isMinimized());
    w->showNormal();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QCOMPARE(w->pos(), pos);
    QCOMPARE(w->windowOpacity(), 1.0);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(display));
}

// The entry is where the keyboard works: while it has the focus a frame of 3:1 contrast or more
// rings it, without changing its size or moving its text.
void TestMainWindow::entry_focus_mark() {
    display->setText(QStringLiteral("12+3"));
    show_active(*w);
    // The geometry and the contents rectangle are taken first, to show that the mark's frame takes
    // no room and does not move the text.
    const QRect before = display->geometry();
    const QRect text_before = display->contentsRect();
    // An empty string means the focus-mark check passed. Otherwise it holds the reason, which is
    // printed on failure.
    const QString error = testsupport::focus_mark_error(display, QStringLiteral("entry"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(display->geometry(), before);
    QCOMPARE(display->contentsRect(), text_before);
}

// Tab from the entry reaches the memory list, which then shows the same frame, while its lines keep
// their width and wrap (the frame takes no room from them).
void TestMainWindow::memory_list_focus_mark() {
    display->setText(QStringLiteral("2+3"));
    w->equals();
    show_active(*w);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(display));
    // Tab moves the focus from the entry to the memory list.
    QTest::keyClick(display, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(mem));
    // Focus returns to the entry, so the list's viewport is measured while the list is unfocused.
    display->setFocus();
    QCoreApplication::processEvents();
    const QRect viewport_before = mem->viewport()->geometry();
    // The style sheet gives the list one pixel of border plus one of padding when unfocused, and
    // two of border with no padding when focused. Both add up to two pixels, so the viewport stays
    // put.
    const QString error = testsupport::focus_mark_error(mem, QStringLiteral("memory list"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(mem->viewport()->geometry(), viewport_before);
    // The frame runs whole beside the current line too: its band does not cover the frame's inner pixel.
    const QRect band = mem->visualRect(mem->currentIndex()).translated(mem->viewport()->pos());
    const QImage shown =
        w->grab(QRect(mem->mapTo(w.get(), QPoint(0, 0)), mem->size())).toImage().convertToFormat(QImage::Format_RGB32);
    // The two outermost columns on each side, at the band's middle row, must all show C_RED_HOT.
    for (const int x : {0, 1, mem->width() - 2, mem->width() - 1})
        QCOMPARE(QColor(shown.pixel(x, band.center().y())), QColor(istrane::C_RED_HOT));
}

void TestMainWindow::first_show_placement() {
    // The minimum size hint is read before the window is first shown.
    const QSize hint = w->minimumSizeHint();
    show_active(*w);
    const QRect avail = w->screen()->availableGeometry();
    // The expected size goes through the same helpers the window uses, without the frame argument,
    // and is then grown to the window's minimum size.
    QSize size = kit::first_show_geometry(avail, istrane::first_show_size(hint), w->minimumHeight()).size();
    size = size.expandedTo(w->minimumSize());
    QCOMPARE(w->size(), size);
    // The position is recomputed from the size the window actually took.
    QCOMPARE(w->pos(), kit::first_show_geometry(avail, w->size(), w->minimumHeight()).topLeft());
    // Later shows keep size and place.
    w->move(w->pos() + QPoint(5, 7));
    const QRect geometry = w->geometry();
    w->hide();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // After a move, hiding and showing again keeps the moved geometry, so placement applies to the
    // first show only. The fade still ends at full opacity.
    QCOMPARE(w->geometry(), geometry);
    QCOMPARE(w->windowOpacity(), 1.0);
}

void TestMainWindow::pixels_both_modes() {
    show_active(*w);
    display->setText(QStringLiteral("sin(30)+"));
    w->_status(QStringLiteral("Invalid expression: Unknown name: foo"));
    w->_append_memory(QStringLiteral("2+3 = 5"));
    // Clearing the selection leaves the memory line unhighlighted for the first pixel check.
    mem->clearSelection();
    QVERIFY_NIGHT_VISION(w.get(), "window");
    w->toggle_scientific();
    finish_crossfade(*w);
    // The same pixel check runs on the scientific layout and again after the switch to the regular
    // one.
    QVERIFY_NIGHT_VISION(w.get(), "window");
}

void TestMainWindow::pixels_during_crossfade() {
    show_active(*w);
    display->setText(QStringLiteral("12"));
    w->toggle_scientific();
    // Half way up, fully opaque at the midpoint, half way down.
    QTest::qWait(100);
    QVERIFY_NIGHT_VISION(w.get(), "window");
    // The second half exists once the first has ended, which is when the overlay is fully opaque.
    QTRY_VERIFY(WindowProbe::second_half(*w));
    QVERIFY_NIGHT_VISION(w.get(), "window under the opaque overlay");
    // Another 100 ms puts this check halfway through the fade-out.
    QTest::qWait(100);
    QVERIFY_NIGHT_VISION(w.get(), "window");
    finish_crossfade(*w);
}

void TestMainWindow::pixels_memory_selection() {
    show_active(*w);
    // Each of the forty lines reads like "3*3 = 9", the number and its square.
    for (int i = 0; i < 40; ++i) w->_append_memory(QStringLiteral("%1*%1 = %2").arg(i).arg(i * i));
    mem->setCurrentRow(20);
    // With focus on the list, the selection is drawn as it looks when focused.
    mem->setFocus();
    QCoreApplication::processEvents();
    QVERIFY(mem->item(20)->isSelected());
    QVERIFY_NIGHT_VISION(mem, "memory list with a selected line");
}

void TestMainWindow::pixels_long_memory_line() {
    show_active(*w);
    display->setText(QStringLiteral("2**1000"));
    w->equals();
    QCoreApplication::processEvents();
    // The 302 digits are longer than the list is wide: they wrap, with no sideways scroll bar.
    QVERIFY(!mem->horizontalScrollBar()->isVisible());
    // A height of more than three line spacings shows that the digits wrap onto several lines.
    QVERIFY(mem->visualItemRect(mem->item(0)).height() > 3 * mem->fontMetrics().lineSpacing());
    QVERIFY_NIGHT_VISION(mem, "memory list with a line longer than the list");
}

void TestMainWindow::pixels_context_menu() {
    show_active(*w);
    // Undo has nothing to undo yet: an unavailable entry beside the available ones.
    display->setText(QStringLiteral("2+3"));
    // Selecting all makes the menu entries that act on a selection available.
    display->selectAll();
    const QString error =
        testsupport::context_menu_error(display, display->rect().center(), QStringLiteral("entry context menu"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// QTEST_MAIN builds a full QApplication, which these widget tests need.
QTEST_MAIN(TestMainWindow)
#include "test_istrane_window.moc"
