/*
 * A frameless tool window that stays on top, with three buttons and a checkbox inside a styled
 * frame. Each button hides the popup first and then emits its action signal. The checkbox's
 * toggles go straight out as action_toggle_autostart. The popup also hides itself when it loses
 * activation or on a bare Esc, and show_autostart updates the box to match the setting without
 * emitting anything.
 */
#include "tray_popup.h"

#include "widgets/palette.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vondrel {

TrayPopup::TrayPopup() : QWidget(nullptr) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Only the popupFrame, with its rounded border, is painted, so the corners outside its radius
    // stay see-through.
    setAttribute(Qt::WA_TranslucentBackground, true);
    setCursor(kit::red_arrow_cursor());
    frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("popupFrame"));
    // Created without a parent; adding them to the inner layout later makes the frame their
    // parent.
    btn_show = new QPushButton(QStringLiteral("Show/Hide"));
    btn_settings = new QPushButton(QStringLiteral("Settings"));
    chk_autostart = new QCheckBox(QStringLiteral("Start at login"));
    btn_quit = new QPushButton(QStringLiteral("Quit"));
    connect(btn_show, &QPushButton::clicked, this, &TrayPopup::_emit_show);
    connect(btn_settings, &QPushButton::clicked, this, &TrayPopup::_emit_settings);
    connect(chk_autostart, &QCheckBox::toggled, this, &TrayPopup::action_toggle_autostart);
    connect(btn_quit, &QPushButton::clicked, this, &TrayPopup::_emit_quit);
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(10, 10, 10, 10);
    inner->setSpacing(6);
    inner->addWidget(btn_show);
    inner->addWidget(btn_settings);
    inner->addWidget(chk_autostart);
    inner->addWidget(btn_quit);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
}

void TrayPopup::show_autostart(bool enabled) {
    // The blocker holds back toggled while the box is set, so showing the setting does not send it
    // back as a change.
    const QSignalBlocker quiet(chk_autostart);
    chk_autostart->setChecked(enabled);
}

void TrayPopup::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Runs after the base handling, and only for a visible popup whose activation has moved to
    // another window.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) hide();
}

void TrayPopup::keyPressEvent(QKeyEvent* event) {
    // Only Esc with no modifier closes the popup; Shift+Esc and the like go to QWidget.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        hide();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TrayPopup::_emit_show() {
    // Hidden before emitting, so a popup that stays on top cannot cover the window the handler
    // shows or the settings it opens.
    hide();
    emit action_toggle_show();
}

void TrayPopup::_emit_settings() {
    hide();
    emit action_settings();
}

void TrayPopup::_emit_quit() {
    hide();
    emit action_quit();
}

}  // namespace vondrel
