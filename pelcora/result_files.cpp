/*
 * Turns the results and inputs records into the bytes of a text report, a CSV file or a JSON file,
 * and finds a path that replaces nothing. result_file_bytes picks the writer by extension, and
 * free_result_path tries the plain name and then numbered ones, testing each with name_taken.
 */
#include "result_files.h"

#include "io/atomic_file.h"
#include "json/json_text.h"

#include <QDir>
#include <QFileInfo>

namespace pelcora {

namespace {

QString csv_field(QString text) {
    // Only fields holding a comma, quote or line break are quoted, with inner quotes doubled: 3,5
    // becomes "3,5" and a"b becomes "a""b", while plain text passes unchanged.
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\r') && !text.contains(u'\n')) return text;
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

QString csv_rows(const QString& head, const Record& record) {
    QString out = head + "\r\n";
    for (const auto& [key, text] : record) out += csv_field(key) + u',' + csv_field(text) + "\r\n";
    return out;
}

bool name_taken(const QString& path) {
    const QFileInfo entry(path);
    // QFileInfo::exists follows links, so a dangling link reports false; isSymLink counts it as
    // taken as well.
    return entry.exists() || entry.isSymLink();
}

QString report_lines(const Record& record) {
    QString out;
    for (const auto& [key, text] : record) out += key + ": " + text + u'\n';
    return out;
}

}  // namespace

QString dated_result_name(const QDate& date) { return "vesk_" + date.toString(QStringLiteral("yyyyMMdd")); }

QByteArray results_report(const Record& results, const Record& inputs) {
    QString text = QStringLiteral("Pelcora Results\n") + QString(35, u'=') + u'\n' + report_lines(results) +
                   "\nInputs:\n" + report_lines(inputs);
    // Every line break, those inside the notes too, is written as CR LF.
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text.toUtf8();
}

QByteArray results_csv(const Record& results, const Record& inputs) {
    // Each csv_rows already ends with CRLF, so this extra CRLF leaves one empty line between the
    // results table and the inputs table.
    return (csv_rows("Parameter,Value", results) + "\r\n" + csv_rows("Input,Value", inputs)).toUtf8();
}

QByteArray results_json(const Record& results, const Record& inputs) {
    kit::json::Value obj = kit::json::Value::object();
    obj["results"] = record_object(results);
    obj["inputs"] = record_object(inputs);
    return QByteArray::fromStdString(kit::json::write(obj, 4));
}

QString free_result_path(const QString& folder, const QString& name, const QString& ext) {
    const QDir dir(folder);
    const QString first = dir.filePath(name + ext);
    if (!name_taken(first)) return first;
    for (qint64 n = 2;; ++n) {
        const QString suffix = u'-' + QString::number(n) + ext;
        QString base = name;
        // Characters come off the end of the name until the numbered path passes
        // name_fits_atomic_write, with at least one kept; a trailing low surrogate is removed
        // together with the character before it, so no half pair is left.
        while (base.size() > 1 && !kit::io::name_fits_atomic_write(dir.filePath(base + suffix)))
            base.chop(base.size() > 1 && base.back().isLowSurrogate() ? 2 : 1);
        const QString path = dir.filePath(base + suffix);
        if (!name_taken(path)) return path;
    }
}

QByteArray result_file_bytes(const QString& ext, const Record& results, const Record& inputs) {
    if (ext == QLatin1String(".txt")) return results_report(results, inputs);
    if (ext == QLatin1String(".csv")) return results_csv(results, inputs);
    return results_json(results, inputs);
}

}  // namespace pelcora
