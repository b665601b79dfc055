#include "conditions/autostart.h"
#include "conditions/placement.h"
#include "conditions/settings_file.h"

#include "io/atomic_file.h"
#include "support/file_limits.h"
#include "support/temp_home.h"
#include "support/time_bounds.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <climits>

#include <functional>
#include <limits>
#include <optional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using kit::json::Value;
using namespace vondrel;

Q_DECLARE_METATYPE(std::optional<QPoint>)

namespace {

const QByteArray DEFAULTS_TEXT =
    "{\r\n"
    "  \"latitude\": \"\",\r\n"
    "  \"longitude\": \"\",\r\n"
    "  \"refresh_minutes\": 5,\r\n"
    "  \"units\": \"metric\",\r\n"
    "  \"auto_location\": true,\r\n"
    "  \"allow_ip_fallback\": true,\r\n"
    "  \"always_on_top\": true,\r\n"
    "  \"autostart\": false,\r\n"
    "  \"last_loc_source\": \"\",\r\n"
    "  \"last_loc_time\": 0,\r\n"
    "  \"window_x\": null,\r\n"
    "  \"window_y\": null,\r\n"
    "  \"tray_popup_dx\": 220,\r\n"
    "  \"tray_popup_dy\": 80\r\n"
    "}";

constexpr uid_t NOBODY = 65534;

QByteArray read_all(const QString& path) {
    const kit::Result<QByteArray> bytes = kit::io::read_whole(path);
    return bytes ? *bytes : QByteArray("<missing>");
}

void write_bytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The defaults with one more setting, a text of `pad` characters.
Settings padded(qsizetype pad) {
    Settings cfg = default_config();
    cfg["pad"] = std::string(size_t(pad), 'n');
    return cfg;
}

// A valid settings object larger than any real settings file.
QByteArray oversized_settings() {
    return R"({"latitude": "52.52", "longitude": "13.42", "pad": ")" + QByteArray(kit::io::MAX_OWN_FILE_BYTES, ' ') + "\"}";
}

// Takes every place an unusable settings file at `path` could be kept in: folders with something in
// them, which can be neither written over nor replaced.
void fill_kept_places(const QString& path) {
    for (int n = 1; n <= MAX_KEPT_FILES; ++n) QVERIFY(QDir().mkpath(kept_file_path(path, n) + "/old"));
}

// Runs `job` as a user whom file permissions bind: this process when it is not root, otherwise a
// child that has become "nobody". Returns what `job` returns, or -1 when no such user can be had.
int as_normal_user(const std::function<int()>& job) {
    if (::geteuid() != 0) return job();
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) ::_exit(255);
        ::_exit(job());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

class TestSettingsFiles : public QObject {
    Q_OBJECT
private slots:
    void first_start_writes_the_defaults();
    void file_values_merge_over_the_defaults();
    void legacy_file_is_read_but_never_written();
    void unreadable_file_is_kept_aside_data();
    void unreadable_file_is_kept_aside();
    void unusable_file_is_moved_aside();
    void unmovable_file_is_kept_in_place();
    void every_kept_file_stays();
    void file_the_user_cannot_read_data();
    void file_the_user_cannot_read();
    void link_to_a_file_not_ours_is_moved_aside();
    void link_to_a_settings_file_is_written_through();
    void dangling_link_is_moved_aside_data();
    void dangling_link_is_moved_aside();
    void save_writes_exact_ascii_text();
    void failed_save_leaves_the_old_file();
    void without_documents_the_home_folder_serves();
    void home_from_the_password_database();
    void autostart_entry_created_and_removed();
    void autostart_failure_reports_the_file_error();
    void autostart_entry_starts_this_program_data();
    void autostart_entry_starts_this_program();
    void exec_quoting_data();
    void exec_quoting();
    void window_position_restore_data();
    void window_position_restore();
    void window_keeps_its_place_data();
    void window_keeps_its_place();
    void tray_popup_placement_data();
    void tray_popup_placement();
    void what_is_read_is_written_back_and_read_again();
    void text_that_grows_when_written_is_set_aside();
    void many_keys_load_in_linear_time();
    void placement_for_any_stored_number_data();
    void placement_for_any_stored_number();
    void stored_texts_plain_or_refused_data();
    void stored_texts_plain_or_refused();
    void a_passing_failure_sets_nothing_aside_data();
    void a_passing_failure_sets_nothing_aside();
    void a_passing_failure_of_the_legacy_file_writes_nothing();
    void a_fifo_in_the_settings_place_is_moved_aside();
    void kept_file_note_names_only_a_file_beside_the_settings_data();
    void kept_file_note_names_only_a_file_beside_the_settings();
    void autostart_entry_replaces_a_link_data();
    void autostart_entry_replaces_a_link();
    void saves_keep_the_users_files_beside_them();
};

void TestSettingsFiles::first_start_writes_the_defaults() {
    testsupport::TempHome home;
    const QString path = _config_path();
    QCOMPARE(path, home.documents() + "/Quorvel/vondrel/vondrel_config.json");
    QVERIFY(QFileInfo(home.documents() + "/Quorvel/vondrel").isDir());
    const Settings cfg = load_or_create_config(path, home.path("nowhere/vondrel_config.json"));
    QCOMPARE(cfg, default_config());
    QCOMPARE(read_all(path), DEFAULTS_TEXT);
}

void TestSettingsFiles::file_values_merge_over_the_defaults() {
    testsupport::TempHome home;
    const QString path = _config_path();
    const QByteArray text = R"({"extra": [1, {"a": null}], "units": "imperial", "units": "Imperial ", "latitude": 7})";
    write_bytes(path, text);
    const Settings cfg = load_or_create_config(path, QString());
    QCOMPARE(cfg.size(), size_t(15));
    QCOMPARE(cfg["units"], Value("Imperial "));  // the later of two equal keys wins
    QCOMPARE(cfg["latitude"], Value(7));          // no type is enforced
    QCOMPARE(cfg.begin().key(), std::string("latitude"));
    QCOMPARE(std::prev(cfg.end()).key(), std::string("extra"));  // unknown keys after the fourteen
    QCOMPARE(read_all(path), text);                          // not rewritten at start
    QVERIFY(!QFile::exists(path + ".bad"));
    QVERIFY(save_config(path, cfg));
    const QByteArray saved = read_all(path);
    QVERIFY(saved.startsWith("{\r\n  \"latitude\": 7,\r\n"));
    QVERIFY(saved.endsWith("  \"extra\": [\r\n    1,\r\n    {\r\n      \"a\": null\r\n    }\r\n  ]\r\n}"));
}

void TestSettingsFiles::legacy_file_is_read_but_never_written() {
    testsupport::TempHome home;
    const QString path = _config_path();
    const QString legacy = home.path("legacy_vondrel_config.json");
    write_bytes(legacy, R"({"latitude": "51.5", "refresh_minutes": 9})");
    Settings cfg = load_or_create_config(path, legacy);
    QCOMPARE(cfg["latitude"], Value("51.5"));
    QCOMPARE(cfg["refresh_minutes"], Value(9));
    QVERIFY(!QFile::exists(path));
    QVERIFY(save_config(path, cfg));
    QVERIFY(read_all(path).contains("\"latitude\": \"51.5\""));
    QCOMPARE(read_all(legacy), QByteArray(R"({"latitude": "51.5", "refresh_minutes": 9})"));
    // Both exist: only the settings file counts.
    write_bytes(legacy, R"({"latitude": "9"})");
    QCOMPARE(load_or_create_config(path, legacy)["latitude"], Value("51.5"));
}

