#pragma once
// The small panel opened by a right click on the tray icon: Show/Hide, Settings, Start with
// Windows, Quit. It hides itself when it loses activation.

#include <QWidget>

class QCheckBox;
class QFrame;
class QPushButton;

namespace vondrel {

class TrayPopup : public QWidget {
    Q_OBJECT
public:
    TrayPopup();

    // Ticks the autostart box without telling anyone: it shows the setting, it does not change it.
    void show_autostart(bool enabled);

signals:
    void action_settings();
    void action_toggle_show();
    void action_toggle_autostart(bool enabled);
    void action_quit();

protected:
    void changeEvent(QEvent* event) override;
    // Esc closes the popup, as a click outside it does.
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void _emit_show();
    void _emit_settings();
    void _emit_quit();

private:
    QFrame* frame = nullptr;
    QPushButton* btn_show = nullptr;
    QPushButton* btn_settings = nullptr;
    QCheckBox* chk_autostart = nullptr;
    QPushButton* btn_quit = nullptr;
};

}  // namespace vondrel
