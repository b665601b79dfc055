// Palette table, the two red cursors, the caret-free proxy style and the style sheet text.

#include "support/pixel_check.h"
#include "widgets/colours.h"
#include "widgets/palette.h"
#include "widgets/style_sheet.h"

#include <QApplication>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>
#include <QtTest>

#include <memory>

// Registers the colour role enum so QTest::addColumn and QFETCH can carry it in a column.
Q_DECLARE_METATYPE(QPalette::ColorRole)

class TestPaletteCursors : public QObject {
    Q_OBJECT
private slots:
    void palette_roles_data();
    void palette_roles();
    void palette_leaves_other_roles();
    void shared_cursors_are_one_per_kind();
    void arrow_is_antialiased_red_with_black_outline();
    void ibeam_is_aliased_red_over_black();
    void proxy_style_zero_caret_width_data();
    void proxy_style_zero_caret_width();
    void style_sheet_rules();
    void pixel_check_rule_data();
    void pixel_check_rule();
};

// Each row gives a role, its colour in both the Active and Inactive groups, and its colour when
// Disabled; only the three text roles dim to C_RED_DIM, while every other role keeps one colour in
// all groups.
void TestPaletteCursors::palette_roles_data() {
    QTest::addColumn<QPalette::ColorRole>("role");
    QTest::addColumn<QString>("all_groups");
    QTest::addColumn<QString>("disabled");
    const QString bg = kit::C_BG, red = kit::C_RED, dim = kit::C_RED_DIM, sel = kit::C_SEL;
    QTest::newRow("Window") << QPalette::Window << bg << bg;
    QTest::newRow("Base") << QPalette::Base << bg << bg;
    QTest::newRow("AlternateBase") << QPalette::AlternateBase << bg << bg;
    QTest::newRow("Button") << QPalette::Button << bg << bg;
    QTest::newRow("ToolTipBase") << QPalette::ToolTipBase << bg << bg;
    QTest::newRow("WindowText") << QPalette::WindowText << red << dim;
    QTest::newRow("Text") << QPalette::Text << red << dim;
    QTest::newRow("ButtonText") << QPalette::ButtonText << red << dim;
    QTest::newRow("BrightText") << QPalette::BrightText << red << red;
    QTest::newRow("ToolTipText") << QPalette::ToolTipText << red << red;
    QTest::newRow("PlaceholderText") << QPalette::PlaceholderText << red << red;
    QTest::newRow("Highlight") << QPalette::Highlight << sel << sel;
    QTest::newRow("HighlightedText") << QPalette::HighlightedText << red << red;
    QTest::newRow("Link") << QPalette::Link << red << red;
    QTest::newRow("LinkVisited") << QPalette::LinkVisited << red << red;
}

void TestPaletteCursors::palette_roles() {
    QFETCH(QPalette::ColorRole, role);
    QFETCH(QString, all_groups);
    QFETCH(QString, disabled);
    const QPalette pal = kit::night_palette();
    QCOMPARE(pal.color(QPalette::Active, role), QColor(all_groups));
    QCOMPARE(pal.color(QPalette::Inactive, role), QColor(all_groups));
    QCOMPARE(pal.color(QPalette::Disabled, role), QColor(disabled));
    // The brush must be solid and not a gradient or pattern; this is checked in the Active group
    // only.
    QCOMPARE(pal.brush(QPalette::Active, role).style(), Qt::SolidPattern);
}

void TestPaletteCursors::palette_leaves_other_roles() {
    const QPalette pal = kit::night_palette();
    const QPalette plain;
    // The bevel shades, which the night palette does not set, must equal a default-constructed
    // palette's in every group.
    for (auto role : {QPalette::Light, QPalette::Midlight, QPalette::Dark, QPalette::Mid, QPalette::Shadow})
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(pal.color(group, role), plain.color(group, role));
}

