#pragma once
// Where the planner keeps its files: profiles and results in fixed folders under Documents, and the
// cleaner that turns a typed name into a file name.

#include <QString>

#include <optional>

namespace pelcora {

// The user's Documents folder; else ~/Documents when such an entry exists; else the home folder.
QString _documents_dir();
// Documents folder / DATA_DIRNAME (not created here).
QString _data_dir();

// The profiles and results folders, created with every missing parent on each call. When the folder
// cannot be made, `error` (if given) receives the reason; the path is returned either way.
QString _profiles_dir(QString* error = nullptr);
QString _results_dir(QString* error = nullptr);

// A folder as the user knows it: the home folder at its start written "~".
QString shown_folder(const QString& path);

// Keeps letters and numbers of any script and the six characters - _ . ( ) and space, drops all
// else, trims spaces at both ends; "profile" when nothing is left.
QString _safe_name(const QString& name);

}  // namespace pelcora
