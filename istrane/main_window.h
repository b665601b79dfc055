#pragma once
// The calculator window: the entry with its status line, the mode row, the scientific grid and the
// regular pad on the left, the memory list on the right.

#include "keypads.h"
#include "safe_eval.h"

#include "widgets/main_window_shell.h"

#include <QPointer>
#include <QString>

#include <functional>

class QBoxLayout;
class QFrame;
class QLabel;
class QListWidget;
class QPropertyAnimation;
class QPushButton;
class QVBoxLayout;

namespace kit {
class NVLineEdit;
}

namespace istrane {

class MainWindow : public kit::ShellWindow {
    Q_OBJECT
public:
    MainWindow();

    // The operations of the keys, the buttons and the window's keys.
    QPushButton* _key(const QString& text, std::function<void()> cmd);
    void _insert(const QString& s);
    void _paren();
    void _recip();
    void _fact();
    void backspace();
    void clear_entry();
    void clear_all();
    void _status(const QString& msg);
    void equals();

    void _append_memory(const QString& line);
    void use_selected();
    void copy_selected();
    void clear_memory();

    void toggle_deg();
    void toggle_scientific();
    void _do_toggle_scientific();
    void _crossfade(std::function<void()> change_fn, int ms = 400);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The window's tests read the two modes and the crossfade's animations through it.
    friend struct WindowProbe;

    void _place_on_first_show() override;
    // Lowers every key's least height so that the window's content is up to `excess` px shorter,
    // never so low that a key's label loses its padding.
    void _lower_keys(int excess);
    // The memory column under the keys instead of beside them, for a screen narrower than both.
    void _stack_columns(const QRect& avail);
    // Sizes a key whose symbol is drawn small in its font like the letters of its neighbours.
    void _match_letter_size(QPushButton* key);

    void _build_ui();
    QVBoxLayout* _build_left();
    QVBoxLayout* _build_right();
    std::function<void()> _command(const KeySpec& key);
    void _hold(QPointer<QPropertyAnimation>& slot, QPropertyAnimation* next);

    // The two halves of the latest keypad-switch crossfade.
    QPointer<QPropertyAnimation> _xf1;
    QPointer<QPropertyAnimation> _xf2;
    SafeEval engine;
    bool deg_mode = true;
    bool scientific = true;
    kit::NVLineEdit* display = nullptr;
    QLabel* status = nullptr;
    QPushButton* btn_mode = nullptr;
    QPushButton* btn_deg = nullptr;
    QWidget* sci_container = nullptr;
    QListWidget* mem = nullptr;
    QFrame* _inner = nullptr;
    QBoxLayout* _body_layout = nullptr;
};

// The program folder: the folder of the running executable, symbolic links resolved.
QString _app_dir();

}  // namespace istrane
