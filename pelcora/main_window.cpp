#include "main_window.h"

#include "look.h"
#include "data_folders.h"
#include "exposure_model.h"
#include "profile_combo.h"
#include "profiles.h"
#include "result_files.h"
#include "text_edit.h"

#include "io/atomic_file.h"
#include "widgets/combo_box.h"
#include "widgets/first_show.h"
#include "widgets/fitted_label.h"
#include "widgets/line_edit.h"
#include "widgets/palette.h"
#include "widgets/style_sheet.h"

#include "text/plain_text.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cmath>

namespace pelcora {

namespace {

// The lines the status line always has room for, and the most it takes from the Session Notes.
constexpr int STATUS_LINES = 2;
constexpr int STATUS_MAX_LINES = 6;

// What a window spread over two columns leaves free at either side of the screen.
constexpr int SPREAD_SIDE_GAP = 24;

constexpr int CALC_NOTES_MIN_H = 70;

// The profile box asks for room for this many letters; a longer name is cut inside it.
constexpr int PROFILE_BOX_CHARS = 7;

// How long after a first Esc or Load with unsaved changes a second one closes the window or loads.
constexpr int UNSAVED_QUESTION_MS = 3000;

const QString STALE_NOTE = QStringLiteral(" -- figures dimmed until the next Calculate.");
const QString INVALID = QStringLiteral("Enter valid numbers to calculate.");
const QString TOGETHER_OUT_OF_RANGE = QStringLiteral("These inputs are too large or too small to calculate with together.");

void set_tip(QWidget* field, QLabel* label, const QString& tip) {
    if (tip.isEmpty()) return;
    field->setToolTip(tip);
    label->setToolTip(tip);
}

// A results cell: right-aligned, at least 96 px wide. A figure wider than its column gives it wraps
// onto as many lines as it needs (any figure the model can give fits), never cut.
QLabel* value_cell(const QFont& font) {
    constexpr int ANY_FIGURE_LINES = 400;
    auto* value = new kit::FittedLabel(QString(), ANY_FIGURE_LINES);
    value->setObjectName("value");
    value->setFont(font);
    value->setMinimumWidth(96);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return value;
}

// The notes as the Calculation Notes show them: a bullet line each.
QString notes_text(const QStringList& notes) {
    QStringList lines;
    for (const QString& note : notes) lines << u"\u2022 "_qs + note;
    return lines.join(u'\n');
}

QPushButton* button(const QString& text, const QString& tip) {
    auto* b = new QPushButton(text);
    b->setToolTip(tip);
    return b;
}

}  // namespace

MainWindow::MainWindow() {
    _build_ui();
    _apply_cursors();
    _refresh_profiles();
    const int content_min_h = minimumSizeHint().height();
    setMinimumSize(900, content_min_h);
    resize(900, content_min_h + 40);
    _update_camera_fields();
    _update_filter_field();
    _watch_for_answers();
    _keep_form_as_saved();
}

void MainWindow::_build_ui() {
    kit::Chrome chrome = _build_chrome();
    auto* body_layout = new QHBoxLayout(chrome.body);
    body_layout->setContentsMargins(10, 10, 10, 10);
    body_layout->setSpacing(10);
    body_layout->addLayout(_build_left_column(), 0);
    body_layout->addLayout(_build_right_column(), 1);
    _body_layout = body_layout;
    setCentralWidget(chrome.rim);
    // Any change of an input leaves the figures shown behind.
    for (const auto& [key, edit] : inputs) connect(edit, &QLineEdit::textChanged, this, [this] { _inputs_edited(); });
    for (const auto& [key, combo] : choices)
        connect(combo, &QComboBox::currentTextChanged, this, [this] { _inputs_edited(); });
}

void MainWindow::_arrange_form(int columns) {
    columns = std::clamp(columns, 1, 2);
    // The form's columns come first in the body, the results column last; empty them all.
    while (_body_layout->count() > 2) {
        QLayoutItem* extra = _body_layout->takeAt(1);
        if (QLayout* column = extra->layout())
            while (QLayoutItem* item = column->takeAt(0)) delete item;
        delete extra;
    }
    auto* first = qobject_cast<QVBoxLayout*>(_body_layout->itemAt(0)->layout());
    while (QLayoutItem* item = first->takeAt(0)) delete item;
    auto [scope, sky, files, calc] = _form_parts;
    if (columns == 1) {
        for (QWidget* part : {scope, sky, files, calc}) first->addWidget(part);
    } else {
        // Telescope and files on the left; the sky group, the longest, beside them with Calculate
        // under it, next to the figures.
        first->addWidget(scope);
        first->addWidget(files);
        auto* second = new QVBoxLayout;
        second->setSpacing(first->spacing());
        second->addWidget(sky);
        second->addWidget(calc);
        second->addStretch(1);
        _body_layout->insertLayout(1, second, 0);
    }
    first->addStretch(1);
    _form_columns = columns;
    _order_tab_by_columns();
    // Size hints are cached up the chain of layouts: drop them so the window's hint is the new one.
    for (QWidget* w = scope->parentWidget(); w; w = w->parentWidget()) {
        if (QLayout* l = w->layout()) l->invalidate();
        w->updateGeometry();
    }
    if (QLayout* own = layout()) own->activate();
}

void MainWindow::_order_tab_by_columns() {
    auto [scope, sky, files, calc] = _form_parts;
    const std::array<QWidget*, 4> reading = _form_columns == 2 ? std::array{scope, files, sky, calc}
                                                               : std::array{scope, sky, files, calc};
    QList<QWidget*> chain;
    for (QWidget* part : reading) {
        if (part->focusPolicy() & Qt::TabFocus) chain << part;
        // A group's controls, in the order they were placed: row by row.
        for (QWidget* w : part->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->focusPolicy() & Qt::TabFocus) chain << w;
    }
    for (qsizetype i = 0; i + 1 < chain.size(); ++i) QWidget::setTabOrder(chain[i], chain[i + 1]);
}

std::pair<QFrame*, QGridLayout*> MainWindow::_group(const QString& title) {
    auto* frame = new QFrame;
    frame->setObjectName("group");
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(4);
    auto* heading = new QLabel(title);
    heading->setObjectName("groupTitle");
    layout->addWidget(heading);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    return {frame, grid};
}

kit::NVLineEdit* MainWindow::_add_line(QGridLayout* grid, int row, const QString& label, const QString& def,
                                       const QString& tip) {
    auto* lab = new QLabel(label + ":");
    grid->addWidget(lab, row, 0, Qt::AlignLeft);
    auto* edit = new kit::NVLineEdit(def);
    lab->setBuddy(edit);
    grid->addWidget(edit, row, 1);
    set_tip(edit, lab, tip);
    return edit;
}

kit::NoScrollComboBox* MainWindow::_add_combo(QGridLayout* grid, int row, const QString& label,
                                              const QStringList& items, const QString& def, const QString& tip) {
    auto* lab = new QLabel(label + ":");
    grid->addWidget(lab, row, 0, Qt::AlignLeft);
    auto* combo = new kit::NoScrollComboBox;
    lab->setBuddy(combo);
    combo->addItems(items);
    if (items.contains(def)) combo->setCurrentIndex(int(items.indexOf(def)));
    set_tip(combo, lab, tip);
    grid->addWidget(combo, row, 1);
    return combo;
}

QVBoxLayout* MainWindow::_build_left_column() {
    auto* column = new QVBoxLayout;
    column->setSpacing(8);

    // The inputs' groups, filled row by row from the table of fields.
    auto [scope_frame, scope] = _group("Telescope & Sensor");
    auto [sky_frame, sky] = _group("Camera & Sky Parameters");
    int scope_rows = 0, sky_rows = 0;
    for (const FormField& f : FORM_FIELDS) {
        const bool telescope = f.group == FormGroup::Telescope;
        QGridLayout* grid = telescope ? scope : sky;
        const int row = telescope ? scope_rows++ : sky_rows++;
        const QString key = f.key.toString(), label = f.shown_label().toString();
        if (f.is_choice())
            choices.emplace_back(key, _add_combo(grid, row, label, f.item_texts(), f.def.toString(), f.tip.toString()));
        else
            inputs.emplace_back(key, _add_line(grid, row, label, f.def.toString(), f.tip.toString()));
    }
    cmb_camera = choice(Input::CameraType);
    cmb_bortle = choice(Input::Bortle);
    cmb_binning = choice(Input::Binning);
    cmb_filter = choice(Input::FilterType);
    cmb_seeing = choice(Input::Seeing);
    // The enable rules follow the choices from here on; the constructor runs both once the form is whole.
    connect(cmb_camera, &QComboBox::currentTextChanged, this, [this] { _update_camera_fields(); });
    connect(cmb_filter, &QComboBox::currentTextChanged, this, [this] { _update_filter_field(); });
    column->addWidget(scope_frame);
    _form_parts[0] = scope_frame;
    column->addWidget(sky_frame);
    _form_parts[1] = sky_frame;

    auto [files_frame, files] = _group("Profiles & Export");
    profile_combo = new ProfileCombo([this] { _refresh_profiles(); });
    profile_combo->setObjectName("profile_combo");
    const QString profiles = shown_folder(QDir(_data_dir()).filePath("profiles"));
    const QString results = shown_folder(QDir(_data_dir()).filePath("results"));
    profile_combo->setToolTip("Saved profiles from " + profiles +
                              ". No file browser opens, so dark adaptation is preserved.");
    _fit_profile_box();
    auto* load = button("Load", "Load the selected profile.");
    connect(load, &QPushButton::clicked, this, [this] { load_profile(); });
    profile_name = new kit::NVLineEdit;
    profile_name->setObjectName("profile_name");
    profile_name->setPlaceholderText("profile name");
    profile_name->setToolTip("Save current settings under this name to " + profiles + " (no file dialog).");
    auto* save = button("Save", "Save current settings as a named profile.");
    connect(save, &QPushButton::clicked, this, [this] { save_profile(); });
    result_name = new kit::NVLineEdit(dated_result_name(QDate::currentDate()));
    result_name->setObjectName("result_name");
    result_name->setToolTip("Results are written to " + results + " using this name. No bright system file dialog.");
    result_fmt = new kit::NoScrollComboBox;
    result_fmt->setObjectName("result_fmt");
    result_fmt->addItems({".txt", ".csv", ".json"});
    result_fmt->setToolTip("Export format.");
    auto* save_res = button("Save Results", "Write results to " + results + " (night-vision safe; no file browser).");
    connect(save_res, &QPushButton::clicked, this, [this] { save_results(); });
    files->addWidget(new QLabel("Profile:"), 0, 0);
    files->addWidget(profile_combo, 0, 1);
    files->addWidget(load, 0, 2);
    files->addWidget(new QLabel("Save as:"), 1, 0);
    files->addWidget(profile_name, 1, 1);
    files->addWidget(save, 1, 2);
    files->addWidget(new QLabel("Results:"), 2, 0);
    files->addWidget(result_name, 2, 1);
    files->addWidget(result_fmt, 2, 2);
    files->addWidget(save_res, 3, 1, 1, 2);
    column->addWidget(files_frame);
    _form_parts[2] = files_frame;

    auto* calc = new QPushButton("Calculate");
    calc->setObjectName("accent");
    calc->setMinimumHeight(34);
    connect(calc, &QPushButton::clicked, this, [this] { calculate(); });
    column->addWidget(calc);
    _form_parts[3] = calc;
    column->addStretch(1);
    return column;
}

QVBoxLayout* MainWindow::_build_right_column() {
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto [frame, grid] = _group("Results & Estimates");
    QFont value_font("Consolas");
    value_font.setBold(true);
    int i = 0;
    for (QStringView result : result_names()) {
        const QString name = result.toString();
        grid->addWidget(new QLabel(name + ":"), i, 0, Qt::AlignLeft);
        QLabel* value = value_cell(value_font);
        grid->addWidget(value, i++, 1);
        result_labels.emplace_back(name, value);
    }
    const int n = int(result_labels.size());
    auto* calc_title = new QLabel("Calculation Notes");
    calc_title->setObjectName("groupTitle");
    grid->addWidget(calc_title, n, 0, 1, 2);
    calc_notes = new NVTextEdit;
    calc_notes->setObjectName("calc_notes");
    calc_notes->setReadOnly(true);
    // Nothing to type here: Tab passes it by; a click still focuses it to select and copy.
    calc_notes->setFocusPolicy(Qt::ClickFocus);
    calc_notes->setTabChangesFocus(true);
    calc_notes->setMinimumHeight(CALC_NOTES_MIN_H);
    grid->addWidget(calc_notes, n + 1, 0, 1, 2);
    auto* user_title = new QLabel("Session Notes");
    user_title->setObjectName("groupTitle");
    grid->addWidget(user_title, n + 2, 0, 1, 2);
    user_notes = new NVTextEdit;
    user_notes->setObjectName("user_notes");
    // Tab moves on to the next control, as everywhere else in the form, instead of typing a tab.
    user_notes->setTabChangesFocus(true);
    user_notes->setMinimumHeight(90);
    user_notes->setPlaceholderText("Your own notes (saved with profiles / results)...");
    grid->addWidget(user_notes, n + 3, 0, 1, 2);
    grid->setRowStretch(n + 3, 1);
    _results_grid = grid;
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(frame, 1);

    // Wraps within the column, inside words too; what its lines cannot hold is cut with an ellipsis
    // and the whole text shows in the tooltip.
    status = new kit::FittedLabel("Ready.", STATUS_LINES);
    status->setObjectName("status");
    status->setWordWrap(true);
    // A message too long for its lines keeps its end, where a saved file's path names the file.
    status->set_elide_mode(Qt::ElideLeft);
    column->addWidget(status, 0);
    _reserve_status_lines();
    return column;
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        _escape_pressed();
        event->accept();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QWidget* field = focusWidget();
    if (enter && (qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field))) {
        calculate();
        event->accept();
        return;
    }
    kit::ShellWindow::keyPressEvent(event);
}

