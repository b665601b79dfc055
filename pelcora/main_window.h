#pragma once
// The planner window: input form on the left, results, notes and status line on the right, and
// the profile and result-file controls.

#include "file_names.h"
#include "form_fields.h"
#include "records.h"

#include "io/result.h"
#include "widgets/main_window_shell.h"

#include <QString>

#include <optional>
#include <QStringList>

#include <utility>
#include <vector>

class QGridLayout;
class QTimer;
class QFrame;
class QBoxLayout;
class QLabel;
class QVBoxLayout;

class TestPelcoraWindow;

namespace kit {
class FittedLabel;
class NVLineEdit;
class NoScrollComboBox;
}  // namespace kit

namespace pelcora {

class NVTextEdit;
class ProfileCombo;

// Keys in insertion order, each with its widget.
template <typename W>
using Fields = std::vector<std::pair<QString, W*>>;

class MainWindow : public kit::ShellWindow {
    Q_OBJECT
public:
    MainWindow();

    // The form's inputs as the model reads them: every line edit in form order, then the five choices.
    Record _gather_inputs() const;
    // Runs the model on the form and shows its figures and notes, or says why it cannot.
    void calculate();
    void _set_status(const QString& text, bool error = false);
    // Lists the profiles folder again in the drop-down, keeping the chosen profile where it is still there.
    void _refresh_profiles();
    // The file-name cleaner of profiles and results (file_names.h).
    static QString _safe_name(const QString& name) { return pelcora::_safe_name(name); }
    void save_profile();
    void load_profile();
    void save_results();

    // The line edit filed under `key`, or none.
    kit::NVLineEdit* input(const QString& key) const;
    // The combo box read under `key` ("Camera Type", "Bortle", "Binning", "Filter Type", "Seeing").
    kit::NoScrollComboBox* choice(const QString& key) const;
    // The form's label of the input read under `key`, without its colon ("Read Noise (e- RMS)").
    QString form_label(const QString& key) const;
    QLabel* result_label(const QString& name) const;

    // Whether the figures shown were made from inputs other than those in the form now (after an
    // edit, a profile load or a failed Calculate); they show dimmed until the next Calculate.
    bool figures_stale() const { return _figures_stale; }
    // How many columns the input form takes: 1 as built, 2 on a screen too short for one.
    int form_columns() const { return _form_columns; }
    // The results beside the form (else under it, on a narrow screen).
    bool results_beside_form() const;

protected:
    void _place_on_first_show() override;
    // Return or Enter in an input field (a line edit or a drop-down list) runs Calculate.
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class ::TestPelcoraWindow;

    void _build_ui();
    std::pair<QFrame*, QGridLayout*> _group(const QString& title);
    kit::NVLineEdit* _add_line(QGridLayout* grid, int row, const QString& label, const QString& def,
                               const QString& tip);
    kit::NoScrollComboBox* _add_combo(QGridLayout* grid, int row, const QString& label, const QStringList& items,
                                      const QString& def, const QString& tip);
    QVBoxLayout* _build_left_column();
    QVBoxLayout* _build_right_column();
    void _apply_cursors();
    void _update_camera_fields();
    void _update_filter_field();
    kit::NVLineEdit* input(Input which) const;
    kit::NoScrollComboBox* choice(Input which) const;
    // Lays the form's groups out in one column or in two beside the results.
    void _arrange_form(int columns);
    // Runs the model on the form and shows its figures and notes. On failure shows nothing new,
    // dims the figures and returns the status text that says why.
    kit::Result<> _run_model();
    void _inputs_edited();
    void _set_figures_stale(bool stale);
    // The profile box keeps the width its column gives it, whatever the names in it; the current
    // name reads whole in the box's tooltip, every name in the open list and in its item's tooltip.
    void _fit_profile_box();
    void _show_profile_names_whole();
    // Tab runs down each column of the form in turn, as the columns stand, Calculate last.
    void _order_tab_by_columns();
    // A figure too long for its cell wraps onto more lines: the window grows for them where the
    // screen has room, and beyond that the body scrolls, so no figure is ever cut. The next run
    // first gives that height back, so ordinary figures find the window as it was before.
    void _make_room_for_figures(int height_before);
    // Gives the Calculation Notes the height the longest notes of a run need at their width, from
    // the Session Notes' spare height and the room left on the screen.
    void _fit_calc_notes();
    // How much less height the results group's grid has than its rows need at its width.
    int _results_short_by();
    // The status line keeps room for two lines whatever it says, so that no message moves the boxes
    // above it or changes the window's size.
    void _reserve_status_lines();
    // A message longer than that takes further lines from the Session Notes' height above their
    // minimum, as far as it goes (in a scrolling body, the body grows for them); only the rest is
    // cut, and reads whole in the status line's tooltip.
    void _fit_status_lines();
    // The room between the gaps of the screen's work area, and the window held to it when it has
    // grown taller: the body scrolls from then on.
    int _room_on_screen() const;
    void _hold_to_screen();
    // The width the body's scroll bar takes where content `content_h` tall scrolls on `avail`.
    int _scroll_bar_room(const QRect& avail, int content_h) const;
    bool _holding_to_screen = false;
    // Spread over two columns, the window is widened, as far as the screen allows, until the results
    // column is as wide as it was in one column (`results_width`), so the notes and the status line
    // wrap as they do there. Returns the window's width.
    int _widen_for_results(int width, int results_width, const QRect& avail);

