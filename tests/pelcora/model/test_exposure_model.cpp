/*
 * Tests the pelcora exposure model through its text form. Each case starts from the fixture's
 * initial form, replaces or removes texts with form_with, and runs compute_results to get display
 * texts and notes; some cases also run parse_inputs and then model_exposure to reach the raw
 * figures. Each data-driven slot has a _data method that adds columns and rows, and its body
 * fetches those columns by name. Failures are told apart by exception type: InputRangeError
 * carries the input's key and its requirement text, while any other ModelError carries only a
 * message. The remaining slots check clamps, range ends, every corner of the ranges, huge integers
 * and repeated keys.
 */
#include "exposure_model.h"
#include "support/pelcora/initial_form.h"

#include "text/number_text.h"

#include <QtTest>

using pelcora::TextPairs;

// Registers TextPairs with the meta-type system so that QTest::addColumn<TextPairs> and QFETCH can
// carry it as a column type.
Q_DECLARE_METATYPE(TextPairs)

namespace {

// The initial form with some texts replaced; a null text removes the key.
TextPairs form_with(const TextPairs& changes) {
    // Each change key is found by linear search, and only its first match is edited or removed.
    TextPairs form = testfixture::initial_form();
    for (const auto& [key, text] : changes) {
        auto it = std::find_if(form.begin(), form.end(), [&](const auto& p) { return p.first == key; });
        // An unknown key only records a failure, because qFail does not leave the test function;
        // callers must check QTest::currentTestFailed afterwards.
        if (it == form.end()) {
            QTest::qFail(qPrintable(QStringLiteral("no such key: ") + key), __FILE__, __LINE__);
            continue;
        }
        // QString() is null and removes the key, but "" is an empty, non-null text that stays in
        // the form. For example, {"Seeing", QString()} drops Seeing, while {focal, ""} keeps an
        // empty focal length.
        if (text.isNull())
            form.erase(it);
        else
            it->second = text;
    }
    return form;
}

// A name absent from the results yields "<missing>", so it cannot match an expected empty text
// such as the blank FWHM texts.
QString text_of(const pelcora::ExposureResults& r, const QString& name) {
    return pelcora::lookup(r.values, name).value_or(QStringLiteral("<missing>"));
}

const QString OIII_NOTE = QStringLiteral(
    "OIII signal is typically weaker than H\u03b1 -- plan MORE total integration (more subs), not necessarily "
    "longer subs.");
const QString SII_NOTE = QStringLiteral(
    "SII signal is typically weaker than H\u03b1 -- plan MORE total integration (more subs), not necessarily "
    "longer subs.");
const QString MONO_NOTE = QStringLiteral("Broadband sky passband assumed: ~300nm luminance (mono sensor).");
const QString COLOUR_NOTE =
    QStringLiteral("Broadband sky passband assumed: ~100nm per Bayer channel (colour sensor).");

// For example, airglow_note("0.70") gives "Red-band airglow boost applied: -0.70 mag (dark-site
// effect, scales with SQM)."
QString airglow_note(const char* boost) {
    return QStringLiteral("Red-band airglow boost applied: -") + QLatin1String(boost) +
           QStringLiteral(" mag (dark-site effect, scales with SQM).");
}

const QString HA = QStringLiteral("H\u03b1");
const QString SKY_USED = QStringLiteral("Sky Brightness Used (mag/arcsec\u00b2)");

}  // namespace

// QtTest runs the private slots in declaration order and feeds each X_data method's rows to the
// slot X.
class TestExposureModel : public QObject {
    Q_OBJECT
private slots:
    void initial_form();
    void runs_data();
    void runs();
    void failures_data();
    void failures();
    void clamps_still_hold();
    void real_setups_and_range_ends();
    void corners_of_the_ranges_plan();
    void huge_integers_stay_exact();
    void last_key_wins();
};