void TestSettingsFiles::unreadable_file_is_kept_aside_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("array") << QByteArray("[1, 2]");
    QTest::newRow("not json") << QByteArray("{\"units\": ");
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf{\"units\": \"imperial\"}");
    QTest::newRow("not utf-8") << QByteArray("{\"latitude\": \"5\xff\"}");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("null") << QByteArray("null");
}

void TestSettingsFiles::unreadable_file_is_kept_aside() {
    QFETCH(QByteArray, bytes);
    testsupport::TempHome home;
    const QString path = _config_path();
    write_bytes(path, bytes);
    Settings cfg = load_or_create_config(path, QString());
    QCOMPARE(cfg, default_config());
    QCOMPARE(read_all(path), bytes);  // unchanged until the next save
    QCOMPARE(read_all(path + ".bad"), bytes);
    QVERIFY(save_config(path, cfg));
    QCOMPARE(read_all(path), DEFAULTS_TEXT);
    QCOMPARE(read_all(path + ".bad"), bytes);  // the user's bytes survive the save
}

void TestSettingsFiles::unusable_file_is_moved_aside() {
    // Larger than any settings file: not read, moved aside whole.
    {
        testsupport::TempHome home;
        const QString path = _config_path();
        const QByteArray big = oversized_settings();
        write_bytes(path, big);
        bool kept = true;
        QCOMPARE(load_or_create_config(path, QString(), &kept), default_config());
        QVERIFY(!kept);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(read_all(path + ".bad"), big);
        QVERIFY(save_config(path, default_config()));
        QCOMPARE(read_all(path), DEFAULTS_TEXT);
    }
    // A folder where the file belongs: moved aside with what it holds; the legacy file serves.
    {
        testsupport::TempHome home;
        const QString path = _config_path();
        QVERIFY(QDir().mkpath(path));
        write_bytes(path + "/inside", "mine");
        write_bytes(home.path("legacy.json"), R"({"units": "imperial"})");
        bool kept = true;
        QCOMPARE(load_or_create_config(path, home.path("legacy.json"), &kept)["units"], Value("imperial"));
        QVERIFY(!kept);
        QCOMPARE(read_all(path + ".bad/inside"), QByteArray("mine"));
        QVERIFY(save_config(path, default_config()));
        QCOMPARE(read_all(path), DEFAULTS_TEXT);
    }
}

void TestSettingsFiles::unmovable_file_is_kept_in_place() {
    // Where no kept file can be made (every place taken by a folder with something in it), the file
    // can be neither copied nor moved: loading says so and leaves it as it is.
    const QByteArray unusable[] = {oversized_settings(), QByteArray("{\"units\": ")};
    for (const QByteArray& bytes : unusable) {
        testsupport::TempHome home;
        const QString path = _config_path();
        write_bytes(path, bytes);
        fill_kept_places(path);
        bool kept = false;
        QCOMPARE(load_or_create_config(path, QString(), &kept), default_config());
        QVERIFY(kept);
        QCOMPARE(read_all(path), bytes);
        QVERIFY(QFileInfo(path + ".bad/old").isDir());
        QVERIFY(!QFileInfo::exists(kept_file_path(path, MAX_KEPT_FILES + 1)));
    }
    // A readable file with nothing wrong is never kept.
    testsupport::TempHome home;
    bool kept = true;
    load_or_create_config(_config_path(), QString(), &kept);
    QVERIFY(!kept);
    load_or_create_config(_config_path(), QString(), &kept);
    QVERIFY(!kept);
}

// A file kept before is never replaced: the next unusable one goes beside it (copied or moved, as it
// can), and the name given is the one written. The same file found again, no save since, is kept once.
void TestSettingsFiles::every_kept_file_stays() {
    testsupport::TempHome home;
    const QString path = _config_path();
    write_bytes(path + ".bad", "kept by hand");
    write_bytes(path, "[1, 2]");
    QString kept_as;
    bool in_place = true;
    load_or_create_config(path, QString(), &in_place, &kept_as);
    QVERIFY(!in_place);
    QCOMPARE(kept_as, path + ".bad-2");
    QCOMPARE(read_all(path + ".bad"), QByteArray("kept by hand"));
    QCOMPARE(read_all(path + ".bad-2"), QByteArray("[1, 2]"));
    // Not saved since: the same bytes, the same kept file.
    kept_as.clear();
    load_or_create_config(path, QString(), &in_place, &kept_as);
    QCOMPARE(kept_as, path + ".bad-2");
    QVERIFY(!QFileInfo::exists(path + ".bad-3"));
    // Another unusable file, then one that can only be moved (a folder).
    write_bytes(path, "{\"units\": ");
    load_or_create_config(path, QString(), &in_place, &kept_as);
    QCOMPARE(kept_as, path + ".bad-3");
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(path + "/inside"));
    load_or_create_config(path, QString(), &in_place, &kept_as);
    QVERIFY(!in_place);
    QCOMPARE(kept_as, path + ".bad-4");
    QVERIFY(QFileInfo(path + ".bad-4/inside").isDir());
    QCOMPARE(read_all(path + ".bad"), QByteArray("kept by hand"));
    QCOMPARE(read_all(path + ".bad-2"), QByteArray("[1, 2]"));
    QCOMPARE(read_all(path + ".bad-3"), QByteArray("{\"units\": "));
}

void TestSettingsFiles::file_the_user_cannot_read_data() {
    QTest::addColumn<int>("file_mode");
    QTest::addColumn<int>("folder_mode");
    QTest::addColumn<bool>("kept");  // else moved to .bad
    QTest::newRow("write only") << 0200 << 0700 << false;
    QTest::newRow("no rights at all") << 0000 << 0700 << false;
    QTest::newRow("write only, folder read-only") << 0200 << 0500 << true;
}

void TestSettingsFiles::file_the_user_cannot_read() {
    QFETCH(int, file_mode);
    QFETCH(int, folder_mode);
    QFETCH(bool, kept);
    // A folder of the user's own that the child (when this runs as root) can reach.
    QTemporaryDir base;
    QVERIFY(base.isValid());
    QVERIFY(::chmod(QFile::encodeName(base.path()).constData(), 0755) == 0);
    const QString folder = base.path() + "/vondrel";
    const QString path = folder + "/vondrel_config.json";
    QVERIFY(QDir().mkpath(folder));
    const QByteArray mine = R"({"latitude": "52.52", "units": "imperial"})";
    write_bytes(path, mine);
    if (::geteuid() == 0) {
        QVERIFY(::chown(QFile::encodeName(folder).constData(), NOBODY, NOBODY) == 0);
        QVERIFY(::chown(QFile::encodeName(path).constData(), NOBODY, NOBODY) == 0);
    }
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(file_mode)) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folder_mode)) == 0);
    const int outcome = as_normal_user([&] {
        bool keep = false;
        const Settings cfg = load_or_create_config(path, base.path() + "/none.json", &keep);
        return (cfg == default_config() ? 2 : 0) + (keep ? 1 : 0);
    });
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
    if (outcome < 0) QSKIP("no user whom file permissions bind");
    QCOMPARE(outcome, 2 + (kept ? 1 : 0));  // the defaults serve; kept or not
    const QString left = kept ? path : path + ".bad";
    QCOMPARE(QFileInfo::exists(path + ".bad"), !kept);
    QCOMPARE(QFileInfo::exists(path), kept);
    QVERIFY(::chmod(QFile::encodeName(left).constData(), 0600) == 0);
    QCOMPARE(read_all(left), mine);
}

