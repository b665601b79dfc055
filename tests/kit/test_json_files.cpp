#include "io/atomic_file.h"
#include "json/json_text.h"
#include "text/number_text.h"

#include "support/temp_home.h"
#include "support/time_bounds.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <map>
#include <unistd.h>

using kit::json::Value;

class TestJsonFiles : public QObject {
    Q_OBJECT
private slots:
    void writes_pretty_ascii();
    void writes_numbers_and_empties();
    void reads_strictly_data();
    void reads_strictly();
    void reads_extensions();
    void nesting_bound_data();
    void nesting_bound();
    void large_objects_read_in_linear_time();
    void repeated_keys_data();
    void repeated_keys();
    void assigns_members_in_place();
    void value_text_data();
    void value_text();
    void round_trip();
    void atomic_write_replaces_whole_file();
    void atomic_write_failure_keeps_old_file();
    void numbers_read_as_the_general_parser_reads_them_data();
    void numbers_read_as_the_general_parser_reads_them();
};

void TestJsonFiles::writes_pretty_ascii() {
    Value v = Value::object();
    v["units"] = "metric";
    v["latitude"] = "52.5\xc2\xb0";  // degree sign
    v["Filter"] = "H\xce\xb1";
    v["emoji"] = "\xf0\x9f\x94\xad";
    v["ctrl"] = std::string("a\"b\\c\n\r\t\b\f\x01\x7f/");
    v["nested"] = Value::object({{"a", 1}});
    const std::string expected =
        "{\r\n"
        "  \"units\": \"metric\",\r\n"
        "  \"latitude\": \"52.5\\u00b0\",\r\n"
        "  \"Filter\": \"H\\u03b1\",\r\n"
        "  \"emoji\": \"\\ud83d\\udd2d\",\r\n"
        "  \"ctrl\": \"a\\\"b\\\\c\\n\\r\\t\\b\\f\\u0001\\u007f/\",\r\n"
        "  \"nested\": {\r\n"
        "    \"a\": 1\r\n"
        "  }\r\n"
        "}";
    QCOMPARE(QString::fromStdString(kit::json::write(v, 2)), QString::fromStdString(expected));
}

void TestJsonFiles::writes_numbers_and_empties() {
    Value v = Value::object();
    v["f"] = 5.0;
    v["g"] = 0.1;
    v["i"] = -3;
    v["big"] = 1e300;
    v["nan"] = std::nan("");
    v["inf"] = -INFINITY;
    v["n"] = nullptr;
    v["t"] = true;
    v["o"] = Value::object();
    v["a"] = Value::array();
    v["l"] = Value::array({1, "x"});
    const std::string expected =
        "{\n    \"f\": 5.0,\n    \"g\": 0.1,\n    \"i\": -3,\n    \"big\": 1e+300,\n    \"nan\": NaN,\n"
        "    \"inf\": -Infinity,\n    \"n\": null,\n    \"t\": true,\n    \"o\": {},\n    \"a\": [],\n"
        "    \"l\": [\n        1,\n        \"x\"\n    ]\n}";
    QCOMPARE(QString::fromStdString(kit::json::write(v, 4, "\n")), QString::fromStdString(expected));
    QCOMPARE(QString::fromStdString(kit::json::write(Value::object(), 2)), QStringLiteral("{}"));
}

void TestJsonFiles::reads_strictly_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::newRow("object") << QByteArray("{\"a\": 1}") << true;
    QTest::newRow("crlf and blanks") << QByteArray("\r\n {\r\n\"a\" : [1, 2.5, \"x\"]}\r\n") << true;
    QTest::newRow("array top level") << QByteArray("[1, 2]") << true;
    QTest::newRow("bom") << QByteArray("\xEF\xBB\xBF{}") << false;
    QTest::newRow("bad utf-8") << QByteArray("{\"a\": \"\xff\"}") << false;
    QTest::newRow("overlong utf-8") << QByteArray("{\"a\": \"\xc0\xaf\"}") << false;
    QTest::newRow("encoded surrogate") << QByteArray("{\"a\": \"\xed\xa0\x80\"}") << false;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("trailing comma") << QByteArray("{\"a\": 1,}") << false;
    QTest::newRow("extra data") << QByteArray("{} {}") << false;
    QTest::newRow("single quotes") << QByteArray("{'a': 1}") << false;
    QTest::newRow("control char in string") << QByteArray("{\"a\": \"x\ty\"}") << false;
    QTest::newRow("leading zero") << QByteArray("[01]") << false;
    QTest::newRow("truncated") << QByteArray("{\"a\": [1, 2") << false;
    QTest::newRow("deep nesting") << QByteArray(600, '[') << false;
}