// The reference run: every display text, the one note, the figures behind them and the cost of the
// limiting-magnitude search.
void TestExposureModel::initial_form() {
    // Two paths run on the same form: display texts and notes come from compute_results, and the
    // unformatted figures come from model_exposure.
    const auto r = pelcora::compute_results(testfixture::initial_form());
    const auto t = pelcora::model_exposure(pelcora::parse_inputs(testfixture::initial_form()));

    const TextPairs expected = {
        {"Aperture (mm)", "71.43"},
        {"Effective Focal Length (mm)", "350.0"},
        {"Effective Focal Ratio", "f/4.90"},
        {"Field of View Width (deg)", "2.897"},
        {"Field of View Height (deg)", "2.193"},
        {"Pixel Scale (arcsec/px)", "2.24"},
        {"FWHM (arcsec)", "2.00"},
        {"FWHM (px)", "0.9"},
        {"Sky-Limited Sub (sec)", "596"},
        {"Recommended Sub Exposure (sec)", "596"},
        {"Recommended Sub Exposure (mm:ss)", "9:56"},
        {SKY_USED, "21.50"},
        {"Limiting Mag (Visual)", "10.7"},
        {"Limiting Mag (Dynamic Exposure)", "17.7"},
    };
    // TextPairs equality compares names and texts in order, so this also fixes the order in which
    // results are listed.
    QCOMPARE(r.values, expected);
    QCOMPARE(r.notes, QStringList{OIII_NOTE});

    using kit::text::fixed;
    // The figures are compared as fixed-decimal texts. This checks them exactly to the digits
    // given, not with QCOMPARE's fuzzy double comparison.
    QCOMPARE(fixed(t.sky_e_s_pix, 6), "0.019336");
    QCOMPARE(fixed(t.bg_rate, 6), "0.021736");
    QCOMPARE(fixed(t.sky_limited_exp, 3), "596.234");
    QCOMPARE(fixed(t.npix_eff, 4), "1.8072");
    // lim_exp is optional (runs_data shows "N/A" when it is empty), so its presence is verified
    // before it is dereferenced.
    QVERIFY(t.lim_exp.has_value());
    QCOMPARE(fixed(*t.lim_exp, 4), "17.7252");

    // Two bounds and seventy halvings, no more.
    QCOMPARE(t.snr_evaluations, 72);
}