void MainWindow::_apply_cursors() { setCursor(kit::red_arrow_cursor()); }

void MainWindow::_update_camera_fields() {
    const bool mono = cmb_camera->currentText() == QLatin1String("Monochrome");
    input(Input::Iso)->setEnabled(!mono);
    input(Input::Gain)->setEnabled(mono);
    input(Input::Offset)->setEnabled(mono);
}

void MainWindow::_update_filter_field() {
    input(Input::FilterBandwidth)->setEnabled(cmb_filter->currentText() != QLatin1String("None"));
}

kit::NVLineEdit* MainWindow::input(const QString& key) const {
    for (const auto& [k, edit] : inputs)
        if (k == key) return edit;
    return nullptr;
}

kit::NoScrollComboBox* MainWindow::choice(const QString& key) const {
    for (const auto& [k, combo] : choices)
        if (k == key) return combo;
    return nullptr;
}

kit::NVLineEdit* MainWindow::input(Input which) const { return input(key(which).toString()); }

kit::NoScrollComboBox* MainWindow::choice(Input which) const { return choice(key(which).toString()); }

QString MainWindow::form_label(const QString& key) const {
    const FormField* f = field_with_key(key);
    return f ? f->shown_label().toString() : key;
}

QLabel* MainWindow::result_label(const QString& name) const {
    for (const auto& [k, label] : result_labels)
        if (k == name) return label;
    return nullptr;
}

