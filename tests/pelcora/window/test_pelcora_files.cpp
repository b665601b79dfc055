// The planner's files without the window: folders, the profile list and format,
// the three result formats, the style sheet text and the first-show placement.

#include "constants.h"
#include "look.h"
#include "data_folders.h"
#include "profiles.h"
#include "result_files.h"

#include "support/pelcora/initial_form.h"
#include "support/temp_home.h"

#include "widgets/first_show.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace pelcora;

namespace {

// Creates or truncates the file; the default content is an empty JSON object. QVERIFY returns only
// from this helper, so after a failed open the test is marked failed but the caller carries on.
void touch(const QString& path, const QByteArray& bytes = "{}") {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The folder a folder function made, or the reason it could not, as the folder's "path".
QString folder(const kit::Result<QString>& made) { return made ? made.value() : "<not made: " + made.error() + ">"; }

// Three rows covering a plain value, a name with a non-ASCII superscript and an empty value,
// shared by the report, CSV and JSON tests.
Record short_results() {
    return {{"Aperture (mm)", "71.43"}, {u"Sky Brightness Used (mag/arcsec\u00b2)"_qs, "21.50"},
            {"FWHM (px)", ""}};
}

}  // namespace

class TestPelcoraFiles : public QObject {
    Q_OBJECT
private slots:
    void style_sheet_text();
    void folders_under_documents();
    void documents_fallbacks();
    void home_from_the_password_database();
    void profile_list_sorted_and_filtered();
    void profile_bytes_exact();
    void value_as_text_data();
    void value_as_text();
    void report_exact();
    void csv_exact_and_quoted();
    void json_exact();
    void format_by_extension();
    void first_show_placement_data();
    void first_show_placement();
};

// Pins the style sheet exactly. The appended tail must match character for character, and the base
// rules are fixed by length, line count, start, end and a few chosen rules.
void TestPelcoraFiles::style_sheet_text() {
    // The sheet's 43 rules, then the context menus and the focus frame of buttons.
    const QString added =
        "\n"
        "QMenu { background: #000000; color: #ff2b2b; border: 1px solid #ff2b2b; padding: 3px; }\n"
        "QMenu::item { padding: 4px 18px; background: transparent; }\n"
        "QMenu::item:selected { background: #551111; color: #ff5555; }\n"
        "QMenu::item:disabled { color: #7a0000; }\n"
        "QMenu::separator { height: 1px; background: #7a0000; margin: 3px 6px; }\n"
        "QPushButton:focus:!pressed { border: 2px solid #ff5555; padding: 4px 13px; }\n"
        "QPushButton#accent { margin: 1px; }\n"
        "QPushButton#accent:focus:!pressed { margin: 0px; border: 2px solid #ff5555; padding: 6px 20px; }\n"
        "QPushButton#titlebtn:focus:!pressed { border: 1px solid #ff5555; }\n";
    QVERIFY(STYLESHEET.endsWith(added));
    // chopped strips the appended tail, leaving the base rules, whose size is fixed at 4434
    // characters with 143 line breaks.
    const QString rules = STYLESHEET.chopped(added.size());
    QCOMPARE(rules.size(), 4434);
    QCOMPARE(rules.count(u'\n'), 143);
    QVERIFY(STYLESHEET.startsWith("\nQWidget {\n    background-color: #000000;\n    color: #ff2b2b;\n"));
    // Every character of the whole sheet must be below 128, that is plain ASCII.
    for (QChar c : STYLESHEET) QVERIFY(c.unicode() < 128);
    QVERIFY(STYLESHEET.contains("QLabel { background: transparent; color: #ff2b2b; }\n"));
    QVERIFY(STYLESHEET.contains("QLabel#verbadge {\n    background: #000000; color: #ff2b2b; font-weight: bold;\n"
                                "    border: 1px solid #ff2b2b;\n    padding: 1px 8px; border-radius: 2px;\n}\n"
                                "\n/* Scrollbars -- black track, dim-red handle, no white anywhere (incl. popups) */\n"
                                "QScrollBar:vertical { background: #000000; width: 10px; margin: 0; border: none; }\n"));
    QVERIFY(rules.endsWith(
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; background: none; border: none; }\n"
        "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: #000000; }\n"));
    // Focused fields are framed 2 px hot red; the drop-down arrow is a triangle.
    QVERIFY(STYLESHEET.contains("QLineEdit:focus { border: 2px solid #ff5555; padding: 2px 5px; }\n"));
    QVERIFY(STYLESHEET.contains("QComboBox:focus { border: 2px solid #ff5555; padding: 2px 5px; }\n"));
    QVERIFY(STYLESHEET.contains("QTextEdit:focus { border: 2px solid #ff5555; padding: 0px 0px; }\n"));
    QVERIFY(STYLESHEET.contains("QComboBox::down-arrow { width: 0; height: 0; margin-right: 4px; border-left: 4px "
                                "solid #000000; border-right: 4px solid #000000; border-top: 6px solid #ff2b2b; }\n"));
    QVERIFY(STYLESHEET.contains("}\n\nQPushButton#accent {\n    background: #9e1a1a;\n    color: #000000;\n"));
    // TITLE_TEXT is decoded as UTF-8, so its em dash must be stored as UTF-8 bytes.
    QCOMPARE(QString::fromUtf8(TITLE_TEXT), u"Quorvel \u2014 Pelcora"_qs);
}