void TestSettingsFiles::save_writes_exact_ascii_text() {
    testsupport::TempHome home;
    const QString path = _config_path();
    Settings cfg = load_or_create_config(path, QString());
    cfg["latitude"] = "52.52\xc2\xb0";
    cfg["longitude"] = "13.4\"\\";
    cfg["refresh_minutes"] = 5.0;
    QVERIFY(save_config(path, cfg));
    const QByteArray text = read_all(path);
    QVERIFY(text.startsWith("{\r\n  \"latitude\": \"52.52\\u00b0\",\r\n  \"longitude\": \"13.4\\\"\\\\\",\r\n"
                            "  \"refresh_minutes\": 5.0,\r\n"));
    QVERIFY(!text.endsWith("\n"));
    for (char c : text) QVERIFY(static_cast<unsigned char>(c) < 0x80);
    QCOMPARE(load_or_create_config(path, QString()), cfg);
}

void TestSettingsFiles::link_to_a_file_not_ours_is_moved_aside() {
    testsupport::TempHome home;
    const QString path = _config_path();
    QVERIFY(QDir().mkpath(home.path("elsewhere")));
    const QString target = home.path("elsewhere/passwd");
    QVERIFY(QFile::copy("/etc/passwd", target));
    const QByteArray original = read_all(target);
    QVERIFY(QFile::link(target, path));

    bool kept_in_place = true;
    QString kept_as;
    Settings cfg = load_or_create_config(path, QString(), &kept_in_place, &kept_as);
    QCOMPARE(cfg, default_config());
    QVERIFY(!kept_in_place);
    QCOMPARE(kept_as, path + ".bad");
    // The link itself went aside, still pointing where it did.
    QVERIFY(!QFileInfo(path).exists() && !QFileInfo(path).isSymLink());
    QCOMPARE(QFileInfo(path + ".bad").symLinkTarget(), target);
    cfg["units"] = "imperial";
    QVERIFY(save_config(path, cfg));
    QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
    QVERIFY(read_all(path).contains("\"units\": \"imperial\""));
    QCOMPARE(read_all(target), original);

    // The next unusable file goes beside the link now standing at .bad, never through it.
    write_bytes(path, "[1, 2]");
    load_or_create_config(path, QString(), &kept_in_place, &kept_as);
    QCOMPARE(kept_as, path + ".bad-2");
    QCOMPARE(read_all(path + ".bad-2"), QByteArray("[1, 2]"));
    QCOMPARE(QFileInfo(path + ".bad").symLinkTarget(), target);
    QCOMPARE(read_all(target), original);
}

void TestSettingsFiles::link_to_a_settings_file_is_written_through() {
    testsupport::TempHome home;
    const QString path = _config_path();
    QVERIFY(QDir().mkpath(home.path("dotfiles")));
    const QString target = home.path("dotfiles/vondrel_config.json");
    write_bytes(target, R"({"units": "imperial"})");
    QVERIFY(QFile::link(target, path));
    QString kept_as;
    Settings cfg = load_or_create_config(path, QString(), nullptr, &kept_as);
    QVERIFY(kept_as.isEmpty());
    QCOMPARE(cfg["units"], Value("imperial"));
    cfg["latitude"] = "52.52";
    QVERIFY(save_config(path, cfg));
    QCOMPARE(QFileInfo(path).symLinkTarget(), target);
    QCOMPARE(read_all(target), config_text(cfg));
    QVERIFY(!QFileInfo::exists(path + ".bad"));
}

void TestSettingsFiles::dangling_link_is_moved_aside_data() {
    QTest::addColumn<QString>("target");  // relative to the home folder
    QTest::addColumn<bool>("with_legacy");
    QTest::newRow("to another folder") << "elsewhere/config.json" << false;
    QTest::newRow("to a missing folder") << "gone/deeper/config.json" << false;
    QTest::newRow("beside it") << "Documents/Quorvel/vondrel/other.json" << false;
    QTest::newRow("with a legacy file") << "elsewhere/config.json" << true;
}

// A link that points nowhere is no settings file: it goes aside like any other, and neither the
// first start nor a later save creates the file it names.
void TestSettingsFiles::dangling_link_is_moved_aside() {
    QFETCH(QString, target);
    QFETCH(bool, with_legacy);
    testsupport::TempHome home;
    const QString path = _config_path();
    QVERIFY(QDir().mkpath(home.path("elsewhere")));
    const QString aim = home.path(target);
    QVERIFY(QFile::link(aim, path));
    const QString legacy = home.path("legacy.json");
    if (with_legacy) write_bytes(legacy, R"({"units": "imperial"})");

    bool kept_in_place = true;
    QString kept_as;
    Settings cfg = load_or_create_config(path, legacy, &kept_in_place, &kept_as);
    QCOMPARE(cfg["units"], Value(with_legacy ? "imperial" : "metric"));
    QVERIFY(!kept_in_place);
    QCOMPARE(kept_as, path + ".bad");
    QCOMPARE(QFileInfo(path + ".bad").symLinkTarget(), aim);
    QVERIFY(!QFileInfo::exists(aim));
    QVERIFY(!QFileInfo(path).isSymLink());
    cfg["latitude"] = "52.52";
    QVERIFY(save_config(path, cfg));
    QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
    QVERIFY(!QFileInfo::exists(aim));
    if (with_legacy) QCOMPARE(read_all(legacy), QByteArray(R"({"units": "imperial"})"));
}

void TestSettingsFiles::failed_save_leaves_the_old_file() {
    testsupport::TempHome home;
    // Root too is held to the folder's permissions here.
    testsupport::PermissionBitsHold held;
    QVERIFY(held.isActive());
    const QString path = _config_path();
    Settings cfg = load_or_create_config(path, QString());
    const QString folder = QFileInfo(path).path();
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    cfg["units"] = "imperial";
    const kit::Result<> saved = save_config(path, cfg);
    QVERIFY(!saved);
    QCOMPARE(saved.error_code(), EACCES);
    QCOMPARE(kit::io::failure_words(saved.failure()), QStringLiteral("no permission"));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(read_all(path), DEFAULTS_TEXT);
}

void TestSettingsFiles::without_documents_the_home_folder_serves() {
    testsupport::TempHome home(false);
    QCOMPARE(_config_path(), home.home() + "/Quorvel/vondrel/vondrel_config.json");
}

// Without HOME (unset or empty) the settings file and the autostart entry are still under the
// user's home, never at the root (the paths are only computed: the real home is not written to).
void TestSettingsFiles::home_from_the_password_database() {
    const QString own = testsupport::password_database_home();
    if (own.isEmpty() || own == "/") QSKIP("the password database names no home folder for this user");
    for (bool empty : {false, true}) {
        testsupport::TempHome home;
        home.drop_home(empty);
        QCOMPARE(_documents_dir(), testsupport::password_database_documents());
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(autostart_folder(), own + "/.config/autostart");
    }
}