Record MainWindow::_gather_inputs() const {
    Record out;
    for (Input which : GATHERED_INPUTS)
        out.emplace_back(key(which).toString(), field(which).is_choice() ? choice(which)->currentText()
                                                                         : input(which)->text());
    return out;
}

kit::Result<> MainWindow::_run_model() {
    ExposureResults results;
    try {
        results = compute_results(_gather_inputs());
    } catch (const InputRangeError& e) {
        _set_figures_stale(true);
        return kit::Error{INVALID + u' ' + form_label(e.key) + u' ' + e.must};
    } catch (const ModelError&) {
        // Inputs that each read well but overflow the arithmetic together: no one field to name.
        _set_figures_stale(true);
        return kit::Error{INVALID + u' ' + TOGETHER_OUT_OF_RANGE};
    }
    const int height_before = height();
    for (const auto& [name, text] : results.values) {
        if (QLabel* label = result_label(name)) label->setText(text);
    }
    calc_notes->setPlainText(notes_text(results.notes));
    _has_figures = true;
    _set_figures_stale(false);
    _make_room_for_figures(height_before);
    return {};
}

void MainWindow::calculate() {
    if (auto run = _run_model(); !run) {
        _set_status(run.error(), true);
        return;
    }
    _set_status("Calculated.");
}

