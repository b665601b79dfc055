#include "main_window.h"

#include "exposure.h"
#include "widgets/colours.h"
#include "widgets/fitted_label.h"
#include "widgets/palette.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>

#include <algorithm>

namespace brenholt {

namespace {
QString result_style(const char* size, const char* colour) {
    return QStringLiteral("font-family:'Consolas','Courier New',monospace; font-size:") + QLatin1String(size) +
           QStringLiteral("; font-weight:bold; color:") + QLatin1String(colour) +
           QStringLiteral("; background:transparent;");
}

// The width at which the closed list shows each of its entries whole, in the font and frame its
// style gives it: the widest text and what the style puts beside it (frame, padding, the button).
int whole_entries_width(QComboBox* combo) {
    combo->ensurePolished();
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.rect = QRect(0, 0, 1000, combo->sizeHint().height());
    opt.subControls = QStyle::SC_All;
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
    return widest + opt.rect.width() - field.width();
}
}  // namespace

MainWindow::MainWindow() {
    _build_ui();
    setCursor(kit::red_arrow_cursor());
    calculate();
}

void MainWindow::_build_ui() {
    kit::Chrome chrome = _build_chrome();

    auto* body = new QVBoxLayout(chrome.body);
    body->setContentsMargins(16, 14, 16, 14);
    body->setSpacing(12);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);

    auto* sensor_label = new QLabel(QStringLiteral("Camera Sensor:"));
    sensor_combo = new kit::NoScrollComboBox;
    for (const auto& option : SENSOR_OPTIONS()) sensor_combo->addItem(option.first);
    // 280 px at least, wider where the fonts need it: a cut "Pentax 1.5)" would read as a crop of 1.
    sensor_combo->setMinimumWidth(std::max(280, whole_entries_width(sensor_combo)));
    connect(sensor_combo, &QComboBox::currentIndexChanged, this, &MainWindow::calculate);
    grid->addWidget(sensor_label, 0, 0);
    grid->addWidget(sensor_combo, 0, 1);

    auto* focal_label = new QLabel(QStringLiteral("Lens Focal Length (mm):"));
    focal_edit = new kit::NVLineEdit(QStringLiteral("24"));
    focal_edit->setMaximumWidth(110);
    connect(focal_edit, &QLineEdit::returnPressed, this, &MainWindow::calculate);
    connect(focal_edit, &QLineEdit::textChanged, this, &MainWindow::calculate);
    grid->addWidget(focal_label, 1, 0);
    grid->addWidget(focal_edit, 1, 1, Qt::AlignLeft);
    body->addLayout(grid);

    auto* button_row = new QHBoxLayout;
    button_row->addStretch(1);
    btn_calc = new QPushButton(QStringLiteral("Calculate"));
    btn_calc->setObjectName(QStringLiteral("accent"));
    btn_calc->setCursor(kit::red_arrow_cursor());
    connect(btn_calc, &QPushButton::clicked, this, &MainWindow::calculate);
    button_row->addWidget(btn_calc);
    button_row->addStretch(1);
    body->addLayout(button_row);

    // One line: a result too long for the window is cut with an ellipsis and shows whole in the tooltip.
    result_label = new kit::FittedLabel(QStringLiteral("Max Exposure: \u2014 sec."));
    result_label->setObjectName(QStringLiteral("result"));
    result_label->setAlignment(Qt::AlignHCenter);
    QFont font(QStringLiteral("Consolas"), 16);
    font.setBold(true);
    result_label->setFont(font);
    result_label->setStyleSheet(result_style("16pt", kit::C_RED));
    body->addWidget(result_label);

    setCentralWidget(chrome.rim);
}

void MainWindow::calculate() {
    const std::optional<double> crop = crop_factor(sensor_combo->currentText());
    if (!crop) return;
    const ResultText result = exposure_result(*crop, focal_edit->text().trimmed());
    _set_result(result.text, result.error);
}

void MainWindow::_set_result(const QString& text, bool error) {
    result_label->setText(text);
    result_label->setStyleSheet(error ? result_style("12pt", kit::C_RED_HOT) : result_style("16pt", kit::C_RED));
}

}  // namespace brenholt
