#pragma once
// The names the planner's files take: what a typed profile or results name becomes on disk.

#include <QString>

namespace pelcora {

// Keeps letters and numbers of any script and the six characters - _ . ( ) and space, drops all
// else, trims spaces at both ends; "profile" when nothing is left.
QString _safe_name(const QString& name);

// Why a cleaned name makes no file of its own, or an empty text when it does: dots alone ("." or
// "..") would make a hidden file of dots.
QString file_name_refusal(const QString& cleaned);

}  // namespace pelcora
