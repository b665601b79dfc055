#include "main_window.h"

#include "constants.h"
#include "memory_list.h"
#include "placement.h"
#include "result_text.h"

#include "platform/paths.h"
#include "text/number_text.h"
#include "widgets/first_show.h"
#include "widgets/fitted_label.h"
#include "widgets/line_edit.h"
#include "widgets/palette.h"
#include "widgets/title_bar.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QImage>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace istrane {

namespace {

// Lines the status line keeps for a message.
constexpr int STATUS_LINES = 2;
// Characters of an average width that one status line holds at the least.
constexpr int STATUS_LINE_CHARS = 58;
// What a key keeps around its label's line at the least: the sheet's padding and border.
constexpr int KEY_LEAST_ROOM = 10;

// A keypad key. On a short screen the window lowers the least height its keys keep (the sheet's
// minimum); the sheet sets its own again whenever it polishes the key, so the key puts the lower
// one back after every polish.
class KeyButton : public QPushButton {
public:
    using QPushButton::QPushButton;

    // The least height the key keeps from now on; 0 leaves the sheet's.
    void set_least_height(int h) {
        _least = h;
        if (_least > 0) setMinimumHeight(_least);
    }

protected:
    bool event(QEvent* e) override {
        const bool done = QPushButton::event(e);
        if (_least > 0 && (e->type() == QEvent::Polish || e->type() == QEvent::StyleChange) &&
            minimumHeight() != _least)
            setMinimumHeight(_least);
        return done;
    }

private:
    int _least = 0;
};

// The height in pixels of the ink of `text` as drawn in `font`.
int ink_height(const QFont& font, const QString& text) {
    const QFontMetrics fm(font);
    QImage img(fm.horizontalAdvance(text) + 2 * fm.height(), 2 * fm.height(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setFont(font);
        p.setPen(QColor(QLatin1String(C_RED)));
        p.drawText(QPoint(fm.height(), fm.height() + fm.ascent() / 2), text);
    }
    int top = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(line[x]) > 127) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
    }
    return top < 0 ? 0 : bottom - top + 1;
}

// The text without white space at either end.
QString strip(QStringView text) { return kit::text::trimmed(text).toString(); }

}  // namespace

MainWindow::MainWindow() {
    _build_ui();
    setCursor(kit::red_arrow_cursor());
    display->setFocus();
}

void MainWindow::_build_ui() {
    kit::Chrome chrome = _build_chrome();
    auto* body_layout = new QHBoxLayout(chrome.body);
    body_layout->setContentsMargins(10, 10, 10, 10);
    body_layout->setSpacing(10);
    body_layout->addLayout(_build_left(), 1);
    body_layout->addLayout(_build_right(), 0);
    _body_layout = body_layout;
    // Never narrower than its first show (nor than its content) where the screen has the room: the
    // status line then holds every message of the evaluator on its two lines.
    _inner = chrome.inner;
    _inner->setMinimumWidth(MIN_FIRST_WIDTH - chrome.rim->layout()->contentsMargins().left() -
                            chrome.rim->layout()->contentsMargins().right());
    setCentralWidget(chrome.rim);
}

std::function<void()> MainWindow::_command(const KeySpec& key) {
    const QString label = QString::fromUtf8(key.label);
    switch (key.command) {
    case KeyCommand::Function: return [this, label] { _insert(label + QLatin1Char('(')); };
    case KeyCommand::Insert: {
        const QString text = QString::fromUtf8(key.text);
        return [this, text] { _insert(text); };
    }
    case KeyCommand::Fact: return [this] { _fact(); };
    case KeyCommand::Recip: return [this] { _recip(); };
    case KeyCommand::ClearAll: return [this] { clear_all(); };
    case KeyCommand::ClearEntry: return [this] { clear_entry(); };
    case KeyCommand::Backspace: return [this] { backspace(); };
    case KeyCommand::Paren: return [this] { _paren(); };
    case KeyCommand::Equals: return [this] { equals(); };
    }
    return [] {};
}