// _data_dir only names a path, while _profiles_dir and _results_dir create their folder on each
// call and report success or the reason through kit::Result.
void TestPelcoraFiles::folders_under_documents() {
    testsupport::TempHome home;
    QCOMPARE(_documents_dir(), home.documents());
    QCOMPARE(_data_dir(), home.documents() + "/Quorvel");
    // Naming the data folder creates nothing on disk.
    QVERIFY(!QFileInfo::exists(_data_dir()));
    const auto profiles = _profiles_dir();
    QVERIFY(profiles.ok());
    QCOMPARE(profiles.value(), home.documents() + "/Quorvel/profiles");
    QVERIFY(QFileInfo(home.documents() + "/Quorvel/profiles").isDir());
    QVERIFY(QDir(home.documents() + "/Quorvel/profiles").removeRecursively());
    QCOMPARE(folder(_results_dir()), home.documents() + "/Quorvel/results");
    QVERIFY(QFileInfo(folder(_results_dir())).isDir());
    // Made again when removed while running.
    QVERIFY(QDir(folder(_results_dir())).removeRecursively());
    QVERIFY(QFileInfo(folder(_results_dir())).isDir());
    QVERIFY(QFileInfo(folder(_profiles_dir())).isDir());

    // A plain file where the folder should be: the reason is reported.
    QVERIFY(QDir(_data_dir()).removeRecursively());
    // A plain file now stands where the data folder should be, so creating profiles beneath it
    // must fail; only a non-empty error text is required, not its wording.
    touch(_data_dir());
    const auto blocked = _profiles_dir();
    QVERIFY(!blocked.ok());
    QVERIFY(!blocked.error().isEmpty());
}

// Three homes with no desktop-named Documents folder, each destroyed at its closing brace before
// the next is made.
void TestPelcoraFiles::documents_fallbacks() {
    {
        // No Documents named by the desktop and none in the home folder: the home folder itself.
        testsupport::TempHome home(false);
        // With no Documents folder anywhere, the documents folder is the absolute home path
        // itself, so the data folder sits directly in home.
        QCOMPARE(_documents_dir(), QFileInfo(home.home()).absoluteFilePath());
        QCOMPARE(_data_dir(), QFileInfo(home.home()).absoluteFilePath() + "/Quorvel");
    }
    {
        testsupport::TempHome home(false);
        QVERIFY(QDir(home.home()).mkdir("Documents"));
        QCOMPARE(_documents_dir(), QFileInfo(home.home()).absoluteFilePath() + "/Documents");
    }
    {
        // A Documents link to a folder that is not there (a drive not mounted, say) still names the
        // Documents folder: files are never saved into the home folder in its place.
        testsupport::TempHome home(false);
        // Documents becomes a link to drive/Documents, which is never created, so the link dangles
        // yet is still chosen.
        QVERIFY(QFile::link(home.path("drive/Documents"), home.path("Documents")));
        QCOMPARE(_documents_dir(), QFileInfo(home.home()).absoluteFilePath() + "/Documents");
    }
}