void MainWindow::_inputs_edited() {
    if (!_has_figures || _figures_stale) return;
    _set_figures_stale(true);
    _set_status("Inputs changed" + STALE_NOTE);
}

void MainWindow::_set_figures_stale(bool stale) {
    if (!_has_figures) stale = false;
    if (stale == _figures_stale) return;
    _figures_stale = stale;
    // Dim red, never grey: the figures stay readable at the telescope but plainly not current.
    const QString dim = stale ? QStringLiteral("color:%1;").arg(QString::fromLatin1(C_RED_DIM)) : QString();
    for (const auto& [name, label] : result_labels) label->setStyleSheet(dim);
    calc_notes->setStyleSheet(dim);
    calc_notes->viewport()->update();
}

void MainWindow::_set_status(const QString& text, bool error) {
    // A new message ends any question the status line asked.
    _question = Question::None;
    if (_unsaved_question_timer) _unsaved_question_timer->stop();
    _status_text = text;
    _status_error = error;
    status->setText(text);
    const QString colour = QString::fromLatin1(error ? C_RED_HOT : C_RED);
    status->setStyleSheet(QStringLiteral("QLabel#status { background:%1; color:%2; border:1px solid %2; "
                                         "border-radius:2px; padding:5px 8px; }")
                              .arg(QString::fromLatin1(C_BG), colour));
    _fit_status_lines();
}