void TestSettingsFiles::autostart_entry_created_and_removed() {
    testsupport::TempHome home;
    QVERIFY(QDir(home.path(".config/autostart")).removeRecursively());
    const QString entry = home.path(".config/autostart/vondrel.desktop");
    const QString cmd = exec_quote("/opt/night sky/vondrel");
    const kit::Result<> enabled = set_autostart(true, "vondrel", cmd);
    QVERIFY2(enabled.ok(), qPrintable(enabled.error()));
    QCOMPARE(read_all(entry), QByteArray("[Desktop Entry]\nType=Application\nName=vondrel\n"
                                         "TryExec=/opt/night sky/vondrel\n"
                                         "Exec=\"/opt/night sky/vondrel\"\nTerminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n"));
    // Enabling again replaces the entry with the new path.
    QVERIFY(set_autostart(true, "vondrel", exec_quote("/new/vondrel")).ok());
    QVERIFY(read_all(entry).contains("\nExec=\"/new/vondrel\"\n"));
    QVERIFY(read_all(entry).contains("\nTryExec=/new/vondrel\n"));
    QVERIFY(set_autostart(false, "vondrel", cmd).ok());
    QVERIFY(!QFile::exists(entry));
    const kit::Result<> gone = set_autostart(false, "vondrel", cmd);  // already gone: success
    QVERIFY(gone.ok());
    QVERIFY(gone.error().isEmpty());
    // A link left where the entry belongs, pointing nowhere, goes too.
    QVERIFY(QFile::link(home.path("nowhere.desktop"), entry));
    QVERIFY(set_autostart(false, "vondrel", cmd).ok());
    QVERIFY(!QFileInfo(entry).isSymLink());
    QVERIFY(get_autostart_cmd().startsWith('"'));
    QVERIFY(get_autostart_cmd().contains("test_settings_files"));
}

void TestSettingsFiles::autostart_failure_reports_the_file_error() {
    testsupport::TempHome home;
    write_bytes(home.path(".config/autostart"), "a file where the folder belongs");
    const kit::Result<> enabled = set_autostart(true, "vondrel", "\"/x\"");
    QVERIFY(!enabled.ok());
    QVERIFY(!enabled.error().isEmpty());
}

// An installed vondrel (its command on the PATH leads to it) is started by that command with the
// launcher's icon; one from a build folder, or one beside another install, by its own path with the
// icon file beside it.
void TestSettingsFiles::autostart_entry_starts_this_program_data() {
    QTest::addColumn<QString>("path_var");
    QTest::addColumn<bool>("icon_file");
    QTest::addColumn<bool>("by_command");
    QTest::newRow("installed") << "empty:bin" << true << true;
    QTest::newRow("installed, no icon file") << "bin" << false << true;
    QTest::newRow("build folder") << "empty" << true << false;
    QTest::newRow("build folder without an icon file") << "empty" << false << false;
    QTest::newRow("another vondrel on the PATH") << "other:bin" << true << false;
}

void TestSettingsFiles::autostart_entry_starts_this_program() {
    QFETCH(QString, path_var);
    QFETCH(bool, icon_file);
    QFETCH(bool, by_command);
    testsupport::TempHome home;
    // A program folder as the build and the install lay it out, its command linked from bin/, and
    // another program of the same name in other/.
    const QString exe = home.path("night sky/vondrel/vondrel");
    for (const char* folder : {"night sky/vondrel/_internal/.assets", "bin", "other", "empty"})
        QVERIFY(QDir().mkpath(home.path(folder)));
    for (const QString& program : {exe, home.path("other/vondrel")}) {
        write_bytes(program, "#!/bin/sh\n");
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QVERIFY(QFile::link("../night sky/vondrel/vondrel", home.path("bin/vondrel")));
    const QString icon = home.path("night sky/vondrel/_internal/.assets/vondrel.ico");
    if (icon_file) write_bytes(icon, "icon");
    QStringList dirs;
    for (const QString& d : path_var.split(':')) dirs << home.path(d);
    const QByteArray old_path = qgetenv("PATH");
    qputenv("PATH", dirs.join(':').toLocal8Bit());
    const QString cmd = autostart_cmd(exe);
    const QString shown = autostart_icon(exe);
    qputenv("PATH", old_path);

    QCOMPARE(cmd, by_command ? QStringLiteral("vondrel") : exec_quote(exe));
    QCOMPARE(shown, by_command ? QStringLiteral("pelnor.vondrel.2_0_0") : icon_file ? icon : QString());
    QVERIFY(set_autostart(true, "vondrel", cmd, shown).ok());
    const QByteArray entry = read_all(home.path(".config/autostart/vondrel.desktop"));
    QVERIFY2(entry.contains("\nExec=" + QFile::encodeName(cmd) + '\n'), entry.constData());
    // Once the program is gone (the package removed), the session skips the entry at login.
    const QString program = by_command ? QStringLiteral("vondrel") : exe;
    QVERIFY2(entry.contains("\nTryExec=" + QFile::encodeName(program) + '\n'), entry.constData());
    QCOMPARE(entry.contains("\nIcon=" + QFile::encodeName(shown) + '\n'), !shown.isEmpty());
    QCOMPARE(entry.contains("Icon="), !shown.isEmpty());
}

void TestSettingsFiles::exec_quoting_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("quoted");
    QTest::addColumn<QByteArray>("exec_line");
    QTest::addColumn<QByteArray>("try_exec_line");
    QTest::newRow("plain") << "/usr/bin/vondrel" << "\"/usr/bin/vondrel\"" << QByteArray("Exec=\"/usr/bin/vondrel\"\n")
                           << QByteArray("\nTryExec=/usr/bin/vondrel\n");
    QTest::newRow("quote and dollar") << "/a\"b$c`d" << "\"/a\\\"b\\$c\\`d\"" << QByteArray("Exec=\"/a\\\\\"b\\\\$c\\\\`d\"\n")
                                      << QByteArray("\nTryExec=/a\"b$c`d\n");
    QTest::newRow("backslash") << "/a\\b" << "\"/a\\\\b\"" << QByteArray("Exec=\"/a\\\\\\\\b\"\n")
                               << QByteArray("\nTryExec=/a\\\\b\n");
    QTest::newRow("percent") << "/100%/v" << "\"/100%%/v\"" << QByteArray("Exec=\"/100%%/v\"\n")
                             << QByteArray("\nTryExec=/100%/v\n");
    // A line break in the path never starts a line (a key) of its own in the entry.
    QTest::newRow("line break") << "/a\nHidden=true" << "\"/a\nHidden=true\""
                                << QByteArray("Exec=\"/a\\nHidden=true\"\n") << QByteArray("\nTryExec=/a\\nHidden=true\n");
    QTest::newRow("carriage return") << "/a\rHidden=true" << "\"/a\rHidden=true\""
                                     << QByteArray("Exec=\"/a\\rHidden=true\"\n") << QByteArray("\nTryExec=/a\\rHidden=true\n");
}

