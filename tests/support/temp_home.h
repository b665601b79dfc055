#pragma once
// A private home folder for one test: HOME and the XDG folders point into a fresh temporary folder,
// with a Documents folder inside it, and are put back when the fixture ends.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <optional>

namespace testsupport {

class TempHome {
public:
    // with_documents: create ~/Documents (and name it in user-dirs.dirs) so the desktop has one.
    explicit TempHome(bool with_documents = true);
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    bool isValid() const { return dir_.isValid(); }
    QString home() const { return dir_.path(); }
    QString documents() const { return dir_.path() + QStringLiteral("/Documents"); }
    QString path(const QString& relative) const { return dir_.filePath(relative); }

    // Leaves HOME unset (or set but empty) for the rest of the fixture's life; it is put back after.
    void drop_home(bool empty_instead_of_unset);

private:
    QTemporaryDir dir_;
    std::map<QByteArray, std::optional<QByteArray>> saved_;
    void set(const char* name, const QByteArray& value);
};

// The home folder that the password database gives this process's user ("" when it names none).
QString password_database_home();
// Its Documents folder when there is one, else that home folder itself.
QString password_database_documents();

}  // namespace testsupport