void MainWindow::_refresh_profiles() {
    const QString remembered_file = profile_combo->currentData().toString();
    const QString remembered_text = profile_combo->currentText();
    const QSignalBlocker quiet(profile_combo);
    profile_combo->clear();
    if (const auto dir = _profiles_dir()) {
        for (const ProfileEntry& e : list_profiles(*dir)) profile_combo->addItem(e.name, e.file_name);
    }
    int again = remembered_file.isEmpty() ? -1 : profile_combo->findData(remembered_file);
    if (again < 0) again = profile_combo->findText(remembered_text);
    if (again >= 0) profile_combo->setCurrentIndex(again);
    _show_profile_names_whole();
}

void MainWindow::_fit_profile_box() {
    // Sized by the font alone, never by the names: the window's size and layout are the same with
    // no profiles as with names of hundreds of characters.
    profile_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    profile_combo->setMinimumContentsLength(PROFILE_BOX_CHARS);
    _profile_tip = profile_combo->toolTip();
    connect(profile_combo, &QComboBox::currentIndexChanged, this, [this] { _show_profile_names_whole(); });
}

void MainWindow::_show_profile_names_whole() {
    for (int i = 0; i < profile_combo->count(); ++i)
        profile_combo->setItemData(i, kit::whole_text_tip(profile_combo->itemText(i)), Qt::ToolTipRole);
    const QString name = profile_combo->currentText();
    profile_combo->setToolTip(name.isEmpty() ? _profile_tip
                                             : kit::whole_text_tip(name) + "<p>" + _profile_tip.toHtmlEscaped() + "</p>");
}

void MainWindow::save_profile() {
    const QString typed = profile_name->text().trimmed();
    if (typed.isEmpty()) {
        _set_status("Enter a profile name first.", true);
        return;
    }
    const QString name = _safe_name(typed);
    if (const QString refusal = file_name_refusal(name); !refusal.isEmpty()) {
        _set_status(refusal, true);
        return;
    }
    const QString file_name = name + ".json";
    const auto dir = _profiles_dir();
    if (!dir) {
        _set_status("Save error: " + dir.error(), true);
        return;
    }
    if (!_may_replace_profile(*dir, file_name, name)) return;
    const auto bytes = profile_file_bytes(_gather_inputs(), user_notes->toPlainText().trimmed());
    if (!bytes) {
        _set_status("Save error: " + bytes.error(), true);
        return;
    }
    if (auto written = kit::io::write_atomic_no_follow(QDir(*dir).filePath(file_name), *bytes); !written) {
        _set_status("Save error: " + written.error(), true);
        return;
    }
    _own_profile = file_name;
    _keep_form_as_saved();
    _refresh_profiles();
    const int saved = profile_combo->findData(file_name);
    if (saved >= 0) profile_combo->setCurrentIndex(saved);
    _set_status("Profile saved: " + name);
}

void MainWindow::load_profile() {
    // A profiles folder that cannot be had (a file in its place) is said as such, not as an empty list.
    const auto dir = _profiles_dir();
    const int index = profile_combo->currentIndex();
    if (dir && index < 0) {
        _set_status("No profiles yet -- save one first.", true);
        return;
    }
    const QString name = profile_combo->currentText().trimmed();
    if (!dir) {
        _set_status("Load error: " + dir.error(), true);
        return;
    }
    // The very file that was listed, whatever the letter case of its extension or blanks in its name.
    const QString file_name = profile_combo->itemData(index).toString();
    const auto read = read_profile(QDir(*dir).filePath(file_name));
    if (!read) {
        _set_status("Load error: " + read.error(), true);
        return;
    }
    if (!_may_load_over_form(file_name, name)) return;
    // What a hand-written file holds shows as it reads: no direction or control characters; the
    // notes keep their line breaks and tabs.
    const kit::json::Value& obj = *read;
    for (const auto& [key, edit] : inputs) {
        auto it = obj.find(key.toStdString());
        if (it != obj.end()) edit->setText(kit::text::plain_line(value_as_text(*it)));
    }
    for (const auto& [key, combo] : choices) {
        auto it = obj.find(key.toStdString());
        if (it == obj.end() || it->is_null()) continue;
        const int i = combo->findText(kit::text::plain_line(value_as_text(*it)));
        if (i >= 0) combo->setCurrentIndex(i);
    }
    auto notes = obj.find(NOTES_KEY);
    user_notes->setPlainText(notes == obj.end() ? QString() : kit::text::plain_lines(value_as_text(*notes)));
    _update_camera_fields();
    _update_filter_field();
    // Save after a load writes the profile that was loaded, unless another name is typed.
    profile_name->setText(name);
    _own_profile = file_name;
    _keep_form_as_saved();
    _set_status("Profile loaded: " + name + (_figures_stale ? STALE_NOTE : QString()));
}