void TestJsonFiles::reads_strictly() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    auto r = kit::json::parse(bytes);
    QCOMPARE(r.ok(), ok);
    if (!ok) QVERIFY(!r.error().isEmpty());
}

void TestJsonFiles::reads_extensions() {
    auto r = kit::json::parse("{\"x\": NaN, \"y\": Infinity, \"z\": -Infinity, \"a\": 1, \"b\": 2, \"a\": 3}");
    QVERIFY(r);
    const Value& v = r.value();
    QVERIFY(std::isnan(v["x"].get<double>()));
    QCOMPARE(v["y"].get<double>(), INFINITY);
    QCOMPARE(v["z"].get<double>(), -INFINITY);
    // The later value wins and the key keeps its first place.
    QCOMPARE(v["a"].get<int>(), 3);
    QCOMPARE(v.begin().key(), std::string("x"));
    auto keys = std::vector<std::string>();
    for (auto it = v.begin(); it != v.end(); ++it) keys.push_back(it.key());
    QCOMPARE(keys, (std::vector<std::string>{"x", "y", "z", "a", "b"}));
    auto big = kit::json::parse("[123456789012345678901234567890, 1.5e999, \"\\u00b5\\ud83d\\udd2d\"]");
    QVERIFY(big);
    QCOMPARE(big.value()[0].get<double>(), 1.2345678901234568e29);
    QCOMPARE(big.value()[1].get<double>(), INFINITY);
    QCOMPARE(big.value()[2].get<std::string>(), std::string("\xc2\xb5\xf0\x9f\x94\xad"));
}

void TestJsonFiles::nesting_bound_data() {
    QTest::addColumn<QByteArray>("open");
    QTest::addColumn<QByteArray>("inner");
    QTest::addColumn<QByteArray>("close");
    QTest::addColumn<int>("levels");
    QTest::newRow("arrays at the bound") << QByteArray("[") << QByteArray("1") << QByteArray("]") << 500;
    QTest::newRow("arrays past the bound") << QByteArray("[") << QByteArray("1") << QByteArray("]") << 501;
    QTest::newRow("empty array innermost") << QByteArray("[") << QByteArray("[]") << QByteArray("]") << 499;
    QTest::newRow("empty array one past") << QByteArray("[") << QByteArray("[]") << QByteArray("]") << 500;
    QTest::newRow("objects at the bound") << QByteArray("{\"a\": ") << QByteArray("{}") << QByteArray("}") << 499;
    QTest::newRow("objects past the bound") << QByteArray("{\"a\": ") << QByteArray("{}") << QByteArray("}") << 500;
}

// Nesting of up to 500 arrays and objects reads; one level more fails with its own reason, even in
// otherwise valid JSON.
void TestJsonFiles::nesting_bound() {
    QFETCH(QByteArray, open);
    QFETCH(QByteArray, inner);
    QFETCH(QByteArray, close);
    QFETCH(int, levels);
    const int total = levels + (inner.startsWith('[') || inner.startsWith('{') ? 1 : 0);
    const auto r = kit::json::parse(open.repeated(levels) + inner + close.repeated(levels));
    if (total <= 500) {
        QVERIFY2(r.ok(), qPrintable(r.ok() ? QString() : r.error()));
        // The innermost value is there.
        const Value* v = &r.value();
        for (int i = 0; i < levels; ++i) v = v->is_array() ? &(*v)[0] : &(*v)["a"];
        QVERIFY(v->is_number() || v->empty());
    } else {
        QVERIFY(!r.ok());
        QVERIFY2(r.error().startsWith(QStringLiteral("Nesting too deep at char ")), qPrintable(r.error()));
    }
}