QVBoxLayout* MainWindow::_build_left() {
    auto* col = new QVBoxLayout;
    col->setSpacing(8);

    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("display"));
    auto* frame_layout = new QVBoxLayout(frame);
    frame_layout->setContentsMargins(10, 8, 10, 8);
    frame_layout->setSpacing(2);

    display = new kit::NVLineEdit;
    display->setObjectName(QStringLiteral("entry"));
    display->setAlignment(Qt::AlignRight);
    display->setMinimumHeight(60);
    // The entry's frame is drawn in the ground colour at rest and in the hot red while it has the
    // keyboard focus: the mark stands out against the black without moving the text.
    display->setStyleSheet(QStringLiteral("QLineEdit#entry { font-family:'Consolas','Courier New',monospace; "
                                          "font-size:22pt; font-weight:bold; color:") +
                           QLatin1String(C_RED) + QStringLiteral("; background:") + QLatin1String(C_BG) +
                           QStringLiteral("; border:2px solid ") + QLatin1String(C_BG) +
                           QStringLiteral("; border-radius:2px; }\nQLineEdit#entry:focus { border-color:") +
                           QLatin1String(C_RED_HOT) + QStringLiteral("; }"));
    frame_layout->addWidget(display);

    // Two lines under the entry, kept free whatever the message, so the window never changes size
    // with it: every message of the evaluator reads whole; only one that names a very long name is
    // cut with an ellipsis and shows whole in the tooltip.
    auto* status_line = new kit::FittedLabel(QString(), STATUS_LINES);
    status = status_line;
    status->setObjectName(QStringLiteral("status"));
    status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    status->ensurePolished();
    status->setFixedHeight(status_line->height_for_lines(STATUS_LINES));
    // Wide enough for the longest message, some 115 characters, on those two lines.
    status->setMinimumWidth(status->fontMetrics().horizontalAdvance(QString(STATUS_LINE_CHARS, QLatin1Char('x'))));
    frame_layout->addWidget(status);
    col->addWidget(frame);

    auto* trow = new QHBoxLayout;
    trow->setSpacing(8);
    btn_mode = new QPushButton(QStringLiteral("Switch to Regular Calculator"));
    btn_mode->setObjectName(QStringLiteral("toggle"));
    btn_mode->setFocusPolicy(Qt::NoFocus);
    btn_mode->setCursor(kit::red_arrow_cursor());
    btn_deg = new QPushButton(QStringLiteral("DEG"));
    btn_deg->setObjectName(QStringLiteral("toggle"));
    btn_deg->setFocusPolicy(Qt::NoFocus);
    btn_deg->setCursor(kit::red_arrow_cursor());
    btn_deg->setFixedWidth(58);
    trow->addWidget(btn_mode);
    trow->addWidget(btn_deg);
    trow->addStretch(1);
    col->addLayout(trow);

    sci_container = new QWidget;
    sci_container->setObjectName(QStringLiteral("scikeys"));
    auto* sci = new QGridLayout(sci_container);
    sci->setContentsMargins(0, 0, 0, 0);
    sci->setSpacing(6);
    for (int c = 0; c < 5; ++c) sci->setColumnStretch(c, 1);
    for (const KeySpec& key : sci_buttons)
        sci->addWidget(_key(QString::fromUtf8(key.label), _command(key)), key.row, key.column);
    col->addWidget(sci_container);

    auto* padw = new QWidget;
    auto* pad = new QGridLayout(padw);
    pad->setContentsMargins(0, 0, 0, 0);
    pad->setSpacing(6);
    for (int c = 0; c < 4; ++c) pad->setColumnStretch(c, 1);
    for (int r = 0; r < 5; ++r) pad->setRowStretch(r, 1);
    for (const KeySpec& key : pad_buttons)
        pad->addWidget(_key(QString::fromUtf8(key.label), _command(key)), key.row, key.column);
    col->addWidget(padw, 1);

    connect(display, &QLineEdit::returnPressed, this, &MainWindow::equals);
    connect(btn_mode, &QPushButton::clicked, this, &MainWindow::toggle_scientific);
    connect(btn_deg, &QPushButton::clicked, this, &MainWindow::toggle_deg);
    return col;
}

QVBoxLayout* MainWindow::_build_right() {
    auto* col = new QVBoxLayout;
    col->setSpacing(8);

    auto* title = new QLabel(QStringLiteral("Memory"));
    title->setObjectName(QStringLiteral("memtitle"));
    col->addWidget(title);

    mem = new MemoryList;
    mem->setObjectName(QStringLiteral("memlist"));
    mem->setWordWrap(true);
    mem->setMinimumWidth(300);
    mem->setCursor(kit::red_arrow_cursor());
    connect(mem, &QListWidget::itemDoubleClicked, this, [this] { use_selected(); });
    col->addWidget(mem, 1);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    const std::pair<const char*, void (MainWindow::*)()> buttons[] = {
        {"Use", &MainWindow::use_selected},
        {"Copy", &MainWindow::copy_selected},
        {"Clear", &MainWindow::clear_memory},
    };
    for (const auto& [label, slot] : buttons) {
        auto* b = new QPushButton(QString::fromLatin1(label));
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(kit::red_arrow_cursor());
        connect(b, &QPushButton::clicked, this, slot);
        row->addWidget(b);
    }
    col->addLayout(row);
    return col;
}

// ---- entry editing -------------------------------------------------------------------------------

QPushButton* MainWindow::_key(const QString& text, std::function<void()> cmd) {
    auto* b = new KeyButton(text);
    b->setObjectName(QStringLiteral("key"));
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(kit::red_arrow_cursor());
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (text == QStringLiteral("\u232B")) _match_letter_size(b);
    connect(b, &QPushButton::clicked, this, [this, cmd = std::move(cmd)] {
        cmd();
        display->setFocus();
    });
    return b;
}