void MainWindow::save_results() {
    // The file's figures are always those of the inputs written beside them.
    if (auto run = _run_model(); !run) {
        _set_status("Save error: " + run.error(), true);
        return;
    }
    const QString typed = result_name->text().trimmed();
    const QString name = _safe_name(typed.isEmpty() ? dated_result_name(QDate::currentDate()) : typed);
    if (const QString refusal = file_name_refusal(name); !refusal.isEmpty()) {
        _set_status(refusal, true);
        return;
    }
    const QString ext = result_fmt->currentText();
    const auto dir = _results_dir();
    if (!dir) {
        _set_status("Save error: " + dir.error(), true);
        return;
    }
    // A file saved earlier is never replaced: the next free name-2, name-3, ... takes the results.
    const QString path = free_result_path(*dir, name, ext);
    Record results;
    for (const auto& [key, label] : result_labels) results.emplace_back(key, label->text());
    const QString notes = user_notes->toPlainText().trimmed();
    if (!notes.isEmpty()) results.emplace_back(NOTES_KEY, notes);
    const QByteArray bytes = result_file_bytes(ext, results, _gather_inputs());
    if (auto written = kit::io::write_atomic_no_follow(path, bytes); !written) {
        _set_status("Save error: " + written.error(), true);
        return;
    }
    _keep_form_as_saved();
    _set_status("Results saved: " + QDir::toNativeSeparators(path));
}

Record MainWindow::_form_as_saved() const {
    Record form = _gather_inputs();
    form.emplace_back(NOTES_KEY, user_notes->toPlainText().trimmed());
    return form;
}

void MainWindow::_keep_form_as_saved() { _kept_form = _form_as_saved(); }

bool MainWindow::has_unsaved_changes() const { return _form_as_saved() != _kept_form; }

void MainWindow::_watch_for_answers() {
    _status_text = status->text();
    _unsaved_question_timer = new QTimer(this);
    _unsaved_question_timer->setSingleShot(true);
    _unsaved_question_timer->setInterval(UNSAVED_QUESTION_MS);
    connect(_unsaved_question_timer, &QTimer::timeout, this, [this] { _withdraw_question(); });
    // An edit of the form or of the profile's name comes between a question and its answer.
    for (const auto& [key, edit] : inputs)
        connect(edit, &QLineEdit::textChanged, this, [this] { _withdraw_question(); });
    for (const auto& [key, combo] : choices)
        connect(combo, &QComboBox::currentTextChanged, this, [this] { _withdraw_question(); });
    connect(user_notes, &QTextEdit::textChanged, this, [this] { _withdraw_question(); });
    connect(profile_name, &QLineEdit::textChanged, this, [this] { _withdraw_question(); });
    // Another profile picked between two presses of Load.
    connect(profile_combo, &QComboBox::currentIndexChanged, this, [this] { _withdraw_question(); });
}

void MainWindow::_ask(Question question, const QString& text, const QString& about) {
    const bool asking = _question != Question::None;
    const QString before = asking ? _text_before_question : _status_text;
    const bool before_error = asking ? _error_before_question : _status_error;
    _set_status(text, true);
    _text_before_question = before;
    _error_before_question = before_error;
    _question = question;
    _question_about = about;
}

void MainWindow::_withdraw_question() {
    if (_question == Question::None) return;
    _set_status(_text_before_question, _error_before_question);
}

void MainWindow::_escape_pressed() {
    if (!has_unsaved_changes() || _question == Question::Close) {
        close();
        return;
    }
    _ask(Question::Close, QStringLiteral("Unsaved changes: press Esc again to close"));
    _unsaved_question_timer->start();
}

bool MainWindow::_may_load_over_form(const QString& file_name, const QString& name) {
    if (!has_unsaved_changes()) return true;
    if (_question == Question::LoadOverChanges && _question_about == file_name) return true;
    _ask(Question::LoadOverChanges, "Unsaved changes: press Load again to load " + name, file_name);
    _unsaved_question_timer->start();
    return false;
}

bool MainWindow::_may_replace_profile(const QString& folder, const QString& file_name, const QString& name) {
    // What the list shows as a profile: a file, or a link to one.
    if (!QFileInfo(QDir(folder).filePath(file_name)).isFile() || file_name == _own_profile) return true;
    if (_question == Question::ReplaceProfile && _question_about == file_name) return true;
    _ask(Question::ReplaceProfile, name + " exists: press Save again to replace it", file_name);
    return false;
}

namespace {

// How much taller the window may grow downwards on its screen, keeping the bottom gap.
int room_below(const QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen) return 0;
    const QRect avail = screen->availableGeometry();
    const int bottom = avail.bottom() + 1 - kit::FIRST_SHOW_BOTTOM_GAP;
    return std::max(0, bottom - (window->frameGeometry().bottom() + 1));
}