// An object of a great many keys costs no more per byte than any other text, and still keeps each
// key given twice at its first place with its later value.
void TestJsonFiles::large_objects_read_in_linear_time() {
    // Keys of three letters and digits each, "000" on: over 130,000 of them in 1 MiB.
    const auto key = [](int i) {
        static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        return std::string{digits[i / 3844 % 62], digits[i / 62 % 62], digits[i % 62]};
    };
    QByteArray text = "{";
    int keys = 0;
    while (text.size() < (1 << 20) - 8 * 200) text += "\"" + QByteArray::fromStdString(key(keys++)) + "\":1,";
    // Every thousandth key again, with another value.
    for (int k = 0; k < keys; k += 1000) text += "\"" + QByteArray::fromStdString(key(k)) + "\":2,";
    text += "\"last\":0}";
    QVERIFY(keys > 130000);
    testsupport::CpuTimer timer;
    const auto r = kit::json::parse(text);
    const qint64 ms = timer.elapsed();
    QVERIFY(r);
    // Quadratic reading took over a minute here; linear reading takes tens of milliseconds, also
    // with the sanitizers on a loaded machine.
    QVERIFY2(ms < 3000, qPrintable(QStringLiteral("%1 ms").arg(ms)));
    const Value& v = r.value();
    QCOMPARE(int(v.size()), keys + 1);
    int i = 0;
    for (auto it = v.begin(); it != v.end(); ++it, ++i) {
        if (i == keys) {
            QCOMPARE(it.key(), std::string("last"));
            break;
        }
        QCOMPARE(it.key(), key(i));
        QCOMPARE(it.value().get<int>(), i % 1000 == 0 ? 2 : 1);
    }
}

void TestJsonFiles::repeated_keys_data() {
    QTest::addColumn<int>("distinct");
    QTest::addColumn<int>("members");
    // Objects of a few members are looked through pair by pair, larger ones through a table: both
    // sides of where one gives way to the other, and keys given three times and more.
    QTest::newRow("one key twice") << 1 << 2;
    QTest::newRow("small, all distinct") << 16 << 16;
    QTest::newRow("small, repeated") << 9 << 16;
    QTest::newRow("just large, repeated") << 9 << 17;
    QTest::newRow("large, all distinct") << 300 << 300;
    QTest::newRow("large, each key many times") << 40 << 400;
}

// Each key given twice keeps its first place and takes its last value, in objects of any size,
// with keys that differ only late, only in length or in a NUL, and in objects nested inside each
// other (each keeps its own keys).
void TestJsonFiles::repeated_keys() {
    QFETCH(int, distinct);
    QFETCH(int, members);
    const std::string shared(40, 'k');
    const auto key = [&](int k) {
        switch (k % 4) {
        case 0: return shared + std::to_string(k);
        case 1: return std::to_string(k);
        case 2: return std::string("n\\u0000") + std::to_string(k);
        default: return std::string(size_t(k % 7), 'x') + std::to_string(k);
        }
    };
    const auto stored = [&](int k) {
        std::string text = key(k);
        if (k % 4 == 2) text.replace(1, 6, std::string(1, '\0'));
        return text;
    };
    quint32 state = 12345;
    std::vector<int> order;  // the key of each member, in the order given
    const auto random = [&state](int below) {
        state = state * 1103515245u + 12345u;
        return int((state >> 8) % quint32(below));
    };
    for (int i = 0; i < members; ++i) order.push_back(i < distinct ? i : random(distinct));
    // Repeated keys anywhere, not only after the last new one.
    for (int i = members - 1; i > 0; --i) std::swap(order[size_t(i)], order[size_t(random(i + 1))]);
    std::vector<int> first_places;
    std::map<int, int> last_value;
    QByteArray text = "{";
    for (int i = 0; i < members; ++i) {
        if (!last_value.count(order[size_t(i)])) first_places.push_back(order[size_t(i)]);
        last_value[order[size_t(i)]] = i;
        // The value is an object with a repeated key of its own.
        text += "\"" + QByteArray::fromStdString(key(order[size_t(i)])) + "\":{\"v\":-1,\"w\":0,\"v\":" + QByteArray::number(i) + "}";
        text += i + 1 < members ? "," : "}";
    }
    const auto r = kit::json::parse(text);
    QVERIFY2(r, qPrintable(r ? QString() : r.error()));
    const Value& v = r.value();
    QCOMPARE(v.size(), first_places.size());
    size_t at = 0;
    for (auto it = v.begin(); it != v.end(); ++it, ++at) {
        QCOMPARE(QByteArray::fromStdString(it.key()), QByteArray::fromStdString(stored(first_places[at])));
        QCOMPARE(it.value(), Value::object({{"v", last_value[first_places[at]]}, {"w", 0}}));
    }
}