// Each row supplies changes to the initial form, the display texts to check by name, and the full
// notes list in order.
void TestExposureModel::runs_data() {
    QTest::addColumn<TextPairs>("changes");
    QTest::addColumn<TextPairs>("expected");  // display texts checked, by name
    QTest::addColumn<QStringList>("notes");   // the whole notes list

    // 21.20 is the Bortle 1 sky of 21.90 seen in last_key_wins, less the 0.70 red-band boost named
    // in the note.
    QTest::newRow("H-alpha at Bortle 1")
        << TextPairs{{"Filter Type", HA}, {"Bortle", "1"}}
        << TextPairs{{SKY_USED, "21.20"},
                     {"Sky-Limited Sub (sec)", "593"},
                     {"Recommended Sub Exposure (mm:ss)", "9:53"},
                     {"Limiting Mag (Visual)", "11.3"},
                     {"Limiting Mag (Dynamic Exposure)", "18.1"}}
        << QStringList{airglow_note("0.70")};

    QTest::newRow("broadband colour, Bortle 6, Barlow 2")
        << TextPairs{{"Filter Type", "None"}, {"Camera Type", "Color (Bayer)"}, {"Bortle", "6"},
                     {"Barlow Multiplier", "2"}}
        << TextPairs{{"Effective Focal Length (mm)", "700.0"},
                     {"Effective Focal Ratio", "f/9.80"},
                     {"Pixel Scale (arcsec/px)", "1.12"},
                     {"Sky-Limited Sub (sec)", "18.7"},
                     {"Recommended Sub Exposure (sec)", "19"},
                     {"Recommended Sub Exposure (mm:ss)", "0:19"},
                     {SKY_USED, "18.90"},
                     {"Limiting Mag (Visual)", "9.8"},
                     {"Limiting Mag (Dynamic Exposure)", "16.9"}}
        << QStringList{QStringLiteral("Barlow/reducer 2x: effective f/9.8 drives the sky rate; aperture stays at "
                                      "the native 71.4mm."),
                       COLOUR_NOTE};

    // With seeing unknown, both FWHM texts are empty. A 0.2 s sky-limited time is raised to 15 s,
    // and the note says why.
    QTest::newRow("broadband mono, Bortle 9, unknown seeing, reducer 0.8")
        << TextPairs{{"Filter Type", "None"}, {"Bortle", "9"}, {"Seeing", "Unknown"}, {"Barlow Multiplier", "0.8"}}
        << TextPairs{{"FWHM (arcsec)", ""},
                     {"FWHM (px)", ""},
                     {"Sky-Limited Sub (sec)", "0.2"},
                     {"Recommended Sub Exposure (sec)", "15"},
                     {"Recommended Sub Exposure (mm:ss)", "0:15"},
                     {"Limiting Mag (Dynamic Exposure)", "16.6"}}
        << QStringList{QStringLiteral("Sky-limited time is only 0.2s (bright sky / low read noise); recommendation "
                                      "floored at 15s for practicality. Any sub >= 0.2s is already sky-limited."),
                       QStringLiteral("Barlow/reducer 0.8x: effective f/3.9 drives the sky rate; aperture stays at "
                                      "the native 71.4mm."),
                       MONO_NOTE};

    // The cap is 1200 s in this row but 750 s and 600 s in other rows, so each row pins the cap
    // the model reports for its own setup.
    QTest::newRow("OIII 3 nm at Bortle 1 hits the cap")
        << TextPairs{{"Filter Bandwidth", "3"}, {"Bortle", "1"}}
        << TextPairs{{"Sky-Limited Sub (sec)", "1593"},
                     {"Recommended Sub Exposure (sec)", "1200"},
                     {"Recommended Sub Exposure (mm:ss)", "20:00"}}
        << QStringList{QStringLiteral("Sky-limited sub (1593s) exceeds the practical cap; recommendation held at "
                                      "1200s."),
                       OIII_NOTE};

    // The override 19.05 shows as 19.04 in the sky used, while the notes hold only the SII note.
    QTest::newRow("SII with a small red boost")
        << TextPairs{{"Filter Type", "SII"}, {"Sky Brightness Override", "19.05"}}
        << TextPairs{{SKY_USED, "19.04"}} << QStringList{SII_NOTE};

    // The spaces around 19.5 are trimmed, and 19.5 less the 0.14 boost gives the 19.36 shown.
    QTest::newRow("override with blanks around")
        << TextPairs{{"Filter Type", HA}, {"Sky Brightness Override", " 19.5 "}}
        << TextPairs{{SKY_USED, "19.36"}} << QStringList{airglow_note("0.14")};

    // Ideographic and em spaces count as blanks. The Bortle 9 class still lowers the visual limit
    // to 8.9, while the sky used and the sub length match the reference run.
    QTest::newRow("override overrules the Bortle sky but not the visual limit")
        << TextPairs{{"Sky Brightness Override", "\u300021.5\u2003"}, {"Bortle", "9"}}
        << TextPairs{{SKY_USED, "21.50"}, {"Sky-Limited Sub (sec)", "596"}, {"Limiting Mag (Visual)", "8.9"}}
        << QStringList{OIII_NOTE};

    // The two ends of the range an override may have.
    QTest::newRow("override 10")
        << TextPairs{{"Sky Brightness Override", "10"}} << TextPairs{{SKY_USED, "10.00"}}
        << QStringList{QStringLiteral("Sky-limited time is only 0.0s (bright sky / low read noise); recommendation "
                                      "floored at 15s for practicality. Any sub >= 0.0s is already sky-limited."),
                       OIII_NOTE};
    QTest::newRow("override 25.0")
        << TextPairs{{"Sky Brightness Override", "25.0"}} << TextPairs{{SKY_USED, "25.00"}}
        << QStringList{QStringLiteral("Sky-limited sub (4089s) exceeds the practical cap; recommendation held at "
                                      "750s."),
                       OIII_NOTE};

    // A no-break space and a tab alone count as blank, so the Bortle 2 sky of 21.70 is used.
    QTest::newRow("blank override leaves the Bortle sky")
        << TextPairs{{"Sky Brightness Override", "\u00a0 \t"}, {"Bortle", "2"}}
        << TextPairs{{SKY_USED, "21.70"}} << QStringList{OIII_NOTE};

    // With no filter, an unreadable bandwidth is never parsed, so no error is raised.
    QTest::newRow("bandwidth not read without a filter")
        << TextPairs{{"Filter Type", "None"}, {"Filter Bandwidth", "abc"}}
        << TextPairs{{"Sky-Limited Sub (sec)", "17.1"}, {"Recommended Sub Exposure (sec)", "17"}}
        << QStringList{MONO_NOTE};

    // The effective focal length stays at 350.0 and no Barlow note appears, so a multiplier this
    // close to one is treated as one.
    QTest::newRow("Barlow within 1e-9 of one")
        << TextPairs{{"Barlow Multiplier", "1.0000000001"}} << TextPairs{{"Effective Focal Length (mm)", "350.0"}}
        << QStringList{OIII_NOTE};

    // No light through the optics: no star reaches the threshold, and the dark current alone sets the sub.
    QTest::newRow("unreachable SNR threshold")
        << TextPairs{{"Throughput", "0"}} << TextPairs{{"Limiting Mag (Dynamic Exposure)", "N/A"}}
        << QStringList{QStringLiteral("Sky-limited sub (5400s) exceeds the practical cap; recommendation held at 750s."),
                       OIII_NOTE};

    // No sky (throughput 0): background = dark current, (2.5 x 3)^2 / 2.5 = 22.5 s exactly.
    QTest::newRow("half second rounds to even")
        << TextPairs{{"Throughput", "0"}, {"Dark Current", "2.5"}, {"Sky/Read Factor", "2.5"}, {"Read Noise", "3"}}
        << TextPairs{{"Sky-Limited Sub (sec)", "22.5"},
                     {"Recommended Sub Exposure (sec)", "22"},
                     {"Recommended Sub Exposure (mm:ss)", "0:22"},
                     {"Limiting Mag (Dynamic Exposure)", "N/A"}}
        << QStringList{OIII_NOTE};

    QTest::newRow("number syntax: signs, underscores, exponents, unicode digits")
        << TextPairs{{"Focal Length (mm)", "+3_50"}, {"Sensor Width (mm)", "1.77e1"}, {"Bortle", " \u0663 "},
                     {"Binning", "0_1"}, {"F-Stop", "\uff14.9"}}
        << TextPairs{{"Aperture (mm)", "71.43"}, {"Field of View Width (deg)", "2.897"}, {SKY_USED, "21.50"}}
        << QStringList{OIII_NOTE};

    // Unrecognised texts fall back without error. The OIII note is absent and the cap note reports
    // 600 s.
    QTest::newRow("unknown filter and camera texts take the defaults")
        << TextPairs{{"Filter Type", "L-eXtreme"}, {"Camera Type", "colour cam"}}
        << TextPairs{{SKY_USED, "21.50"}, {"Recommended Sub Exposure (sec)", "600"}}
        << QStringList{QStringLiteral("Sky-limited sub (648s) exceeds the practical cap; recommendation held at "
                                      "600s.")};

    // Null texts remove these optional keys entirely, which differs from giving them empty text.
    QTest::newRow("absent optional keys")
        << TextPairs{{"Camera Type", QString()}, {"Sky Brightness Override", QString()}, {"Seeing", QString()}}
        << TextPairs{{"FWHM (arcsec)", ""}, {SKY_USED, "21.50"}} << QStringList{OIII_NOTE};

    // The sky falls back to 20.10, the same as for the huge class in huge_integers_stay_exact.
    QTest::newRow("Bortle class outside the table")
        << TextPairs{{"Bortle", "-2"}}
        << TextPairs{{SKY_USED, "20.10"}, {"Limiting Mag (Visual)", "11.3"}} << QStringList{OIII_NOTE};

    QTest::newRow("a NaN bandwidth is not read without a filter")
        << TextPairs{{"Filter Type", "None"}, {"Filter Bandwidth", "nan"}}
        << TextPairs{{"Recommended Sub Exposure (sec)", "17"}} << QStringList{MONO_NOTE};
}