// Lays the window out now after a change of sizes or texts: one pass of the posted requests on
// either side of the window's own layout. The fitting of the notes and the status line is made
// for this one pass; the shell's `_settle_layout` goes on until a change has reached the window.
void settle_layout(QWidget* window) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QLayout* own = window->layout()) own->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

}  // namespace

void MainWindow::_place_on_first_show() {
    QScreen* screen = this->screen();
    if (!screen) return;
    const int frame_h = frameGeometry().height() - height();
    const QRect avail = screen->availableGeometry();
    int content_h = minimumHeight();
    QSize size = this->size();
    if (kit::body_scrolls(avail, content_h, frame_h)) {
        const int one_column_results = _results_grid->parentWidget()->width();
        // Too short for the form in one column: its groups spread over two, beside the results,
        // when that fits the screen's width.
        _arrange_form(2);
        const QSize spread = minimumSizeHint();
        if (spread.width() + _scroll_bar_room(avail, spread.height()) <= avail.width()) {
            content_h = spread.height();
            // As wide as the spread form asks for, where the screen has the room, so no field is
            // squeezed; never narrower than the one-column window.
            const int wide = std::min(sizeHint().width(), avail.width());
            size = QSize(std::max({spread.width(), wide, minimumWidth()}), content_h + 40);
            setMinimumSize(std::max(spread.width(), minimumWidth()), content_h);
            size.setWidth(_widen_for_results(size.width(), one_column_results, avail));
        } else {
            _arrange_form(1);
        }
    }
    // Narrower than the form and the results side by side (with the body's scroll bar where it
    // scrolls): the results go under the form, so nothing has to scroll sideways.
    if (minimumSizeHint().width() + _scroll_bar_room(avail, content_h) > avail.width()) {
        _body_layout->setDirection(QBoxLayout::TopToBottom);
        _settle_layout();
        content_h = std::max(content_h, minimumSizeHint().height());
    }
    const bool narrow = size.width() > avail.width();
    if (narrow) {
        size.setWidth(avail.width());
        setMinimumWidth(std::min(minimumWidth(), avail.width()));
    }
    const bool scrolls = kit::body_scrolls(avail, content_h, frame_h) || minimumSizeHint().width() > size.width();
    if (scrolls) _scroll_body();
    if (narrow) _fit_narrow_screen(avail);
    const QRect placed = kit::first_show_geometry(avail, scrolls ? QSize(width(), size.height()) : size, content_h, frame_h);
    // A scrolling body lets the window be as short as the room the screen has.
    if (scrolls) setMinimumHeight(placed.height());
    if (placed.size() != this->size()) resize(placed.size());
    move(placed.topLeft());
    if (!scrolls) _fit_calc_notes();
}

int MainWindow::_scroll_bar_room(const QRect& avail, int content_h) const {
    const int frame_h = std::max(0, frameGeometry().height() - height());
    return kit::body_scrolls(avail, content_h, frame_h) ? kit::SCROLL_BAR_PX : 0;
}

bool MainWindow::results_beside_form() const { return _body_layout->direction() == QBoxLayout::LeftToRight; }

int MainWindow::_widen_for_results(int width, int results_width, const QRect& avail) {
    resize(width, height());
    settle_layout(this);
    const int narrower_by = results_width - _results_grid->parentWidget()->width();
    const int widest = avail.width() - 2 * SPREAD_SIDE_GAP;
    return std::max(width, std::min(width + narrower_by, widest));
}


int MainWindow::_results_short_by() {
    settle_layout(this);
    const QRect at = _results_grid->geometry();
    return _results_grid->minimumHeightForWidth(at.width()) - at.height();
}

void MainWindow::_make_room_for_figures(int height_before) {
    if (!isVisible()) return;
    // The window as it was before earlier long figures grew it, unless the user has sized it since.
    const auto grown = std::exchange(_grown_for_figures, std::nullopt);
    const bool as_grown = grown && height_before == grown->grown_to;
    if (as_grown && grown->scrolled) _unscroll_body();
    // A scrolling body is given the height its figures need by its scroll area.
    if (body_scroll()) return;
    // The status line's extra lines are the Session Notes' to give back first; its next message
    // takes what is left.
    status->set_max_lines(STATUS_LINES);
    const int ordinary = as_grown ? grown->before : height_before;
    settle_layout(this);
    if (height() != ordinary) resize(width(), std::max(ordinary, minimumHeight()));
    const int short_by = _results_short_by();
    const int grow = std::min(std::max(short_by, 0), room_below(this));
    if (grow > 0) resize(width(), height() + grow);
    const bool scrolled = _results_short_by() > 0;
    if (scrolled) _scroll_body();
    if (height() != ordinary || scrolled) _grown_for_figures = GrownForFigures{ordinary, height(), scrolled};
}