    // A question the status line asks, answered by the next press of the same button or key.
    enum class Question { None, ReplaceProfile, LoadOverChanges, Close };
    // What a save writes of the form and a load sets: the gathered inputs, then the trimmed notes.
    Record _form_as_saved() const;
    // The form as it stands is what was just saved or loaded.
    void _keep_form_as_saved();
    // Whether the inputs or the session notes differ from what was last saved or loaded (before
    // either, from the form as it opened).
    bool has_unsaved_changes() const;
    // Esc: closes at once with nothing unsaved; else asks first, and a second Esc within
    // UNSAVED_QUESTION_MS closes.
    void _escape_pressed();
    // Whether Save may write the profile file `file_name` now: at once when nothing of that name is
    // listed or it is the profile last loaded or saved; else only when the question it asked is
    // answered by this second press.
    // Whether Load may set the form from the profile file `file_name` now: at once with nothing
    // unsaved; else only when this is the second press within UNSAVED_QUESTION_MS of the question
    // the first one asked about that same profile.
    bool _may_load_over_form(const QString& file_name, const QString& name);
    bool _may_replace_profile(const QString& folder, const QString& file_name, const QString& name);
    // Sets up what withdraws a question before its answer: the time for a second Esc or Load, edits,
    // another profile picked.
    void _watch_for_answers();
    // Shows a question in the status line that the next press of the same key or button answers.
    void _ask(Question question, const QString& text, const QString& about = {});
    // Anything done before the answer withdraws the question, and the status line shows again what
    // it showed before it.
    void _withdraw_question();

    Fields<kit::NVLineEdit> inputs;
    Fields<kit::NoScrollComboBox> choices;  // the five choice inputs, in form order
    Fields<QLabel> result_labels;
    kit::NoScrollComboBox* cmb_camera = nullptr;
    kit::NoScrollComboBox* cmb_bortle = nullptr;
    kit::NoScrollComboBox* cmb_binning = nullptr;
    kit::NoScrollComboBox* cmb_filter = nullptr;
    kit::NoScrollComboBox* cmb_seeing = nullptr;
    ProfileCombo* profile_combo = nullptr;
    kit::NVLineEdit* profile_name = nullptr;
    kit::NVLineEdit* result_name = nullptr;
    kit::NoScrollComboBox* result_fmt = nullptr;
    NVTextEdit* calc_notes = nullptr;
    NVTextEdit* user_notes = nullptr;
    kit::FittedLabel* status = nullptr;

    bool _has_figures = false;
    bool _figures_stale = false;
    // The window's height before long figures grew it, the height they left it at, and whether
    // its body scrolls only for them.
    struct GrownForFigures {
        int before = 0;
        int grown_to = 0;
        bool scrolled = false;
    };
    std::optional<GrownForFigures> _grown_for_figures;
    QBoxLayout* _body_layout = nullptr;
    QWidget* _form_parts[4] = {};  // the three groups and Calculate, in the order they were built
    int _form_columns = 1;

    Record _kept_form;        // the form as last saved or loaded, or as it opened
    QString _own_profile;     // file name of the profile last loaded or saved here
    Question _question = Question::None;
    QString _question_about;  // the profile file the replace or load question is about
    QString _status_text;     // what the status line shows, and whether as an error
    bool _status_error = false;
    QString _text_before_question;
    bool _error_before_question = false;
    QTimer* _unsaved_question_timer = nullptr;  // the time for a second Esc or Load
    QGridLayout* _results_grid = nullptr;
    QString _profile_tip;  // the profile box's own tooltip, under the current name
};

}  // namespace pelcora