void MainWindow::_match_letter_size(QPushButton* key) {
    // The erase symbol is drawn far smaller than a letter in most fonts (and fonts report its box
    // larger than its ink): the key's font grows until the symbol, as drawn, stands as tall as a
    // capital letter of its neighbours.
    key->ensurePolished();
    QFont f = key->font();
    const int letter_h = ink_height(f, QStringLiteral("C"));
    int px = QFontInfo(f).pixelSize();
    for (int step = 0; step < 3; ++step) {
        const int symbol_h = ink_height(f, key->text());
        if (symbol_h <= 0 || letter_h <= 0 || std::abs(symbol_h - letter_h) * 10 <= letter_h) break;
        px = std::max(1, int(std::lround(double(px) * letter_h / symbol_h)));
        f.setPixelSize(px);
    }
    if (px != QFontInfo(key->font()).pixelSize())
        key->setStyleSheet(QStringLiteral("QPushButton#key { font-size: %1px; }").arg(px));
}

void MainWindow::_insert(const QString& s) {
    display->setText(display->text() + s);
    display->end(false);
}

void MainWindow::_paren() {
    const QString t = display->text();
    _insert(t.count(QLatin1Char('(')) > t.count(QLatin1Char(')')) ? QStringLiteral(")") : QStringLiteral("("));
}

void MainWindow::_recip() {
    const QString t = strip(display->text());
    if (t.isEmpty()) {
        _insert(QStringLiteral("1/("));
        return;
    }
    display->setText(QStringLiteral("1/(") + t + QLatin1Char(')'));
    display->end(false);
}

void MainWindow::_fact() { _insert(QStringLiteral("fact(")); }

void MainWindow::backspace() {
    QString t = display->text();
    if (t.isEmpty()) return;
    qsizetype cut = 1;
    if (t.size() >= 2 && t.back().isLowSurrogate() && t[t.size() - 2].isHighSurrogate()) cut = 2;
    t.chop(cut);
    display->setText(t);
    display->end(false);
}

void MainWindow::clear_entry() { display->clear(); }

void MainWindow::clear_all() {
    clear_entry();
    _status(QString());
}

void MainWindow::_status(const QString& msg) { status->setText(msg); }

void MainWindow::equals() {
    const QString expr = strip(display->text());
    if (expr.isEmpty()) return;
    try {
        const QString text = result_text(engine.evaluate(expr, deg_mode));
        const QString line = memory_line(expr, text);
        display->setText(text);
        display->end(false);
        _append_memory(line);
        _status(QString());
    } catch (const EvalError& e) {
        _status(QStringLiteral("Invalid expression: ") + e.message());
    }
}

// ---- memory list ---------------------------------------------------------------------------------

void MainWindow::_append_memory(const QString& line) {
    mem->addItem(line);
    mem->setCurrentRow(mem->count() - 1);
    mem->scrollToBottom();
}

void MainWindow::use_selected() {
    QListWidgetItem* item = mem->currentItem();
    if (!item) return;
    display->setText(memory_result(item->text()));
    display->end(false);
    display->setFocus();
}

void MainWindow::copy_selected() {
    QListWidgetItem* item = mem->currentItem();
    if (!item) return;
    QGuiApplication::clipboard()->setText(strip(item->text()));
}

void MainWindow::clear_memory() { mem->clear(); }

// ---- modes ---------------------------------------------------------------------------------------

void MainWindow::toggle_deg() {
    deg_mode = !deg_mode;
    btn_deg->setText(deg_mode ? QStringLiteral("DEG") : QStringLiteral("RAD"));
    display->setFocus();
}

void MainWindow::toggle_scientific() {
    _crossfade([this] { _do_toggle_scientific(); });
}

void MainWindow::_do_toggle_scientific() {
    scientific = !scientific;
    sci_container->setVisible(scientific);
    btn_mode->setText(scientific ? QStringLiteral("Switch to Regular Calculator")
                                 : QStringLiteral("Switch to Scientific Calculator"));
}