// Without HOME (unset or empty) the data folder is still under the user's home, never at the root.
void TestPelcoraFiles::home_from_the_password_database() {
    // Expected folders come from this user's entry in the system password database, independent of
    // HOME.
    const QString own = testsupport::password_database_home();
    // Without a usable home in that entry, the check that the root is avoided would prove nothing,
    // so the test is skipped.
    if (own.isEmpty() || own == "/") QSKIP("the password database names no home folder for this user");
    const QString docs = testsupport::password_database_documents();
    // Runs once with HOME removed and once with it set empty; drop_home's flag picks which.
    for (bool empty : {false, true}) {
        testsupport::TempHome home;
        home.drop_home(empty);
        QCOMPARE(_data_dir(), docs + "/Quorvel");
        // shown_folder abbreviates for display: ~ when the documents folder is the home itself,
        // otherwise ~/Documents.
        QCOMPARE(shown_folder(docs + "/Quorvel/results"), QString(docs == own ? "~" : "~/Documents") + "/Quorvel/results");
    }
}

void TestPelcoraFiles::profile_list_sorted_and_filtered() {
    testsupport::TempHome home;
    const QString dir = folder(_profiles_dir());
    // Case variants, a numeric pair, spaced, hidden and dotted names, a bare .json, another
    // extension and a folder named like a profile each exercise one filter or ordering rule.
    for (const char* n : {"b.json", "B.json", "a10.json", "a9.json", "X.JSON", " spaced .json", ".hidden.json",
                          "notes.txt", ".json", "two.dots.json", "Mixed.Json"})
        touch(dir + "/" + n);
    QVERIFY(QDir(dir).mkdir("folder.json"));

    const auto entries = list_profiles(dir);
    QStringList names, files;
    for (const auto& e : entries) {
        names << e.name;
        files << e.file_name;
    }
    // Only the final extension is dropped, and it is matched in any case. Order is by code point,
    // not natural: space, dot, uppercase, then lowercase, so a10 precedes a9. The bare .json,
    // notes.txt and the folder are left out.
    QCOMPARE(names, (QStringList{" spaced ", ".hidden", "B", "Mixed", "X", "a10", "a9", "b", "two.dots"}));
    QCOMPARE(files, (QStringList{" spaced .json", ".hidden.json", "B.json", "Mixed.Json", "X.JSON", "a10.json",
                                 "a9.json", "b.json", "two.dots.json"}));
    // A folder that does not exist yields an empty list, not an error.
    QVERIFY(list_profiles(home.path("missing")).empty());
}

void TestPelcoraFiles::profile_bytes_exact() {
    Record inputs = testfixture::initial_form();
    for (auto& [key, text] : inputs)
        if (key == "Filter Type") text = u"H\u03b1"_qs;
    // The notes hold a line break, quotes, a backslash and a slash, to pin each escape.
    const QByteArray bytes = profile_bytes(inputs, "line 1\nsays \"hi\" \\ /");
    // The profile kept from the first form, with the filter and the notes changed: escapes beyond
    // ASCII, of quotes, backslashes and line breaks, and none of the slash.
    QFile kept(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/pelcora/window/saved/profile-first.json"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QByteArray expected = kept.readAll();
    // Guards the substitutions: if either line were missing, replace would change nothing and the
    // comparison would check the wrong bytes.
    QVERIFY(expected.contains("    \"Filter Type\": \"OIII\",\r\n") && expected.endsWith("    \"Notes\": \"\"\r\n}"));
    expected.replace("    \"Filter Type\": \"OIII\",\r\n", "    \"Filter Type\": \"H\\u03b1\",\r\n");
    // Newline becomes \n, each quote \", the backslash is doubled and the slash stays bare; lines
    // end in CRLF and the closing brace has no newline after it.
    expected.replace("    \"Notes\": \"\"\r\n}", "    \"Notes\": \"line 1\\nsays \\\"hi\\\" \\\\ /\"\r\n}");
    QCOMPARE(bytes, expected);
}

// Rows give a JSON value and the text a field gets from it. Strings keep their spaces and integral
// reals keep .0. Booleans and null become True, False and None, and arrays are re-serialised
// without spaces.
void TestPelcoraFiles::value_as_text_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("text");
    QTest::newRow("string") << QByteArray("\" 350 \"") << " 350 ";
    QTest::newRow("integer") << QByteArray("350") << "350";
    QTest::newRow("negative integer") << QByteArray("-2") << "-2";
    QTest::newRow("integral real keeps .0") << QByteArray("350.0") << "350.0";
    QTest::newRow("real") << QByteArray("0.1") << "0.1";
    QTest::newRow("small real") << QByteArray("1e-05") << "1e-05";
    // 1e16 gains an explicit exponent sign as 1e+16, while 1e-05 keeps its two-digit exponent.
    QTest::newRow("large real") << QByteArray("1e16") << "1e+16";
    QTest::newRow("true") << QByteArray("true") << "True";
    QTest::newRow("false") << QByteArray("false") << "False";
    QTest::newRow("null") << QByteArray("null") << "None";
    QTest::newRow("array") << QByteArray("[1, \"a\"]") << "[1,\"a\"]";
}