void TestExposureModel::runs() {
    QFETCH(TextPairs, changes);
    QFETCH(TextPairs, expected);
    QFETCH(QStringList, notes);
    const TextPairs form = form_with(changes);
    // Stops early when form_with met an unknown key, since running an unchanged form would check
    // the wrong setup.
    if (QTest::currentTestFailed()) return;

    pelcora::ExposureFigures t;
    pelcora::ExposureResults r;
    // A ModelError here becomes a test failure carrying its message, instead of an uncaught
    // exception that would abort the test run.
    try {
        r = pelcora::compute_results(form);
        t = pelcora::model_exposure(pelcora::parse_inputs(form));
    } catch (const pelcora::ModelError& e) {
        QFAIL(e.what());
    }
    // Every run must list every result name, in result_names order, even when the row checks only
    // a few texts.
    QCOMPARE(r.values.size(), pelcora::result_names().size());
    for (size_t i = 0; i < r.values.size(); ++i) QCOMPARE(r.values[i].first, pelcora::result_names()[i].toString());
    for (const auto& [name, text] : expected) QCOMPARE(text_of(r, name), text);
    QCOMPARE(r.notes, notes);
    // The reference run makes exactly 72 evaluations; other setups may make fewer but never more.
    QVERIFY(t.snr_evaluations <= 72);
}