void TestSettingsFiles::exec_quoting() {
    QFETCH(QString, path);
    QFETCH(QString, quoted);
    QFETCH(QByteArray, exec_line);
    QFETCH(QByteArray, try_exec_line);
    QCOMPARE(exec_quote(path), quoted);
    QCOMPARE(exec_program(quoted), path);
    const QByteArray entry = autostart_entry_text("vondrel", quoted);
    QVERIFY(entry.contains(exec_line));
    QVERIFY2(entry.contains(try_exec_line), entry.constData());
}

void TestSettingsFiles::window_position_restore_data() {
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<QList<QRect>>("areas");
    QTest::addColumn<QPoint>("expected");
    const QRect primary(0, 0, 1920, 1040);
    QTest::newRow("on screen") << QPoint(100, 200) << QList<QRect>{primary} << QPoint(100, 200);
    QTest::newRow("far right") << QPoint(5000, 5000) << QList<QRect>{primary} << QPoint(1429, 783);
    QTest::newRow("far left") << QPoint(-3000, -3000) << QList<QRect>{primary} << QPoint(10, 10);
    QTest::newRow("second monitor") << QPoint(-1500, 300) << QList<QRect>{primary, QRect(-1920, 0, 1920, 1040)}
                                    << QPoint(-1500, 300);
    QTest::newRow("one past the edge") << QPoint(1920, 0) << QList<QRect>{primary} << QPoint(1429, 10);
    // Only the whole window on the screens is left where it is.
    QTest::newRow("corner alone on the screen") << QPoint(1919, 1039) << QList<QRect>{primary} << QPoint(1429, 783);
    QTest::newRow("a larger screen's place on 1366x768") << QPoint(1300, 700) << QList<QRect>{QRect(0, 0, 1366, 768)}
                                                         << QPoint(875, 511);
    QTest::newRow("one pixel over the right edge") << QPoint(1441, 200) << QList<QRect>{primary} << QPoint(1429, 200);
    QTest::newRow("flush with the right and bottom edges") << QPoint(1440, 794) << QList<QRect>{primary}
                                                           << QPoint(1440, 794);
    QTest::newRow("across two monitors") << QPoint(-200, 300) << QList<QRect>{primary, QRect(-1920, 0, 1920, 1040)}
                                         << QPoint(-200, 300);
    // A second monitor beside the first but shorter: their bounding box holds a corner no screen
    // shows, below it, above it or on the left.
    const QList<QRect> short_right{primary, QRect(1920, 0, 1280, 600)};
    QTest::newRow("across the seam of a shorter monitor") << QPoint(1800, 100) << short_right << QPoint(1800, 100);
    QTest::newRow("partly below a shorter monitor") << QPoint(1700, 500) << short_right << QPoint(1429, 500);
    QTest::newRow("partly above a lower monitor") << QPoint(1700, 300)
                                                  << QList<QRect>{primary, QRect(1920, 440, 1280, 600)} << QPoint(1429, 300);
    QTest::newRow("partly below a shorter monitor on the left") << QPoint(-200, 500)
                                                                << QList<QRect>{primary, QRect(-1280, 0, 1280, 600)}
                                                                << QPoint(10, 500);
    QTest::newRow("off the bottom of the second monitor") << QPoint(-1000, 900)
                                                          << QList<QRect>{primary, QRect(-1920, 0, 1920, 1040)}
                                                          << QPoint(-1000, 783);
    QTest::newRow("a screen smaller than the window") << QPoint(50, 50) << QList<QRect>{QRect(0, 0, 400, 200)}
                                                      << QPoint(0, 0);
    QTest::newRow("the ends of int") << QPoint(INT_MAX, INT_MIN) << QList<QRect>{primary} << QPoint(1429, 10);
    QTest::newRow("the other ends of int") << QPoint(INT_MIN, INT_MAX) << QList<QRect>{primary} << QPoint(10, 783);
}

void TestSettingsFiles::window_position_restore() {
    QFETCH(QPoint, stored);
    QFETCH(QList<QRect>, areas);
    QFETCH(QPoint, expected);
    QCOMPARE(restored_position(stored, QSize(480, 246), areas, areas.first()), std::optional<QPoint>(expected));
    QCOMPARE(restored_position(stored, QSize(480, 246), {}, QRect()), std::optional<QPoint>());
}

// Where the window stands at a size, put at `anchor` with the base size 480 x 246 on a 1920 x 1040
// work area at (0, 0).
void TestSettingsFiles::window_keeps_its_place_data() {
    QTest::addColumn<QPoint>("anchor");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("room to grow") << QPoint(100, 200) << QSize(900, 300) << QPoint(100, 200);
    QTest::newRow("flush right, grown") << QPoint(1440, 200) << QSize(639, 246) << QPoint(1281, 200);
    QTest::newRow("flush right, base width again") << QPoint(1440, 200) << QSize(480, 246) << QPoint(1440, 200);
    // It grows to the left from its own right edge, 40 px from the screen's.
    QTest::newRow("near the edge, grown") << QPoint(1400, 200) << QSize(700, 246) << QPoint(1180, 200);
    QTest::newRow("as wide as the screen") << QPoint(1440, 200) << QSize(1920, 246) << QPoint(0, 200);
    QTest::newRow("flush with the bottom, taller") << QPoint(300, 794) << QSize(480, 300) << QPoint(300, 740);
    QTest::newRow("put over the edge, grown") << QPoint(1600, 200) << QSize(700, 246) << QPoint(1220, 200);
    QTest::newRow("reaching into a screen on the left") << QPoint(-200, 200) << QSize(480, 246) << QPoint(-200, 200);
}

void TestSettingsFiles::window_keeps_its_place() {
    QFETCH(QPoint, anchor);
    QFETCH(QSize, size);
    QFETCH(QPoint, expected);
    QCOMPARE(kept_in_place(anchor, QSize(480, 246), size, QRect(0, 0, 1920, 1040)), expected);
}

void TestSettingsFiles::tray_popup_placement_data() {
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("dx");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("defaults") << QPoint(1800, 1030) << QSize(160, 150) << 220 << QPoint(1580, 800);
    QTest::newRow("top left corner") << QPoint(0, 0) << QSize(160, 150) << 220 << QPoint(6, 6);
    QTest::newRow("right edge") << QPoint(1919, 1039) << QSize(160, 150) << -500 << QPoint(1753, 809);
    QTest::newRow("wider than the area") << QPoint(900, 500) << QSize(2000, 150) << 220 << QPoint(6, 270);
}

void TestSettingsFiles::tray_popup_placement() {
    QFETCH(QPoint, cursor);
    QFETCH(QSize, size);
    QFETCH(int, dx);
    QFETCH(QPoint, expected);
    const QRect area(0, 0, 1920, 1040);
    const QPoint p = popup_position(cursor, size, area, dx, 80);
    QCOMPARE(p, expected);
    if (size.width() <= area.width() - 12) {
        QVERIFY(p.x() >= area.left() + 6 && p.x() + size.width() <= area.right() - 6);
        QVERIFY(p.y() >= area.top() + 6 && p.y() + size.height() <= area.bottom() - 6);
    }
}