void TestPelcoraFiles::value_as_text() {
    QFETCH(QByteArray, json);
    QFETCH(QString, text);
    const auto r = kit::json::parse(json);
    QVERIFY(r.ok());
    QCOMPARE(pelcora::value_as_text(*r), text);
}

// The text report is a title, a rule of equals signs, one name: value line per result, a blank
// line, Inputs:, then one line per input, all ending in CRLF.
void TestPelcoraFiles::report_exact() {
    Record results = short_results();
    // The note's embedded line break is written as CRLF and its comma stays bare, since the text
    // format needs no quoting.
    results.push_back({"Notes", "first\nsecond, with comma"});
    const Record inputs = {{"Focal Length (mm)", "350"}, {"Sky Brightness Override", ""}};
    const QByteArray expected =
        "Pelcora Results\r\n"
        "===================================\r\n"
        "Aperture (mm): 71.43\r\n"
        "Sky Brightness Used (mag/arcsec\xc2\xb2): 21.50\r\n"
        "FWHM (px): \r\n"
        "Notes: first\r\n"
        "second, with comma\r\n"
        "\r\n"
        "Inputs:\r\n"
        "Focal Length (mm): 350\r\n"
        "Sky Brightness Override: \r\n";
    // The empty FWHM value and the empty override still get their lines, with a space after the
    // colon.
    QCOMPARE(results_report(results, inputs), expected);
}

// Fields with a comma, quote or line break are wrapped in quotes with inner quotes doubled; a line
// break inside a quoted field stays a bare LF while rows end in CRLF.
void TestPelcoraFiles::csv_exact_and_quoted() {
    Record results = short_results();
    results.push_back({"Notes", "a,b"});
    const Record inputs = {{"Focal Length (mm)", "350"}, {"Camera Type", "say \"x\""}, {"Offset", "1\n2"}};
    const QByteArray expected =
        "Parameter,Value\r\n"
        "Aperture (mm),71.43\r\n"
        "Sky Brightness Used (mag/arcsec\xc2\xb2),21.50\r\n"
        "FWHM (px),\r\n"
        "Notes,\"a,b\"\r\n"
        "\r\n"
        "Input,Value\r\n"
        "Focal Length (mm),350\r\n"
        "Camera Type,\"say \"\"x\"\"\"\r\n"
        "Offset,\"1\n2\"\r\n";
    QCOMPARE(results_csv(results, inputs), expected);
}

void TestPelcoraFiles::json_exact() {
    Record results = short_results();
    results.push_back({"Notes", "two\nlines"});
    const Record inputs = {{u"Pixel Size (\u00b5m)"_qs, "3.8"}, {"Filter Type", u"H\u03b1"_qs}};
    const QByteArray expected =
        "{\r\n"
        "    \"results\": {\r\n"
        "        \"Aperture (mm)\": \"71.43\",\r\n"
        "        \"Sky Brightness Used (mag/arcsec\\u00b2)\": \"21.50\",\r\n"
        "        \"FWHM (px)\": \"\",\r\n"
        "        \"Notes\": \"two\\nlines\"\r\n"
        "    },\r\n"
        "    \"inputs\": {\r\n"
        "        \"Pixel Size (\\u00b5m)\": \"3.8\",\r\n"
        "        \"Filter Type\": \"H\\u03b1\"\r\n"
        "    }\r\n"
        "}";
    QCOMPARE(results_json(results, inputs), expected);
}