void TestJsonFiles::assigns_members_in_place() {
    Value target = Value::object({{"b", 1}, {"a", 2}, {"c", 3}});
    const Value source = Value::object({{"x", "new"}, {"a", "two"}, {"d", nullptr}, {"b", Value::array({1})}});
    kit::json::assign_members(target, source);
    std::vector<std::string> keys;
    for (auto it = target.begin(); it != target.end(); ++it) keys.push_back(it.key());
    QCOMPARE(keys, (std::vector<std::string>{"b", "a", "c", "x", "d"}));
    QCOMPARE(target["a"], Value("two"));
    QCOMPARE(target["b"], Value::array({1}));
    QCOMPARE(target["c"], Value(3));
    QVERIFY(target["d"].is_null());
}

// A value as text in the two forms the programs use: vondrel's settings and replies (null empty,
// lists in ASCII) and pelcora's profiles (null "None", lists as they are).
void TestJsonFiles::value_text_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("settings_text");
    QTest::addColumn<QString>("profile_text");
    QTest::newRow("null") << QByteArray("null") << "" << "None";
    QTest::newRow("text as it stands") << QByteArray(R"(" 52,5\u00b0 ")") << u" 52,5\u00b0 "_qs << u" 52,5\u00b0 "_qs;
    QTest::newRow("integers") << QByteArray("[-2, 18446744073709551615]") << "[-2,18446744073709551615]"
                              << "[-2,18446744073709551615]";
    QTest::newRow("unsigned beyond int64") << QByteArray("18446744073709551615") << "18446744073709551615"
                                           << "18446744073709551615";
    QTest::newRow("integral real keeps .0") << QByteArray("350.0") << "350.0" << "350.0";
    QTest::newRow("large real") << QByteArray("1e16") << "1e+16" << "1e+16";
    QTest::newRow("true") << QByteArray("true") << "True" << "True";
    QTest::newRow("list outside ASCII") << QByteArray(R"(["H\u03b1", 1])") << R"(["H\u03b1",1])" << u"[\"H\u03b1\",1]"_qs;
    QTest::newRow("object") << QByteArray(R"({"a": null})") << R"({"a":null})" << R"({"a":null})";
    // A lone surrogate is read as its three bytes, which are no UTF-8: each byte shows replaced, and
    // nothing is thrown.
    QTest::newRow("lone surrogate") << QByteArray(R"("a\ud800")") << u"a\ufffd\ufffd\ufffd"_qs << u"a\ufffd\ufffd\ufffd"_qs;
    QTest::newRow("lone surrogate in a list") << QByteArray(R"(["\ud800"])") << R"(["\ufffd\ufffd\ufffd"])"
                                              << u"[\"\ufffd\ufffd\ufffd\"]"_qs;
}

void TestJsonFiles::value_text() {
    QFETCH(QByteArray, json);
    QFETCH(QString, settings_text);
    QFETCH(QString, profile_text);
    const auto v = kit::json::parse(json);
    QVERIFY(v.ok());
    using kit::json::NestedText;
    using kit::json::NullText;
    QCOMPARE(kit::json::value_text(*v, NullText::Empty, NestedText::AsciiEscapes), settings_text);
    QCOMPARE(kit::json::value_text(*v, NullText::None, NestedText::AsIs), profile_text);
}