// Every file a save writes loads again, also after the saves the widget makes by itself (its position,
// a located site), so it never ends in "Settings not saved"; a save that would not load again is
// refused before anything is written, and such a file made by hand is set aside at start.
void TestSettingsFiles::what_is_read_is_written_back_and_read_again() {
    testsupport::TempHome home;
    const QString path = _config_path();
    // The longest settings a save writes, found by trying.
    qsizetype written = 0, refused = 2 * kit::io::MAX_OWN_FILE_BYTES;
    QVERIFY(save_config(path, padded(written)));
    QVERIFY(!save_config(path, padded(refused)));
    while (refused - written > 1) {
        const qsizetype pad = (written + refused) / 2;
        (save_config(path, padded(pad)) ? written : refused) = pad;
    }
    QVERIFY(written > kit::io::MAX_OWN_FILE_BYTES - 4096);

    QVERIFY(save_config(path, padded(written)));
    QVERIFY(read_all(path).size() <= kit::io::MAX_OWN_FILE_BYTES);
    bool kept = true;
    Settings cfg = load_or_create_config(path, QString(), &kept);
    QVERIFY(!kept);
    QVERIFY(!QFile::exists(path + ".bad"));
    QCOMPARE(cfg, padded(written));
    // The widget's own values at their longest.
    cfg["window_x"] = INT32_MIN;
    cfg["window_y"] = INT32_MIN;
    cfg["latitude"] = "-89.999999";
    cfg["longitude"] = "-179.999999";
    cfg["last_loc_source"] = "WinRT";
    cfg["last_loc_time"] = std::int64_t(4102444800);
    cfg["autostart"] = true;
    QVERIFY(save_config(path, cfg));
    QCOMPARE(load_or_create_config(path, QString(), &kept), cfg);
    QVERIFY(!kept);

    // One character more: refused with its reason, the file as it was.
    const QByteArray before = read_all(path);
    const kit::Result<> over = save_config(path, padded(written + 1));
    QVERIFY(!over);
    QCOMPARE(over.error(), QString("settings too large (over 1 MiB)"));
    QCOMPARE(read_all(path), before);
    // The same settings as a file made by hand: within 1 MiB as read, but not used, and kept.
    const QByteArray by_hand = config_text(padded(written + 1));
    QVERIFY(by_hand.size() <= kit::io::MAX_OWN_FILE_BYTES);
    write_bytes(path, by_hand);
    QCOMPARE(load_or_create_config(path, QString(), &kept), default_config());
    QVERIFY(!kept);
    QCOMPARE(read_all(path + ".bad"), by_hand);
}

// Raw non-ASCII text takes three times its bytes when written with escapes.
void TestSettingsFiles::text_that_grows_when_written_is_set_aside() {
    testsupport::TempHome home;
    const QString path = _config_path();
    // 1,000,034 bytes as read, 3,000,034 as the widget would write them.
    const QByteArray cyrillic = R"({"latitude": "52.52", "note": ")" + QByteArray("\xd0\x96").repeated(500000) + "\"}";
    write_bytes(path, cyrillic);
    bool kept = true;
    QString kept_as;
    QCOMPARE(load_or_create_config(path, QString(), &kept, &kept_as), default_config());
    QVERIFY(!kept);
    QCOMPARE(kept_as, path + ".bad");
    QCOMPARE(read_all(path + ".bad"), cyrillic);
    // A tenth of it is used, and written back as it loads.
    QFile::remove(path + ".bad");
    const QByteArray smaller = R"({"latitude": "52.52", "note": ")" + QByteArray("\xd0\x96").repeated(50000) + "\"}";
    write_bytes(path, smaller);
    const Settings cfg = load_or_create_config(path, QString(), &kept);
    QCOMPARE(cfg["note"].get<std::string>().size(), size_t(100000));
    QVERIFY(save_config(path, cfg));
    QCOMPARE(load_or_create_config(path, QString(), &kept), cfg);
    QVERIFY(!QFile::exists(path + ".bad"));
}

// 1 MiB of small settings loads in moments, each in the file's order after the fourteen.
void TestSettingsFiles::many_keys_load_in_linear_time() {
    testsupport::TempHome home;
    const QString path = _config_path();
    // As the widget writes it, with room left for the widget's own values.
    QByteArray text = DEFAULTS_TEXT.chopped(3);
    text.replace("\"metric\"", "\"imperial\"");
    int keys = 0;
    while (text.size() < kit::io::MAX_OWN_FILE_BYTES - 4096) text += ",\r\n  \"k" + QByteArray::number(keys++) + "\": 0";
    text += "\r\n}";
    write_bytes(path, text);
    testsupport::CpuTimer timer;
    const Settings cfg = load_or_create_config(path, QString());
    const qint64 ms = timer.elapsed();
    // Reading this took minutes when each key was looked up among all before it.
    QVERIFY2(ms < testsupport::wait_bound_ms(1000), qPrintable(QStringLiteral("%1 ms").arg(ms)));
    QCOMPARE(int(cfg.size()), 14 + keys);
    QCOMPARE(cfg["units"], Value("imperial"));
    QCOMPARE(std::next(cfg.begin(), 14).key(), std::string("k0"));
    QCOMPARE(std::prev(cfg.end()).key(), "k" + std::to_string(keys - 1));
    QVERIFY(!QFile::exists(path + ".bad"));
    QCOMPARE(config_text(cfg), text);
}

void TestSettingsFiles::placement_for_any_stored_number_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QPoint>("popup");                // at the cursor (1800, 1000)
    QTest::addColumn<std::optional<QPoint>>("window");  // the stored position as read
    const QPoint right_bottom(1713, 913);  // 1919 - 200 - 6, 1039 - 120 - 6
    const std::optional<QPoint> none;
    QTest::newRow("defaults") << QByteArray("{}") << QPoint(1580, 800) << none;
    QTest::newRow("far below") << QByteArray(R"({"tray_popup_dy": -1e20})") << QPoint(1580, right_bottom.y()) << none;
    QTest::newRow("far above") << QByteArray(R"({"tray_popup_dy": 1e20})") << QPoint(1580, 6) << none;
    QTest::newRow("far left, 64-bit") << QByteArray(R"({"tray_popup_dx": 9223372036854775807})") << QPoint(6, 800) << none;
    QTest::newRow("far right, 64-bit") << QByteArray(R"({"tray_popup_dx": -9223372036854775808})") << QPoint(right_bottom.x(), 800) << none;
    QTest::newRow("text and null") << QByteArray(R"({"tray_popup_dx": null, "tray_popup_dy": " 12 "})") << QPoint(1580, 868) << none;
    QTest::newRow("stored far off") << QByteArray(R"({"window_x": -1e300, "window_y": 18446744073709551615})") << QPoint(1580, 800)
                                    << std::optional<QPoint>(QPoint(std::numeric_limits<int>::min() / 4, std::numeric_limits<int>::max() / 4));
    QTest::newRow("stored half") << QByteArray(R"({"window_x": 300, "window_y": "top"})") << QPoint(1580, 800) << none;
}