void TestPelcoraFiles::format_by_extension() {
    const Record r = short_results(), in = testfixture::initial_form();
    QCOMPARE(result_file_bytes(".txt", r, in), results_report(r, in));
    QCOMPARE(result_file_bytes(".csv", r, in), results_csv(r, in));
    QCOMPARE(result_file_bytes(".json", r, in), results_json(r, in));
    // Extension matching is case-sensitive, so .TXT is not taken as text and gives JSON.
    QCOMPARE(result_file_bytes(".TXT", r, in), results_json(r, in));
    // The name is vesk_ plus the date as yyyyMMdd, with month and day zero-padded (January 5 gives
    // 0105).
    QCOMPARE(dated_result_name(QDate(2026, 12, 14)), QString("vesk_20261214"));
    QCOMPARE(dated_result_name(QDate(2027, 1, 5)), QString("vesk_20270105"));
}

// Traced rows place the window 24 px below the area's top, centred across: (1280-900)/2 = 190.
// Height is the wanted height capped at the area height less 36, and the body scrolls only when
// that room is below the minimum height.
void TestPelcoraFiles::first_show_placement_data() {
    QTest::addColumn<QRect>("avail");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("min_h");
    QTest::addColumn<QRect>("placed");
    QTest::addColumn<bool>("scrolls");
    // 920-36 = 884 is under the wanted 900 but not under the 860 minimum, so the window shortens
    // and nothing scrolls.
    QTest::newRow("shortened to fit") << QRect(0, 0, 1280, 920) << QSize(900, 900) << 860 << QRect(190, 24, 900, 884) << false;
    // The content cannot fit the room: the body scrolls and the window fills the room exactly.
    QTest::newRow("content taller than the room") << QRect(0, 0, 1280, 880) << QSize(900, 900) << 860
                                                  << QRect(190, 24, 900, 844) << true;
    // 896-36 = 860 equals the minimum exactly, which still counts as fitting.
    QTest::newRow("minimum exactly fits") << QRect(0, 0, 1280, 896) << QSize(900, 900) << 860
                                          << QRect(190, 24, 900, 860) << false;
    QTest::newRow("exactly fits") << QRect(0, 0, 1280, 936) << QSize(900, 900) << 860 << QRect(190, 24, 900, 900) << false;
    QTest::newRow("smaller keeps size") << QRect(0, 0, 1280, 1400) << QSize(900, 900) << 860 << QRect(190, 24, 900, 900) << false;
    // (801-900)/2 = -49.5 rounds down to -50, so a window wider than the area overhangs both
    // sides.
    QTest::newRow("odd overhang floors") << QRect(0, 0, 801, 1400) << QSize(900, 900) << 860 << QRect(-50, 24, 900, 900) << false;
    // Placement is relative to the area's origin: x = 1920+190 = 2110 and y = 40+24 = 64.
    QTest::newRow("offset work area") << QRect(1920, 40, 1280, 1000) << QSize(900, 900) << 860
                                      << QRect(2110, 64, 900, 900) << false;
}

void TestPelcoraFiles::first_show_placement() {
    QFETCH(QRect, avail);
    QFETCH(QSize, size);
    QFETCH(int, min_h);
    QFETCH(QRect, placed);
    QFETCH(bool, scrolls);
    QCOMPARE(kit::first_show_geometry(avail, size, min_h), placed);
    // body_scrolls takes only the area and minimum height, so it must agree with the capped height
    // without seeing the wanted size.
    QCOMPARE(kit::body_scrolls(avail, min_h), scrolls);
}

// These checks create no widgets, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestPelcoraFiles)
#include "test_pelcora_files.moc"