void TestPaletteCursors::shared_cursors_are_one_per_kind() {
    // Two calls must give the same object and the same pixmap, so the shared cursor is built once
    // and reused.
    const QCursor& a1 = kit::red_arrow_cursor();
    const QCursor& a2 = kit::red_arrow_cursor();
    QCOMPARE(&a1, &a2);
    QCOMPARE(a1.pixmap().cacheKey(), a2.pixmap().cacheKey());
    const QCursor& i1 = kit::red_ibeam_cursor();
    QCOMPARE(&i1, &kit::red_ibeam_cursor());
    QVERIFY(&a1 != &i1);
    // The makers paint a new cursor on every call.
    QVERIFY(kit::make_red_arrow_cursor().pixmap().cacheKey() != kit::make_red_arrow_cursor().pixmap().cacheKey());
    QVERIFY(kit::make_red_ibeam_cursor().pixmap().cacheKey() != i1.pixmap().cacheKey());

    // The arrow's hot spot sits near its top-left tip, and the I-beam's at (9, 14), the centre of
    // its 18 by 28 pixmap.
    QCOMPARE(a1.pixmap().size(), QSize(22, 28));
    QCOMPARE(a1.hotSpot(), QPoint(1, 1));
    QCOMPARE(i1.pixmap().size(), QSize(18, 28));
    QCOMPARE(i1.hotSpot(), QPoint(9, 14));

    // A widget given the shared cursor carries that same cursor.
    QWidget w;
    w.setCursor(kit::red_arrow_cursor());
    // A widget given the shared cursor keeps the same pixmap, not a repainted copy.
    QCOMPARE(w.cursor().pixmap().cacheKey(), a1.pixmap().cacheKey());
}

void TestPaletteCursors::arrow_is_antialiased_red_with_black_outline() {
    const QImage img = kit::red_arrow_cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(QColor(img.pixel(3, 10)), QColor(kit::C_RED));  // inside the arrow
    QCOMPARE(qAlpha(img.pixel(20, 2)), 0);                   // outside: transparent
    // Needs at least one partly transparent pixel for smoothed edges and one opaque pixel with red
    // below 40 for the outline; every pixel's colour, whatever its alpha, must also pass
    // is_night_colour.
    bool partial = false, black = false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = img.pixel(x, y);
            partial |= qAlpha(px) > 0 && qAlpha(px) < 255;
            black |= qAlpha(px) == 255 && qRed(px) < 40;
            QVERIFY2(testsupport::is_night_colour(qRed(px), qGreen(px), qBlue(px)), "arrow colour");
        }
    QVERIFY2(partial, "antialiased edges");
    QVERIFY2(black, "black outline");
}

void TestPaletteCursors::ibeam_is_aliased_red_over_black() {
    const QImage img = kit::red_ibeam_cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const int a = qAlpha(img.pixel(x, y));
            // Each pixel must be fully transparent or fully opaque, so the I-beam has hard edges.
            QVERIFY2(a == 0 || a == 255, "no antialiasing");
        }
    QCOMPARE(QColor(img.pixel(9, 14)), QColor(kit::C_RED));  // the stem, red on top
    // The wider black stroke shows beside the red stem and around the bars.
    const bool black_beside = QColor(img.pixel(8, 14)) == QColor(Qt::black) ||
                              QColor(img.pixel(10, 14)) == QColor(Qt::black);
    QVERIFY(black_beside);
    // Left of the bars on the hot-spot row, and the bottom row under the stem, stay transparent.
    QCOMPARE(qAlpha(img.pixel(2, 14)), 0);
    QCOMPARE(qAlpha(img.pixel(9, 27)), 0);
}

// Metrics other than caret width, each compared with a plain Fusion style to show the proxy passes
// them through unchanged.
void TestPaletteCursors::proxy_style_zero_caret_width_data() {
    QTest::addColumn<int>("metric");
    QTest::newRow("button margin") << int(QStyle::PM_ButtonMargin);
    QTest::newRow("frame width") << int(QStyle::PM_DefaultFrameWidth);
    QTest::newRow("scroll bar extent") << int(QStyle::PM_ScrollBarExtent);
    QTest::newRow("indicator width") << int(QStyle::PM_IndicatorWidth);
}

void TestPaletteCursors::proxy_style_zero_caret_width() {
    QFETCH(int, metric);
    kit::NVProxyStyle style(QStringLiteral("Fusion"));
    QWidget widget;
    QStyleOption option;
    QCOMPARE(style.pixelMetric(QStyle::PM_TextCursorWidth), 0);
    // The caret width must be 0 both with and without an option and widget, since style code may
    // ask in either form.
    QCOMPARE(style.pixelMetric(QStyle::PM_TextCursorWidth, &option, &widget), 0);
    // QStyleFactory::create hands back a new style, and the unique_ptr deletes it at the end of
    // the test.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    const auto m = QStyle::PixelMetric(metric);
    QCOMPARE(style.pixelMetric(m), fusion->pixelMetric(m));
    QCOMPARE(style.pixelMetric(m, &option, &widget), fusion->pixelMetric(m, &option, &widget));
}