// Whatever number the file holds, the popup opens inside the work area and the stored position
// reads as a point the screens can be searched for.
void TestSettingsFiles::placement_for_any_stored_number() {
    QFETCH(QByteArray, settings);
    QFETCH(QPoint, popup);
    QFETCH(std::optional<QPoint>, window);
    testsupport::TempHome home;
    write_bytes(_config_path(), settings);
    const Settings cfg = load_or_create_config(_config_path(), QString());
    const QRect area(0, 0, 1920, 1040);
    const QPoint offset = popup_offset(cfg);
    QCOMPARE(popup_position(QPoint(1800, 1000), QSize(200, 120), area, offset.x(), offset.y()), popup);
    QCOMPARE(stored_window_position(cfg), window);
    if (window) QCOMPARE(restored_position(*window, QSize(480, 246), {area}, area), std::optional<QPoint>(QPoint(10, 783)));

    // The arithmetic itself holds for every int, not only for the range the settings are read into.
    const int most = std::numeric_limits<int>::max();
    const int least = std::numeric_limits<int>::min();
    QCOMPARE(popup_position(QPoint(1800, 1000), QSize(200, 120), area, least, least), QPoint(1713, 913));
    QCOMPARE(popup_position(QPoint(least, most), QSize(200, 120), area, most, least), QPoint(6, 913));
    QCOMPARE(popup_position(QPoint(most, least), QSize(200, 120), area, least, most), QPoint(1713, 6));
    QCOMPARE(clamp_into(QPoint(most, most), QSize(most, most), QRect(QPoint(least, least), QPoint(least + 5, least + 5)), 10),
             QPoint(least + 10, least + 10));
}

void TestSettingsFiles::stored_texts_plain_or_refused_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value");  // as JSON
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("text");  // as read, when usable
    QTest::newRow("latitude as written") << "latitude" << QByteArray(R"("46.948090")") << true << "46.948090";
    QTest::newRow("latitude as a number") << "latitude" << QByteArray("-46.9") << true << "-46.9";
    QTest::newRow("latitude with blanks") << "latitude" << QByteArray(R"(" +46.9 ")") << true << "+46.9";
    QTest::newRow("latitude null") << "latitude" << QByteArray("null") << true << "";
    QTest::newRow("latitude turned around") << "latitude" << QByteArray(R"("\u202e46.9")") << false << "";
    QTest::newRow("longitude with an isolate") << "longitude" << QByteArray(R"("7.4474\u2066")") << false << "";
    QTest::newRow("latitude with a NUL") << "latitude" << QByteArray(R"("46.9480\u0000")") << false << "";
    QTest::newRow("latitude with a unit") << "latitude" << QByteArray(R"("46.9N")") << false << "";
    QTest::newRow("exponent") << "longitude" << QByteArray(R"("1e2")") << false << "";
    QTest::newRow("huge number") << "longitude" << QByteArray("1e300") << false << "";
    QTest::newRow("32 digits") << "latitude" << "\"" + QByteArray(32, '1') + "\"" << true << QString(32, '1');
    QTest::newRow("33 digits") << "latitude" << "\"" + QByteArray(33, '1') + "\"" << false << "";
    QTest::newRow("source with controls") << "last_loc_source" << QByteArray(R"("\u202eI\u0000P\u0007")") << true << "IP";
    QTest::newRow("source, a line break") << "last_loc_source" << QByteArray(R"("Win\nRT")") << true << "Win RT";
    QTest::newRow("source of 16") << "last_loc_source" << "\"" + QByteArray(16, 'S') + "\"" << true << QString(16, 'S');
    QTest::newRow("source of 17") << "last_loc_source" << "\"" + QByteArray(17, 'S') + "\"" << false << "";
    QTest::newRow("source of 16 non-ASCII") << "last_loc_source" << "\"" + QByteArray("\xc3\x9f").repeated(16) + "\"" << true
                                           << QString(16, QChar(0xdf));
    QTest::newRow("source of 1 MB") << "last_loc_source" << "\"" + QByteArray(1000000, 'S') + "\"" << false << "";
    QTest::newRow("units of 17") << "units" << QByteArray(R"("imperial         ")") << false << "metric";
}

// Texts of the settings file are read as the widget writes them: a coordinate that is no plain
// number, or a text longer than the widget's own, is of the wrong type and its default serves; a
// text shown loses its direction and control characters.
void TestSettingsFiles::stored_texts_plain_or_refused() {
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(bool, usable);
    QFETCH(QString, text);
    Settings cfg = default_config();
    cfg[key.toStdString()] = Value::parse(value.toStdString());
    Key which = Key::Latitude;
    for (const SettingDef& def : settings_table())
        if (key == QLatin1String(def.name)) which = def.key;
    QCOMPARE(usable_setting(which, cfg[key.toStdString()]), usable);
    QCOMPARE(unusable_settings(cfg), usable ? QStringList() : QStringList{key});
    QCOMPARE(setting_text(cfg, which).trimmed(), text);
    if (which == Key::Latitude) QCOMPARE(stored_coordinates(cfg).lat, text);
}

// Settings of the user's own, as the widget writes them.
Settings users_settings() {
    Settings cfg = default_config();
    cfg["latitude"] = "46.948090";
    cfg["longitude"] = "7.447400";
    cfg["auto_location"] = false;
    cfg["refresh_minutes"] = 17;
    cfg["units"] = "imperial";
    cfg["window_x"] = 140;
    cfg["window_y"] = 90;
    return cfg;
}

void TestSettingsFiles::a_passing_failure_sets_nothing_aside_data() {
    QTest::addColumn<int>("limit");
    for (int limit = 8; limit <= 12; ++limit) QTest::newRow(qPrintable(QStringLiteral("ulimit -n %1").arg(limit))) << limit;
}

// With every file descriptor in use (as under `ulimit -n 8` once the program has used them), the
// settings cannot be opened: that says nothing of the file. The defaults serve, nothing is set
// aside, nothing may be written over it, and the next ordinary start has the user's settings.
void TestSettingsFiles::a_passing_failure_sets_nothing_aside() {
    QFETCH(int, limit);
    testsupport::TempHome home;
    const QString path = _config_path();
    const QByteArray mine = config_text(users_settings());
    write_bytes(path, mine);
    bool keep = false;
    QString kept_as;
    QString not_read;
    Settings cfg;
    {
        testsupport::OpenFileLimit few{rlim_t(limit)};
        QVERIFY(few.isActive());
        cfg = load_or_create_config(path, home.path("legacy.json"), &keep, &kept_as, &not_read);
    }
    QCOMPARE(cfg, default_config());
    QVERIFY(keep);
    QCOMPARE(kept_as, QString());
    QCOMPARE(not_read, QStringLiteral("too many open files"));
    QCOMPARE(read_all(path), mine);
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"vondrel_config.json"});
    // The next ordinary start.
    keep = true;
    not_read = "x";
    QCOMPARE(load_or_create_config(path, home.path("legacy.json"), &keep, &kept_as, &not_read), users_settings());
    QVERIFY(!keep);
    QCOMPARE(not_read, QString());
    QVERIFY(!QFileInfo::exists(path + ".bad"));
}

