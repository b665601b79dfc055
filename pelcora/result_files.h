#pragma once
// Result files: what the results panel shows, the session notes and the inputs, as a text report,
// a CSV file or a JSON file.

#include "records.h"

#include <QByteArray>
#include <QDate>
#include <QString>

namespace pelcora {

// "vesk_" and the date as yyyyMMdd.
QString dated_result_name(const QDate& date);

QByteArray results_report(const Record& results, const Record& inputs);  // ".txt"
QByteArray results_csv(const Record& results, const Record& inputs);     // ".csv"
QByteArray results_json(const Record& results, const Record& inputs);    // anything else

// Where Save Results writes `name` + `ext` in `folder` without replacing anything there: that name
// when nothing stands at it (no file, folder or link, a dangling one included), else the first free
// one of name-2, name-3, ... A numbered name too long for the folder is shortened at its end until
// it fits, so a name that was saved once can always be saved again.
QString free_result_path(const QString& folder, const QString& name, const QString& ext);

// The bytes of the format that `ext` selects.
QByteArray result_file_bytes(const QString& ext, const Record& results, const Record& inputs);

}  // namespace pelcora
