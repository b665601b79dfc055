/*
 * Turns a record into a JSON object, each key mapped to its text, both converted to std::string.
 */
#include "records.h"

namespace pelcora {

kit::json::Value record_object(const Record& record) {
    kit::json::Value obj = kit::json::Value::object();
    for (const auto& [key, text] : record) obj[key.toStdString()] = text.toStdString();
    return obj;
}

}  // namespace pelcora
