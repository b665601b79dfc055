#pragma once
// Where the planner keeps its files: profiles and results in fixed folders under Documents.

#include "io/result.h"

#include <QString>

namespace pelcora {

// The user's Documents folder; else ~/Documents when such an entry exists; else the home folder.
QString _documents_dir();
// Documents folder / DATA_DIRNAME (not created here).
QString _data_dir();

// The profiles and results folders, created with every missing parent on each call, or the reason
// the folder cannot be made.
kit::Result<QString> _profiles_dir();
kit::Result<QString> _results_dir();

// A folder as the user knows it: the home folder at its start written "~".
QString shown_folder(const QString& path);

}  // namespace pelcora