void MainWindow::_crossfade(std::function<void()> change_fn, int ms) {
    QWidget* host = centralWidget();
    auto* overlay = new QWidget(host);
    overlay->setStyleSheet(QStringLiteral("background:") + QLatin1String(C_BG) + QLatin1Char(';'));
    overlay->setGeometry(host->rect());
    auto* effect = new QGraphicsOpacityEffect(overlay);
    overlay->setGraphicsEffect(effect);
    effect->setOpacity(0.0);
    overlay->show();
    overlay->raise();

    const int half = ms / 2;
    auto* first = new QPropertyAnimation(effect, "opacity", this);
    first->setDuration(half);
    first->setStartValue(0.0);
    first->setEndValue(1.0);
    _hold(_xf1, first);
    connect(first, &QPropertyAnimation::finished, this, [this, change_fn = std::move(change_fn), overlay, host,
                                                          effect, half] {
        change_fn();
        overlay->setGeometry(host->rect());
        auto* second = new QPropertyAnimation(effect, "opacity", this);
        second->setDuration(half);
        second->setStartValue(1.0);
        second->setEndValue(0.0);
        _hold(_xf2, second);
        connect(second, &QPropertyAnimation::finished, overlay, &QObject::deleteLater);
        connect(second, &QPropertyAnimation::finished, this, [this] { display->setFocus(); });
        second->start();
    });
    first->start();
}

void MainWindow::_hold(QPointer<QPropertyAnimation>& slot, QPropertyAnimation* next) {
    // The window keeps the latest animation of each half. One that is replaced goes now when it has
    // stopped, or once it finishes, so an overlapping crossfade still runs to its end.
    if (QPropertyAnimation* old = slot) {
        if (old->state() == QAbstractAnimation::Stopped)
            delete old;
        else
            connect(old, &QPropertyAnimation::finished, old, &QObject::deleteLater);
    }
    slot = next;
}

// ---- window keys and placement -------------------------------------------------------------------

void MainWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        clear_entry();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A press in the entry has already been evaluated through its returnPressed signal; the
        // entry passes the key on to its parents, and it must not count twice. In the memory list
        // the key takes the selected line, as Use does.
        if (focusWidget() == mem) use_selected();
        else if (focusWidget() != display) equals();
        event->accept();
        return;
    default:
        QMainWindow::keyPressEvent(event);
    }
}

void MainWindow::_place_on_first_show() {
    resize(first_show_size(minimumSizeHint()));
    QScreen* screen = this->screen();
    if (!screen) return;
    const QRect avail = screen->availableGeometry();
    const int frame_allowance = std::max(0, frameGeometry().height() - height());
    // On a screen narrower than the keys and the memory list side by side, the memory list goes
    // under the keys, and the window takes the screen's width.
    if (width() > avail.width()) _stack_columns(avail);
    // On a short screen the keys give up height first, so every control stays in view. Where even
    // the lowest keys leave the window taller than the room between the gaps, it takes the gap
    // below as well; the body scrolls only where the window would not be whole on the screen.
    if (kit::body_scrolls(avail, minimumHeight(), frame_allowance)) {
        const int room = avail.height() - kit::FIRST_SHOW_TOP_GAP - kit::FIRST_SHOW_BOTTOM_GAP - frame_allowance;
        _lower_keys(minimumHeight() - room);
    }
    const int content_h = minimumHeight();
    const bool scrolls = content_h > avail.height() - kit::FIRST_SHOW_TOP_GAP - frame_allowance;
    if (scrolls || width() > avail.width()) _scroll_body();
    // Narrower still than the keys alone: the window takes the screen's width and the body scrolls
    // sideways as well.
    if (width() > avail.width()) _fit_narrow_screen(avail);
    QRect placed = kit::first_show_geometry(avail, size(), content_h, frame_allowance);
    if (!scrolls) placed.setHeight(std::max(placed.height(), content_h));
    if (placed.height() != height()) resize(placed.size());
    move(placed.topLeft());
}

void MainWindow::_stack_columns(const QRect& avail) {
    _body_layout->setDirection(QBoxLayout::TopToBottom);
    _inner->setMinimumWidth(0);
    _settle_layout();
    resize(std::max(std::min(avail.width(), MIN_FIRST_WIDTH), minimumSizeHint().width()), minimumSizeHint().height());
}

void MainWindow::_lower_keys(int excess) {
    const QList<KeyButton*> keys = findChildren<KeyButton*>(QStringLiteral("key"));
    if (keys.isEmpty() || excess <= 0) return;
    // The rows that stand above one another: the scientific grid's and the pad's.
    int rows = 0;
    for (QWidget* grid : {static_cast<QWidget*>(sci_container), keys.back()->parentWidget()})
        if (auto* g = qobject_cast<QGridLayout*>(grid->layout()); g && !grid->isHidden()) rows += g->rowCount();
    if (rows == 0) return;
    KeyButton* sample = keys.front();
    sample->ensurePolished();
    // The label's line with the sheet's padding and border around it.
    const int lowest = sample->fontMetrics().height() + KEY_LEAST_ROOM;
    const int now = sample->minimumHeight();
    const int least = std::max(lowest, now - (excess + rows - 1) / rows);
    if (least >= now) return;
    for (KeyButton* k : keys) k->set_least_height(least);
    // The window's minimum height is the lower keys' from now on.
    _settle_layout();
}

QString _app_dir() { return kit::platform::program_folder(); }

}  // namespace istrane