namespace {
const QString FINITE = QStringLiteral("must be a finite number.");

// Numbers that read well but that no setup can have fail the run, naming the input and what it
// must be, before any clamp can hide them: each input's range says it.
void add_impossible_rows() {
    // key is the input, must is the requirement text expected in the error, and texts are values
    // that read as numbers but lie outside the range.
    struct Row {
        const char* key;
        const char* must;
        std::vector<const char*> texts;
    };
    const Row rows[] = {
        {"Focal Length (mm)", "must be from 1.0 to 100000.0.", {"1e-300", "0.8", "1e9", "0", "-0.0", "-5", "nan", "inf", "1e400", "1e-320"}},
        {"Barlow Multiplier", "must be from 0.1 to 10.0.", {"250", "0.05", "0", "-1", "nan", "-Infinity"}},
        {"Sensor Width (mm)", "must be from 1.0 to 150.0.", {"1e300", "0.5", "200", "0", "nan", "inf"}},
        {"Sensor Height (mm)", "must be from 1.0 to 150.0.", {"1e300", "0.9", "151", "-13.4", "nan"}},
        {"Pixel Size (\u00b5m)", "must be from 0.5 to 50.0.", {"1e300", "0.4", "51", "0", "-NaN", "inf"}},
        {"F-Stop", "must be from 0.5 to 100.0.", {"1e-300", "0.4", "101", "0", "-4.9", "nan"}},
        {"Filter Bandwidth", "must be from 0.1 to 300.0.", {"0", "0.05", "301", "nan", "inf"}},
        {"Read Noise", "must be from 0.0 to 100.0.", {"-4", "-1e-300", "101", "1e200", "nan", " -nan ", "-INF"}},
        {"Dark Current", "must be from 0.0 to 1000.0.", {"-1", "-1e300", "1001", "nan", "inf"}},
        {"SNR Threshold", "must be from 0.1 to 1000.0.", {"0.01", "-3", "1e4", "nan", "inf"}},
        {"Sky/Read Factor", "must be from 0.1 to 100.0.", {"0", "-9", "101", "nan", "-1e999"}},
        // No night sky lies outside 10 to 25 mag/arcsec^2, both ends kept.
        {"Sky Brightness Override", "must be from 10.0 to 25.0.", {"-800", "9.99", "25.01", "215", "1e300", "nan", "inf"}},
        {"Seeing", "must be from 0.1 to 20.0.", {"0.0", "-2.0", "0.05", "25", "nan", "inf"}},
    };
    // Each text becomes one row named "key text" that changes only that key. The must texts are
    // ASCII, so reading them as Latin-1 keeps them unchanged.
    for (const Row& row : rows) {
        const QString key = QString::fromUtf8(row.key);
        for (const char* text : row.texts)
            QTest::addRow("%s %s", row.key, text) << TextPairs{{key, text}} << key << QString::fromLatin1(row.must);
    }
    // Read only when a filter is in: then with any narrowband filter.
    QTest::newRow("bandwidth 0 with H-alpha") << TextPairs{{"Filter Type", HA}, {"Filter Bandwidth", "0"}}
                                              << QStringLiteral("Filter Bandwidth") << QStringLiteral("must be from 0.1 to 300.0.");
    // The throughput has no range of its own, the model holds it within 0 to 1; it must be finite.
    for (const char* text : {"nan", " -nan ", "inf", "-INF", "-1e999"})
        QTest::addRow("Throughput %s", text) << TextPairs{{"Throughput", text}} << QStringLiteral("Throughput") << FINITE;

    // "0_0" reads as zero, so underscores do not rescue a value below one.
    for (const char* text : {"0", "-0", "-2", "0_0"})
        QTest::addRow("Binning %s", text) << TextPairs{{"Binning", text}} << QStringLiteral("Binning")
                                          << QStringLiteral("must be at least 1.");

    // The first impossible input in reading order is the one named.
    QTest::newRow("first of two") << TextPairs{{"Read Noise", "nan"}, {"F-Stop", "-4.9"}}
                                  << QStringLiteral("F-Stop") << QStringLiteral("must be from 0.5 to 100.0.");
}

}  // namespace