void TestPaletteCursors::style_sheet_rules() {
    const QString sheet = kit::kit_stylesheet();
    const QStringList lines = sheet.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The sheet holds one rule per line, 34 in all, in the order of the selector list below, each
    // line starting with its selector and " {".
    QCOMPARE(lines.size(), 34);
    const QStringList selectors = {
        "QWidget", "QLabel", "QLabel:disabled", "QToolTip", "QFrame#rim", "QFrame#inner, QFrame#titlebar",
        "QLineEdit", "QLineEdit:focus", "QLineEdit:disabled", "QComboBox", "QComboBox:focus",
        "QComboBox::drop-down", "QComboBox::down-arrow", "QComboBox QAbstractItemView", "QMenu",
        "QMenu::item", "QMenu::item:selected", "QMenu::item:disabled", "QMenu::separator", "QPushButton",
        "QPushButton:hover", "QPushButton:pressed", "QPushButton#accent", "QPushButton#accent:hover",
        "QPushButton#accent:pressed", "QPushButton#titlebtn", "QPushButton#titlebtn:hover",
        "QLabel#titletext", "QLabel#verbadge", "QPushButton:focus:!pressed", "QPushButton#accent", "QPushButton#accent:focus:!pressed",
        "QPushButton#titlebtn:focus:!pressed", "QLabel#result"};
    for (int i = 0; i < 34; ++i) QVERIFY2(lines[i].startsWith(selectors[i] + " {"), qPrintable(lines[i]));
    QCOMPARE(lines[4], QStringLiteral("QFrame#rim { background: #ff2b2b; }"));
    // Zero width and height with borders only: the red top border between the black side borders
    // draws a small triangle pointing down.
    QCOMPARE(lines[12], QStringLiteral("QComboBox::down-arrow { width: 0; height: 0; margin-right: 4px; "
                                       "border-left: 4px solid #000000; border-right: 4px solid "
                                       "#000000; border-top: 6px solid #ff2b2b; }"));
    QVERIFY(!sheet.contains(QStringLiteral("scroll"), Qt::CaseInsensitive));
    // Every chrome rule appears in the sheet with the same declarations.
    const kit::ChromeRules k = kit::chrome_rules();
    const QList<kit::SheetRule> chrome = {k.label, k.label_disabled, k.tooltip, k.rim, k.inner, k.title_button,
                                          k.title_button_hover, k.title_text, k.version_badge};
    // chopped(1) drops the last character of each rule's text before it is matched against a whole
    // line of the split sheet.
    for (const kit::SheetRule& rule : chrome)
        QVERIFY2(lines.contains(kit::sheet_line(rule).chopped(1)), qPrintable(rule.selector));

    // Qt parses the whole sheet without complaint.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("parse|stylesheet"),
                                            QRegularExpression::CaseInsensitiveOption));
    QWidget w;
    w.setStyleSheet(sheet);
    w.ensurePolished();
}

void TestPaletteCursors::pixel_check_rule_data() {
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("night");
    // The kit's own colours and two dark reds must pass; the greys, blues, greens and light tints
    // below must fail.
    for (const char* c : {kit::C_BG, kit::C_RED, kit::C_RED_HOT, kit::C_RED_DIM, kit::C_SEL, kit::C_RED_DARK,
                          "#1a0000", "#330000"})
        QTest::newRow(c) << QColor(c) << true;
    QTest::newRow("white") << QColor(Qt::white) << false;
    QTest::newRow("grey") << QColor(128, 128, 128) << false;
    QTest::newRow("dark grey") << QColor(40, 40, 40) << false;
    QTest::newRow("blue") << QColor(40, 60, 200) << false;
    QTest::newRow("green") << QColor(0, 90, 0) << false;
    QTest::newRow("orange") << QColor(255, 160, 0) << false;
    QTest::newRow("pink") << QColor(255, 170, 170) << false;
}

void TestPaletteCursors::pixel_check_rule() {
    QFETCH(QColor, colour);
    QFETCH(bool, night);
    // One probe pixel on a black 6 by 4 image of 24 pixels, so a failing colour is reported as 1
    // of 24, with its position (4, 2) and its colour name.
    QImage img(6, 4, QImage::Format_ARGB32);
    img.fill(Qt::black);
    img.setPixelColor(4, 2, colour);
    const QString err = testsupport::night_vision_error(img, QStringLiteral("probe"));
    QCOMPARE(err.isEmpty(), night);
    if (!night) {
        QVERIFY2(err.contains(QStringLiteral("(4, 2)")), qPrintable(err));
        QVERIFY2(err.contains(colour.name()), qPrintable(err));
        QVERIFY2(err.startsWith(QStringLiteral("probe: 1 of 24")), qPrintable(err));
    }
}

QTEST_MAIN(TestPaletteCursors)
#include "test_palette_cursors.moc"
