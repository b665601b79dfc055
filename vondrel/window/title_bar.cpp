/*
 * Builds a frameless window's title bar: a caption, a stretch and five buttons whose clicks are
 * passed on as the bar's own signals, with only the buttons flagged in `shown` visible. A left
 * press on the bar away from any button starts a drag that moves the top-level window by the
 * pointer's global offset, and the release ends it. Presses on a button go to QFrame, so the
 * button still gets its click. The owner can enable or disable the hide button and ask for its
 * centre on the screen.
 */
#include "title_bar.h"

#include "widgets/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace vondrel {

TitleBar::TitleBar(QWidget* parent, const QString& title, Buttons shown) : QFrame(parent) {
    lbl = new QLabel(title, this);
    // Clicks pass through the caption to the bar, so pressing on the title text also starts a
    // drag.
    lbl->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    lbl->setObjectName(QStringLiteral("title"));
    // Plain text, so a title with markup characters is shown exactly as given.
    lbl->setTextFormat(Qt::PlainText);

    btn_refresh = new QPushButton(QStringLiteral("\u21bb"), this);
    btn_settings = new QPushButton(QStringLiteral("\u2261"), this);
    btn_about = new QPushButton(QStringLiteral("i"), this);
    // A name of its own, so the sheet's infoBtn rule makes this one round and 30px wide instead of
    // using the tbBtn sizes.
    btn_about->setObjectName(QStringLiteral("infoBtn"));
    btn_min = new QPushButton(QStringLiteral("-"), this);
    btn_close = new QPushButton(QStringLiteral("x"), this);
    for (QPushButton* b : {btn_refresh, btn_settings, btn_min, btn_close}) b->setObjectName(QStringLiteral("tbBtn"));
    // The keys belong to the window's fields: a focused "x" would close (or quit) on the first
    // Space or Return, and in a dialog it would be the button Return presses.
    for (QPushButton* b : {btn_refresh, btn_settings, btn_about, btn_min, btn_close}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }

    QFont font(QStringLiteral("Calibri"), 14);
    font.setWeight(QFont::Black);
    for (QPushButton* b : {btn_refresh, btn_settings, btn_min, btn_close}) b->setFont(font);
    QFont about_font(QStringLiteral("Calibri"), 13);
    about_font.setWeight(QFont::Black);
    btn_about->setFont(about_font);

    connect(btn_refresh, &QPushButton::clicked, this, &TitleBar::sig_refresh);
    connect(btn_settings, &QPushButton::clicked, this, &TitleBar::sig_settings);
    connect(btn_about, &QPushButton::clicked, this, &TitleBar::sig_about);
    connect(btn_min, &QPushButton::clicked, this, &TitleBar::sig_min);
    connect(btn_close, &QPushButton::clicked, this, &TitleBar::sig_close);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(lbl);
    layout->addStretch(1);
    // This array sets the left-to-right order, which matches the enum's order. Hidden buttons stay
    // in the layout but take no space in it.
    const std::pair<QPushButton*, Button> buttons[] = {
        {btn_refresh, Refresh}, {btn_settings, Settings}, {btn_about, About}, {btn_min, Hide}, {btn_close, Close}};
    for (auto [button, which] : buttons) {
        layout->addWidget(button);
        button->setVisible(shown.testFlag(which));
    }
    setCursor(kit::red_arrow_cursor());
}

void TitleBar::set_hide_enabled(bool enabled, const QString& tooltip) {
    btn_min->setEnabled(enabled);
    btn_min->setToolTip(tooltip);
}

QPoint TitleBar::hide_button_centre() const { return btn_min->mapToGlobal(btn_min->rect().center()); }

void TitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Only a press on a push button is handed to QFrame. Any other left press on the bar is
        // taken as the start of a drag.
        if (qobject_cast<QPushButton*>(childAt(event->position().toPoint()))) {
            QFrame::mousePressEvent(event);
            return;
        }
        _dragging = true;
        // Both the pointer and the window are recorded in global coordinates, so the offset does
        // not drift as the bar moves with the window. For example, a press at (500,20) with the
        // window at (400,0) and a move to (530,60) puts the window at (430,40).
        _drag_start = event->globalPosition().toPoint();
        _win_start = window()->pos();
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void TitleBar::mouseMoveEvent(QMouseEvent* event) {
    // Moves count as dragging only while the left button is still held, so a release that never
    // arrived cannot keep the window following the pointer.
    if (_dragging && (event->buttons() & Qt::LeftButton)) {
        const QPoint delta = event->globalPosition().toPoint() - _drag_start;
        window()->move(_win_start + delta);
        event->accept();
        return;
    }
    QFrame::mouseMoveEvent(event);
}

void TitleBar::mouseReleaseEvent(QMouseEvent* event) {
    // Any left release ends the drag, whether or not one was under way.
    if (event->button() == Qt::LeftButton) {
        _dragging = false;
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

}  // namespace vondrel