// Texts the model cannot read fail the run naming the input and what it must be; a run that fails
// without a name (an empty key here) would be one of inputs that overflow the arithmetic together.
void TestExposureModel::failures_data() {
    QTest::addColumn<TextPairs>("changes");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("must");
    // Reused requirement texts; each must equal the must field of the InputRangeError thrown for
    // its row.
    const QString number = QStringLiteral("must be a number.");
    const QString whole = QStringLiteral("must be a whole number.");
    const QString missing = QStringLiteral("is missing.");
    const QString focal = QStringLiteral("Focal Length (mm)");
    // An empty text is "not a number", whereas a null text at the "no focal length key" row is
    // "missing".
    QTest::newRow("empty focal length") << TextPairs{{focal, ""}} << focal << number;
    QTest::newRow("letters for the focal length") << TextPairs{{focal, "abc"}} << focal << number;
    QTest::newRow("decimal comma") << TextPairs{{"Read Noise", "1,2"}} << "Read Noise" << number;
    QTest::newRow("unit after the number") << TextPairs{{"Pixel Size (\u00b5m)", "3.8um"}}
                                           << u"Pixel Size (\u00b5m)"_qs << number;
    QTest::newRow("no focal length key") << TextPairs{{focal, QString()}} << focal << missing;
    QTest::newRow("no filter type key") << TextPairs{{"Filter Type", QString()}} << "Filter Type" << missing;
    // The initial form has a filter in (its runs carry the OIII note), so the bandwidth is read
    // and its absence is an error.
    QTest::newRow("no bandwidth key with a filter") << TextPairs{{"Filter Bandwidth", QString()}}
                                                    << "Filter Bandwidth" << missing;
    QTest::newRow("bad bandwidth with a filter") << TextPairs{{"Filter Bandwidth", "abc"}} << "Filter Bandwidth"
                                                 << number;
    QTest::newRow("Bortle 3.0 is no integer") << TextPairs{{"Bortle", "3.0"}} << "Bortle" << whole;
    // A single underscore between digits reads (as in "0_1"), but a doubled one does not.
    QTest::newRow("binning with double underscore") << TextPairs{{"Binning", "1__0"}} << "Binning" << whole;
    // Only the exact text "Unknown" is accepted for seeing; lowercase "unknown" must parse as a
    // number and fails.
    QTest::newRow("seeing neither Unknown nor a number") << TextPairs{{"Seeing", "unknown"}} << "Seeing" << number;
    QTest::newRow("override not a number") << TextPairs{{"Sky Brightness Override", "dark"}}
                                           << "Sky Brightness Override" << number;
    // A one followed by 400 zeros exceeds the largest double, and is reported as too large rather
    // than as not whole.
    QTest::newRow("binning beyond the double range") << TextPairs{{"Binning", "1" + QString(400, u'0')}} << "Binning"
                                                     << "is too large.";
    QTest::newRow("Bortle beyond the double range") << TextPairs{{"Bortle", "1" + QString(400, u'0')}} << "Bortle"
                                                    << "is too large.";
    add_impossible_rows();
}

