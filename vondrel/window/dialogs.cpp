#include "dialogs.h"

#include "conditions/placement.h"
#include "style_sheet.h"
#include "title_bar.h"

#include "conditions/endpoints.h"
#include "widgets/body_scroll_area.h"
#include "widgets/line_edit.h"
#include "widgets/palette.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace vondrel {

NoScrollSpinBox::NoScrollSpinBox(QWidget* parent) : QSpinBox(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setLineEdit(new kit::NVLineEdit(this));
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void NoScrollSpinBox::wheelEvent(QWheelEvent* event) {
    if (hasFocus()) {
        QSpinBox::wheelEvent(event);
    } else {
        event->ignore();
    }
}

namespace {

constexpr int DIALOG_SPACING = 10;
constexpr int BAR_GAP = 4;

QFrame* dialog_frame(QDialog* dialog) {
    dialog->setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    dialog->setAttribute(Qt::WA_TranslucentBackground, true);
    auto* frame = new QFrame(dialog);
    frame->setObjectName(QStringLiteral("dialogFrame"));
    dialog->setCursor(kit::red_arrow_cursor());
    return frame;
}

QVBoxLayout* frame_layout(QDialog* dialog, QFrame* frame) {
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(14, 12, 14, 12);
    inner->setSpacing(DIALOG_SPACING);
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    return inner;
}

// The settings' fields, scrolling between the title bar and the buttons where the screen is too
// short for them. The keys stay the fields' and the dialog's: the view follows the focus, and an
// arrow key that a field leaves alone moves nothing, as it did before the fields could scroll.
class FieldsScrollArea : public kit::BodyScrollArea {
public:
    FieldsScrollArea(QWidget* fields, QWidget* parent) : kit::BodyScrollArea(fields, parent) {
        setObjectName(QStringLiteral("settingsFields"));
        setFocusPolicy(Qt::NoFocus);
        set_room(QWIDGETSIZE_MAX);
        // A scroll bar, where one shows, keeps a little way off the fields' borders.
        connect(verticalScrollBar(), &QScrollBar::rangeChanged, this,
                [this](int, int most) { setViewportMargins(0, 0, most > 0 ? BAR_GAP : 0, 0); });
    }

protected:
    void keyPressEvent(QKeyEvent* event) override { event->ignore(); }
};

// The available area of the screen `dialog` stands on: where its centre is, else its parent
// window's screen (where Qt opens it), else its own.
QRect available_area(const QDialog* dialog, bool opening) {
    const QScreen* s = opening ? nullptr : QGuiApplication::screenAt(dialog->frameGeometry().center());
    if (!s && dialog->parentWidget()) s = dialog->parentWidget()->window()->screen();
    if (!s) s = dialog->screen();
    return s ? s->availableGeometry() : QRect();
}

}  // namespace

SettingsDialog::SettingsDialog(QWidget* parent, const Settings& cfg_) : QDialog(parent), cfg(cfg_) {
    QFrame* frame = dialog_frame(this);
    auto* bar = new TitleBar(this, QStringLiteral("WIDGET SETTINGS"), TitleBar::Close);
    connect(bar, &TitleBar::sig_close, this, &QDialog::reject);

    lat = new kit::NVLineEdit(setting_text(cfg, Key::Latitude));
    lon = new kit::NVLineEdit(setting_text(cfg, Key::Longitude));
    auto_loc = new QCheckBox(QStringLiteral("Auto-detect coordinates"));
    auto_loc->setChecked(setting_flag(cfg, Key::AutoLocation));
    ip_fallback = new QCheckBox(QStringLiteral("Allow IP fallback (approx)"));
    ip_fallback->setChecked(setting_flag(cfg, Key::AllowIpFallback));
    refresh = new NoScrollSpinBox();
    refresh->setRange(1, 60);
    // A hand-edited value that is no integer shows the default instead of keeping the dialog shut.
    const std::int64_t minutes = setting_int(cfg, Key::RefreshMinutes);
    refresh->setValue(int(std::clamp<std::int64_t>(minutes, 1, 60)));
    refresh->setButtonSymbols(QAbstractSpinBox::NoButtons);
    always_on_top = new QCheckBox(QStringLiteral("Always on top"));
    always_on_top->setChecked(setting_flag(cfg, Key::AlwaysOnTop));
    autostart = new QCheckBox(QStringLiteral("Start at login"));
    autostart->setChecked(setting_flag(cfg, Key::Autostart));

    auto* fields = new QWidget();
    auto* form = new QFormLayout(fields);
    // Spaced as the dialog's own layout spaces its rows.
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(DIALOG_SPACING);
    form->addRow(QStringLiteral("Latitude:"), lat);
    form->addRow(QStringLiteral("Longitude:"), lon);
    // What is wrong with a coordinate shows under the two fields, hidden while all is well.
    _error = new QLabel();
    _error->setObjectName(QStringLiteral("settingsError"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    form->addRow(_error);
    _form = form;
    _show_error(QString());
    form->addRow(QString(), auto_loc);
    form->addRow(QString(), ip_fallback);
    form->addRow(QStringLiteral("Refresh (minutes):"), refresh);

    units_metric = new QCheckBox(QStringLiteral("Metric"));
    units_imperial = new QCheckBox(QStringLiteral("Imperial"));
    _units_group = new QButtonGroup(this);
    _units_group->setExclusive(true);
    _units_group->addButton(units_metric);
    _units_group->addButton(units_imperial);
    if (dialog_units_imperial(setting(cfg, Key::Units))) units_imperial->setChecked(true);
    else units_metric->setChecked(true);
    auto* units_box = new QWidget();
    auto* units_layout = new QVBoxLayout(units_box);
    units_layout->setSpacing(8);
    units_layout->setContentsMargins(0, 0, 0, 0);
    units_layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    units_layout->addWidget(units_metric);
    units_layout->addWidget(units_imperial);
    form->addRow(QStringLiteral("Units:"), units_box);

    auto* options = new QLabel(QStringLiteral("Options:"));
    options->setStyleSheet(QStringLiteral("color: ") + QString::fromLatin1(RED) + QStringLiteral("; font-weight: 700;"));
    form->addRow(options, new QLabel(QString()));
    form->addRow(QString(), always_on_top);
    form->addRow(QString(), autostart);

    // Typed coordinates are the user's: a lookup must not write over them, so typing in either
    // field unticks the automatic one at once (ticking it again brings the lookup back).
    for (kit::NVLineEdit* field : {lat, lon}) {
        connect(field, &QLineEdit::textEdited, this, [this] {
            auto_loc->setChecked(false);
            _show_error(QString());
        });
    }
    auto* save = new QPushButton(QStringLiteral("Save"));
    // Return in any field saves.
    save->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(cancel);

    QVBoxLayout* layout = frame_layout(this, frame);
    layout->addWidget(bar);
    _fields = new FieldsScrollArea(fields, frame);
    layout->addWidget(_fields);
    layout->addLayout(buttons);
    // The names the controls are found by.
    const std::pair<QWidget*, const char*> named[] = {
        {lat, "lat"},
        {lon, "lon"},
        {auto_loc, "auto_loc"},
        {ip_fallback, "ip_fallback"},
        {refresh, "refresh"},
        {always_on_top, "always_on_top"},
        {autostart, "autostart"},
        {units_metric, "units_metric"},
        {units_imperial, "units_imperial"},
    };
    for (auto [widget, name] : named) widget->setObjectName(QString::fromLatin1(name));
    resize(420, 330);
    // The keyboard starts in the first field.
    lat->setFocus(Qt::OtherFocusReason);
    lat->selectAll();
}

void SettingsDialog::showEvent(QShowEvent* event) {
    const QRect area = available_area(this, true);
    if (!event->spontaneous() && !area.isEmpty()) {
        // Shown, it is laid out at the height its fields need: as much of that as the screen has
        // room for.
        const int around_fields = height() - _fields->height();
        _fields->set_room(area.height() - around_fields);
        _fields->lay_out_window();
        if (height() > area.height()) resize(width(), std::max(area.height(), minimumHeight()));
    }
    // Qt then places it over its parent window, and keeps one that fits on the screen.
    QDialog::showEvent(event);
}

void SettingsDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const QRect area = available_area(this, false);
    if (!isVisible() || area.isEmpty()) return;
    const QPoint p = clamp_into(pos(), frameGeometry().size(), area, 0);
    if (p != pos()) move(p);
}

bool SettingsDialog::focusNextPrevChild(bool next) {
    if (!QDialog::focusNextPrevChild(next)) return false;
    _fields->show_focus();
    return true;
}

std::optional<QString> SettingsDialog::_typed(const kit::NVLineEdit* field) const {
    return typed_coordinate(field->text(), field == lat ? LATITUDE_LIMIT : LONGITUDE_LIMIT);
}

void SettingsDialog::_show_error(const QString& text) {
    _error->setText(text);
    _form->setRowVisible(_error, !text.isEmpty());
}

void SettingsDialog::accept() {
    struct Field {
        kit::NVLineEdit* field;
        const char* wrong;
        const char* needed;
    };
    const Field fields[] = {
        {lat, "Latitude must be a number from -90 to 90", "Type a Latitude, or tick Auto-detect coordinates"},
        {lon, "Longitude must be a number from -180 to 180", "Type a Longitude, or tick Auto-detect coordinates"},
    };
    for (const Field& f : fields) {
        const std::optional<QString> typed = _typed(f.field);
        // With Auto-detect off, an empty field would start a lookup that writes over the other.
        const char* message = !typed ? f.wrong : (typed->isEmpty() && !auto_loc->isChecked()) ? f.needed : nullptr;
        if (!message) continue;
        _show_error(QString::fromLatin1(message));
        f.field->setFocus(Qt::OtherFocusReason);
        f.field->selectAll();
        // The message and the field it speaks of, in view.
        _fields->bring_into_view(_error);
        _fields->bring_into_view(f.field);
        return;
    }
    _show_error(QString());
    QDialog::accept();
}

Settings SettingsDialog::get_values() const {
    Settings v = Settings::object();
    v[setting_name(Key::Latitude)] = _typed(lat).value_or(lat->text().trimmed()).toStdString();
    v[setting_name(Key::Longitude)] = _typed(lon).value_or(lon->text().trimmed()).toStdString();
    v[setting_name(Key::AutoLocation)] = auto_loc->isChecked();
    v[setting_name(Key::AllowIpFallback)] = ip_fallback->isChecked();
    v[setting_name(Key::RefreshMinutes)] = refresh->value();
    v[setting_name(Key::Units)] = units_imperial->isChecked() ? "imperial" : "metric";
    v[setting_name(Key::AlwaysOnTop)] = always_on_top->isChecked();
    v[setting_name(Key::Autostart)] = autostart->isChecked();
    return v;
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    QFrame* frame = dialog_frame(this);
    auto* bar = new TitleBar(this, QStringLiteral("ABOUT"), TitleBar::Close);
    connect(bar, &TitleBar::sig_close, this, &QDialog::close);
    const QString url = endpoints().maker.toHtmlEscaped();
    auto* label = new QLabel(frame);
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("pelnor Vondrel<br><a href=\"%1\" style=\"color:%2; text-decoration: underline;\">%1</a>")
                       .arg(url, QString::fromLatin1(RED)));
    label->setWordWrap(true);
    label->setOpenExternalLinks(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setCursor(kit::red_arrow_cursor());
    connect(label, &QLabel::linkHovered, label, [label](const QString&) { label->setCursor(kit::red_arrow_cursor()); });
    QVBoxLayout* layout = frame_layout(this, frame);
    layout->addWidget(bar);
    layout->addWidget(label);
    resize(360, 145);
}

}  // namespace vondrel