void TestJsonFiles::round_trip() {
    const QByteArray text = "{\r\n    \"Name\": \"M31 H\\u03b1\",\r\n    \"list\": [\r\n        1,\r\n        2.5\r\n    ],\r\n    \"n\": null\r\n}";
    auto r = kit::json::parse(text);
    QVERIFY(r);
    QCOMPARE(QByteArray::fromStdString(kit::json::write(r.value(), 4)), text);
}

void TestJsonFiles::atomic_write_replaces_whole_file() {
    testsupport::TempHome home;
    const QString path = home.path("f.json");
    QVERIFY(kit::io::write_atomic(path, "old contents that are long"));
    QVERIFY(kit::io::write_atomic(path, "new"));
    QCOMPARE(kit::io::read_whole(path).value(), QByteArray("new"));
    // No temporary file is left behind (the writer's are named ".f.json.quorvel-" and six more).
    QCOMPARE(QDir(home.home()).entryList({"*f.json*"}, QDir::Files | QDir::Hidden), QStringList{"f.json"});
}

void TestJsonFiles::atomic_write_failure_keeps_old_file() {
    testsupport::TempHome home;
    QDir(home.home()).mkdir("ro");
    const QString path = home.path("ro/f.json");
    QVERIFY(kit::io::write_atomic(path, "old"));
    QFile::setPermissions(home.path("ro"), QFile::ReadOwner | QFile::ExeOwner);
    const kit::Result<> written = kit::io::write_atomic(path, "new");
    const bool root = ::geteuid() == 0;
    if (!root) QVERIFY(!written.ok());
    QFile::setPermissions(home.path("ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!root) QCOMPARE(kit::io::read_whole(path).value(), QByteArray("old"));
    // A folder that does not exist is a reported failure, never a silent success.
    QVERIFY(!kit::io::write_atomic(home.path("missing/f.json"), "x").ok());
    const kit::Result<QByteArray> missing = kit::io::read_whole(home.path("missing/f.json"));
    QVERIFY(!missing);
    QVERIFY(!missing.error().isEmpty());
}

// Numbers read as the kit's general number parser reads their text: the nearest double, an integer
// past 64 bits as the nearest double, a value beyond the range as infinity or zero.
void TestJsonFiles::numbers_read_as_the_general_parser_reads_them_data() {
    QTest::addColumn<QByteArray>("text");
    for (const char* text :
         {"123.45", "1.5", "0.1", "-0.0", "0.30000000000000004", "2.2250738585072014e-308", "4.9e-324", "2e-324",
          "2.4703282292062328e-324", "1.7976931348623157e308", "1.7976931348623159e308", "1e400", "-1e400", "1e-400",
          "-1e-400", "0e99999999999999999999", "1e-99999999999999999999", "1E+2", "1e-0", "9007199254740993.0",
          "0.12345678901234567", "123456789012345678901234567890", "-9223372036854775809", "18446744073709551616",
          "1000000000000000000000000000000000000000000000000000000000000001e-40",
          "0.000000000000000000000000000000000000000000000000000000000000001e400"}) {
        QTest::newRow(text) << QByteArray(text);
    }
}

void TestJsonFiles::numbers_read_as_the_general_parser_reads_them() {
    QFETCH(QByteArray, text);
    const auto general = kit::text::parse_number(QString::fromLatin1(text));
    QVERIFY(general);
    const auto read = kit::json::parse("[" + text + "]");
    QVERIFY(read);
    const Value& v = read.value()[0];
    QVERIFY(v.is_number_float());
    const double d = v.get<double>();
    // Bit for bit: the sign of zero too.
    QVERIFY2(std::memcmp(&d, &*general, sizeof d) == 0,
             qPrintable(QString::fromStdString(kit::text::shortest(d) + " against " + kit::text::shortest(*general))));
}

QTEST_GUILESS_MAIN(TestJsonFiles)
#include "test_json_files.moc"