void TestExposureModel::failures() {
    QFETCH(TextPairs, changes);
    QFETCH(QString, key);
    QFETCH(QString, must);
    const TextPairs form = form_with(changes);
    if (QTest::currentTestFailed()) return;
    try {
        pelcora::compute_results(form);
        // Reached only when compute_results returns normally, which every row here treats as a
        // failure.
        QFAIL("the run went through");
    } catch (const pelcora::InputRangeError& e) {
        // A row with an empty key expects an unnamed failure, so a named error fails that row.
        QVERIFY2(!key.isEmpty(), qPrintable(u"named an input: "_qs + e.key));
        QCOMPARE(e.key, key);
        QCOMPARE(e.must, must);
    } catch (const pelcora::ModelError& e) {
        // A row with a key expects a named error, so an unnamed ModelError fails it.
        QVERIFY2(key.isEmpty(), qPrintable(QStringLiteral("failed without naming the input: ") + QString::fromStdString(e.what())));
    }
}

// Values within the ranges but beyond the clamps' bounds run as the bounds themselves: read noise
// at least 0.1, throughput within 0..1.
void TestExposureModel::clamps_still_hold() {
    // Each beyond entry is paired by index with the bounds entry it must equal; the loop walks
    // beyond, so bounds needs at least as many entries.
    const TextPairs beyond[] = {
        {{"Read Noise", "0"}, {"Throughput", "-0.5"}, {"Sky Brightness Override", "25"}},
        {{"Read Noise", "0.05"}, {"Throughput", "7"}},
    };
    const TextPairs bounds[] = {
        {{"Read Noise", "0.1"}, {"Throughput", "0"}, {"Sky Brightness Override", "25"}},
        {{"Read Noise", "0.1"}, {"Throughput", "1"}},
    };
    for (size_t i = 0; i < std::size(beyond); ++i) {
        const auto r = pelcora::compute_results(form_with(beyond[i]));
        const auto expected = pelcora::compute_results(form_with(bounds[i]));
        QCOMPARE(r.values, expected.values);
        QCOMPARE(r.notes, expected.notes);
    }
}

// Every real set-up plans, and so does each end of every range; a step past either end is refused
// with what the input must be.
void TestExposureModel::real_setups_and_range_ends() {
    // Each setup must plan without any ModelError. A failure names the setup by its first key.
    const TextPairs setups[] = {
        {{"Focal Length (mm)", "14"}, {"F-Stop", "1.8"}, {"Sensor Width (mm)", "36"}, {"Sensor Height (mm)", "24"}},
        {{"Focal Length (mm)", "4000"}, {"Barlow Multiplier", "2.5"}, {"F-Stop", "10"}},
        {{"Focal Length (mm)", "530"}, {"F-Stop", "2.2"}, {"Pixel Size (\u00b5m)", "2.4"}},
        {{"Pixel Size (\u00b5m)", "9"}, {"Sensor Width (mm)", "53.4"}, {"Sensor Height (mm)", "40"}},
        {{"Barlow Multiplier", "0.63"}, {"Filter Type", HA}, {"Filter Bandwidth", "3"}},
        {{"Read Noise", "0"}, {"Dark Current", "0"}, {"Seeing", "10.0"}, {"SNR Threshold", "3"}, {"Sky/Read Factor", "5"}},
    };
    for (const TextPairs& setup : setups) {
        try {
            pelcora::compute_results(form_with(setup));
        } catch (const pelcora::ModelError& e) {
            QFAIL(qPrintable(setup.front().first + u": "_qs + QString::fromStdString(e.what())));
        }
    }
    // 4000 mm times 2.5 gives 10000.0 mm, which is still shown without error.
    QCOMPARE(text_of(pelcora::compute_results(form_with({{"Focal Length (mm)", "4000"}, {"Barlow Multiplier", "2.5"}})),
                     "Effective Focal Length (mm)"),
             "10000.0");

    // Counts ranged fields so that the total can be checked against the 13 ranges listed in
    // add_impossible_rows; a field that gains or loses a range changes this count.
    int ranged = 0;
    for (const pelcora::FormField& f : pelcora::FORM_FIELDS) {
        if (!f.range) continue;
        ++ranged;
        const QString key = f.key.toString();
        // Seeing is chosen from its list; a hand-edited profile may hold any text.
        TextPairs with_filter = {{"Filter Type", HA}};
        // Both ends are inclusive: a form at exactly from or to must plan.
        for (double end : {f.range->from, f.range->to}) {
            TextPairs at = with_filter;
            at.emplace_back(key, kit::text::qshortest(end));
            try {
                pelcora::compute_results(form_with(at));
            } catch (const pelcora::ModelError& e) {
                QFAIL(qPrintable(key + u" at "_qs + kit::text::qshortest(end) + u": "_qs + QString::fromStdString(e.what())));
            }
        }
        // nextafter gives the adjacent double just outside each end, for example the largest
        // double below 1.0 for the focal length. It must be refused with the same requirement text
        // that must() gives.
        for (double past : {std::nextafter(f.range->from, -qInf()), std::nextafter(f.range->to, qInf())}) {
            TextPairs at = with_filter;
            at.emplace_back(key, kit::text::qshortest(past));
            try {
                pelcora::compute_results(form_with(at));
                QFAIL(qPrintable(key + u" ran at "_qs + kit::text::qshortest(past)));
            } catch (const pelcora::InputRangeError& e) {
                QCOMPARE(e.key, key);
                QCOMPARE(e.must, f.range->must());
            }
        }
    }
    QCOMPARE(ranged, 13);
}