// The same of the legacy file when there is no settings file: the defaults are not written, so
// that the next start reads the legacy file again.
void TestSettingsFiles::a_passing_failure_of_the_legacy_file_writes_nothing() {
    testsupport::TempHome home;
    const QString path = _config_path();
    const QString legacy = home.path("legacy.json");
    write_bytes(legacy, R"({"units": "imperial"})");
    bool keep = false;
    QString not_read;
    Settings cfg;
    {
        testsupport::OpenFileLimit few(10);
        QVERIFY(few.isActive());
        cfg = load_or_create_config(path, legacy, &keep, nullptr, &not_read);
    }
    QCOMPARE(cfg, default_config());
    QVERIFY(keep);
    QCOMPARE(not_read, QStringLiteral("too many open files"));
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(load_or_create_config(path, legacy)["units"], Value("imperial"));
}

// A FIFO where the settings belong is never opened (it would wait for a writer): it goes aside.
void TestSettingsFiles::a_fifo_in_the_settings_place_is_moved_aside() {
    testsupport::TempHome home;
    const QString path = _config_path();
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    QElapsedTimer clock;
    clock.start();
    bool keep = true;
    QString kept_as;
    QCOMPARE(load_or_create_config(path, QString(), &keep, &kept_as), default_config());
    QVERIFY(clock.elapsed() < 4000);
    QVERIFY(!keep);
    QCOMPARE(kept_as, path + ".bad");
    QVERIFY(QFileInfo::exists(path + ".bad") && !QFileInfo(path + ".bad").isFile());
    QVERIFY(save_config(path, default_config()));
    QCOMPARE(read_all(path), DEFAULTS_TEXT);
}

void TestSettingsFiles::kept_file_note_names_only_a_file_beside_the_settings_data() {
    QTest::addColumn<QByteArray>("stored");  // as JSON
    QTest::addColumn<QString>("shown");
    QTest::newRow("the first kept file") << QByteArray(R"("vondrel_config.json.bad")") << QStringLiteral("vondrel_config.json.bad");
    QTest::newRow("a later one") << QByteArray(R"("vondrel_config.json.bad-7")") << QStringLiteral("vondrel_config.json.bad-7");
    QTest::newRow("a path elsewhere") << QByteArray(R"("/etc/passwd")") << QStringLiteral("");
    QTest::newRow("up and back") << QByteArray(R"("../vondrel/vondrel_config.json")") << QStringLiteral("");
    QTest::newRow("a folder below") << QByteArray(R"("old/vondrel_config.json.bad")") << QStringLiteral("");
    QTest::newRow("a trailing slash") << QByteArray(R"("vondrel_config.json.bad/")") << QStringLiteral("");
    QTest::newRow("this folder") << QByteArray(R"(".")") << QStringLiteral("");
    QTest::newRow("the one above") << QByteArray(R"("..")") << QStringLiteral("");
    QTest::newRow("empty") << QByteArray(R"("")") << QStringLiteral("");
    QTest::newRow("no text") << QByteArray("7") << QStringLiteral("");
    QTest::newRow("too long") << "\"" + QByteArray(256, 'b') + "\"" << QStringLiteral("");
    QTest::newRow("direction marks dropped") << QByteArray(R"("\u202ekept.bad")") << QStringLiteral("kept.bad");
}

// The record of a kept file names a plain file in the settings folder, or nothing is told.
void TestSettingsFiles::kept_file_note_names_only_a_file_beside_the_settings() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    Settings cfg = default_config();
    cfg[RESET_KEPT_AS_KEY] = Value::parse(stored.toStdString());
    QCOMPARE(reset_kept_as(cfg), shown);
}

void TestSettingsFiles::autostart_entry_replaces_a_link_data() {
    QTest::addColumn<QString>("target");  // relative to the home folder
    QTest::newRow("to the user's launcher") << ".local/share/applications/my-vondrel.desktop";
    // Where the package's launcher would be: a folder standing in for /usr/share/applications.
    QTest::newRow("to the package's launcher") << "usr/share/applications/vondrel.desktop";
    QTest::newRow("pointing nowhere") << "gone/vondrel.desktop";
}

// A link where the entry belongs is replaced by vondrel's own entry, never written through: the
// launcher it points to stays byte for byte. Turned off, the link goes, and the launcher stays.
void TestSettingsFiles::autostart_entry_replaces_a_link() {
    QFETCH(QString, target);
    testsupport::TempHome home;
    const QString aim = home.path(target);
    const bool exists = !target.startsWith("gone/");
    const QByteArray launcher = "[Desktop Entry]\nType=Application\nName=My own vondrel\nExec=vondrel --mine\n";
    if (exists) {
        QVERIFY(QDir().mkpath(QFileInfo(aim).path()));
        write_bytes(aim, launcher);
    }
    const QString entry = autostart_folder() + "/vondrel.desktop";
    QVERIFY(QDir().mkpath(autostart_folder()));
    QVERIFY(QFile::link(aim, entry));
    const QString cmd = exec_quote("/opt/vondrel");
    const kit::Result<> enabled = set_autostart(true, "vondrel", cmd);
    QVERIFY2(enabled, qPrintable(enabled.error()));
    QVERIFY(!QFileInfo(entry).isSymLink());
    QCOMPARE(read_all(entry), autostart_entry_text("vondrel", cmd));
    if (exists) QCOMPARE(read_all(aim), launcher);
    else QVERIFY(!QFileInfo::exists(aim));
    // Again, a link in its place: turned off, only the link goes.
    QVERIFY(QFile::remove(entry));
    QVERIFY(QFile::link(aim, entry));
    QVERIFY(set_autostart(false, "vondrel", cmd));
    QVERIFY(!QFileInfo::exists(entry) && !QFileInfo(entry).isSymLink());
    if (exists) QCOMPARE(read_all(aim), launcher);
}

// vondrel's saves (its first start's settings, a later save, the autostart entry) keep every file
// beside them, also those whose names look like a temporary file's.
void TestSettingsFiles::saves_keep_the_users_files_beside_them() {
    testsupport::TempHome home;
    const QString folder = data_folder();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(autostart_folder()));
    const QStringList in_folder = {"vondrel_config.json.OldOne", "mynotes.Draft1", "vondrel_config.json.x7Yq2Z",
                                   "notes.202612"};
    const QStringList in_autostart = {"foo.Backup", "vondrel.desktop.AbC123", "other.desktop"};
    for (const QString& name : in_folder) write_bytes(folder + '/' + name, name.toUtf8());
    for (const QString& name : in_autostart) write_bytes(autostart_folder() + '/' + name, name.toUtf8());
    const QString path = _config_path();
    Settings cfg = load_or_create_config(path, QString());  // the first start writes the defaults
    QCOMPARE(read_all(path), DEFAULTS_TEXT);
    cfg["units"] = "imperial";
    QVERIFY(save_config(path, cfg));
    QVERIFY(set_autostart(true, "vondrel", exec_quote("/opt/vondrel")));
    QVERIFY(set_autostart(true, "vondrel", exec_quote("/opt/vondrel")));
    for (const QString& name : in_folder) QCOMPARE(read_all(folder + '/' + name), name.toUtf8());
    for (const QString& name : in_autostart) QCOMPARE(read_all(autostart_folder() + '/' + name), name.toUtf8());
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), in_folder.size() + 1);
    QCOMPARE(QDir(autostart_folder()).entryList(QDir::Files | QDir::Hidden).size(), in_autostart.size() + 1);
}

QTEST_GUILESS_MAIN(TestSettingsFiles)
#include "test_settings_files.moc"