void MainWindow::_fit_calc_notes() {
    // The longest notes a run gives: four at once (the red-band airglow of a dark site, a short
    // sky-limited time, a Barlow, a weak line), as the model words them.
    Record longest = _gather_inputs();
    const std::pair<Input, const char*> four_notes[] = {{Input::FilterType, "SII"},
                                                        {Input::Bortle, "1"},
                                                        {Input::Barlow, "0.85"},
                                                        {Input::ReadNoise, "0.1"},
                                                        {Input::SkyReadFactor, "0.1"}};
    for (const auto& [which, text] : four_notes)
        for (auto& [k, v] : longest)
            if (k == key(which)) v = QString::fromLatin1(text);
    QString text;
    try {
        text = notes_text(compute_results(longest).notes);
    } catch (const ModelError&) {
        return;
    }
    settle_layout(this);
    QTextDocument doc;
    doc.setDefaultFont(calc_notes->document()->defaultFont());
    doc.setDocumentMargin(calc_notes->document()->documentMargin());
    doc.setTextWidth(calc_notes->viewport()->width());
    // A line to spare for wider figures in the notes than these.
    doc.setPlainText(text + u'\n');
    const int frame = calc_notes->height() - calc_notes->viewport()->height();
    const int need = int(std::ceil(doc.size().height())) + frame;
    if (need <= calc_notes->height()) return;
    // The Session Notes give what they have over their minimum, the screen what is left below.
    calc_notes->setMinimumHeight(need);
    const int below = room_below(this);
    int short_by = _results_short_by();
    if (short_by > below) {
        calc_notes->setMinimumHeight(std::max(calc_notes->minimumHeight() - (short_by - below), CALC_NOTES_MIN_H));
        short_by = below;
    }
    if (short_by > 0) resize(width(), height() + short_by);
    setMinimumHeight(std::max(minimumHeight(), minimumSizeHint().height()));
    settle_layout(this);
}

void MainWindow::_reserve_status_lines() {
    // Measured in the status line's own font and frame, as the style sheet makes them.
    status->ensurePolished();
    status->setMinimumHeight(status->height_for_lines(STATUS_LINES));
}

void MainWindow::_fit_status_lines() {
    if (!isVisible()) return;
    // A scrolling body grows inside its scroll area for every line, and the window stays as it is.
    if (body_scroll()) {
        status->set_max_lines(STATUS_MAX_LINES);
        return;
    }
    // What the results group can spare (the Session Notes' height over their minimum), with what the
    // status line now takes beyond its own room.
    const int room = status->height() + std::max(0, -_results_short_by());
    int lines = STATUS_LINES;
    while (lines < STATUS_MAX_LINES && status->height_for_lines(lines + 1) <= room) ++lines;
    status->set_max_lines(lines);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    kit::ShellWindow::resizeEvent(event);
    // Taller than the screen has room for, whatever made it so: held to that room, once the resize
    // has gone through, with the body scrolling.
    if (positioned_once() && isVisible() && height() > _room_on_screen() && !_holding_to_screen) {
        _holding_to_screen = true;
        QMetaObject::invokeMethod(this, &MainWindow::_hold_to_screen, Qt::QueuedConnection);
    }
    _fit_status_lines();
}

int MainWindow::_room_on_screen() const {
    const QScreen* s = screen();
    if (!s) return QWIDGETSIZE_MAX;
    const int frame_h = std::max(0, frameGeometry().height() - height());
    return s->availableGeometry().height() - kit::FIRST_SHOW_TOP_GAP - kit::FIRST_SHOW_BOTTOM_GAP - frame_h;
}

void MainWindow::_hold_to_screen() {
    _holding_to_screen = false;
    const int room = _room_on_screen();
    // Not while the window system has yet to show it, nor on a screen with no room at all.
    if (height() <= room || room <= 0 || !windowHandle() || !windowHandle()->isExposed()) return;
    _grown_for_figures.reset();
    _scroll_body();
    setMinimumHeight(std::min(minimumHeight(), room));
    resize(width(), room);
    // Its bottom, and the status line there, on the screen.
    const QRect avail = screen()->availableGeometry();
    const int bottom_limit = avail.bottom() + 1 - kit::FIRST_SHOW_BOTTOM_GAP;
    if (frameGeometry().bottom() + 1 > bottom_limit || y() < avail.top())
        move(x(), std::max(avail.top() + kit::FIRST_SHOW_TOP_GAP, bottom_limit - frameGeometry().height()));
}

}  // namespace pelcora