// Inputs within their ranges never overflow together: every corner of the ranges plans, with
// finite figures only (a figure that is not finite fails the run).
void TestExposureModel::corners_of_the_ranges_plan() {
    // Collects the ranged fields' ends and adds throughput's 0 to 1, which has no range of its
    // own.
    std::vector<std::pair<QString, std::pair<double, double>>> ends;
    for (const pelcora::FormField& f : pelcora::FORM_FIELDS)
        if (f.range) ends.push_back({f.key.toString(), {f.range->from, f.range->to}});
    ends.push_back({QStringLiteral("Throughput"), {0.0, 1.0}});
    // Bit i of corner picks the upper or lower end of ends[i]. Bits 0 and 1 also choose the filter
    // and the binning, so these two are tied to the first two ranged fields. With 13 ranged fields
    // plus throughput there are 2^14 = 16384 corners, and the 32-bit shift needs fewer than 32
    // entries.
    for (std::uint32_t corner = 0; corner < (1u << ends.size()); ++corner) {
        TextPairs at = {{"Filter Type", corner & 1 ? HA : QStringLiteral("OIII")}, {"Binning", corner & 2 ? "4" : "1"}};
        for (size_t i = 0; i < ends.size(); ++i)
            at.emplace_back(ends[i].first, kit::text::qshortest(corner >> i & 1 ? ends[i].second.second : ends[i].second.first));
        try {
            pelcora::compute_results(form_with(at));
        } catch (const pelcora::ModelError& e) {
            // A failing corner is reported with every key=value pair, so the failing combination
            // can be rebuilt.
            QString where;
            for (const auto& [k, v] : at) where += k + '=' + v + ' ';
            QFAIL(qPrintable(where + QString::fromStdString(e.what())));
        }
    }
}

// Integer texts are not cut to 64 bits: the Bortle class enters the visual limit exactly.
void TestExposureModel::huge_integers_stay_exact() {
    // 100_000_000_000_000_000_001 is 1e20 + 1, which is above the 64-bit unsigned maximum of about
    // 1.8e19.
    const TextPairs form = form_with({{"Bortle", "100_000_000_000_000_000_001"}});
    const auto r = pelcora::compute_results(form);
    const auto t = pelcora::model_exposure(pelcora::parse_inputs(form));
    // 2 + 5·log10(350/4.9) is about 11.27. The expected value subtracts 0.3 times 1e20, one less
    // than the class typed, and QCOMPARE compares the doubles fuzzily.
    QCOMPARE(t.lim_vis, (2 + 5 * std::log10(350.0 / 4.9)) - 0.3 * 1e20);
    QCOMPARE(text_of(r, SKY_USED), "20.10");
}

void TestExposureModel::last_key_wins() {
    TextPairs form = testfixture::initial_form();
    // This duplicate Bortle key comes after the fixture's own Bortle entry.
    form.emplace_back("Bortle", "1");
    const auto r = pelcora::compute_results(form);
    // 21.90 is the Bortle 1 sky, so the later entry is the one read.
    QCOMPARE(text_of(r, SKY_USED), "21.90");
}

// Builds main on a QCoreApplication with no GUI. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestExposureModel)
#include "test_exposure_model.moc"
