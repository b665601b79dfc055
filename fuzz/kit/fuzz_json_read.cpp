// Any bytes read as one JSON value or fail with a reason. A value read back from its written form is
// the same value (both written forms agree), and any UTF-8 text survives quoting and reading back.

#include "json/json_text.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const kit::Result<kit::json::Value> r = kit::json::parse(bytes);
    if (!r) {
        if (r.error().isEmpty()) std::abort();
    } else {
        for (int indent : {2, 4}) {
            const std::string text = kit::json::write(r.value(), indent, indent == 2 ? "\r\n" : "\n");
            const kit::Result<kit::json::Value> again = kit::json::parse(QByteArray::fromStdString(text));
            if (!again) std::abort();
            if (kit::json::write(again.value(), indent, indent == 2 ? "\r\n" : "\n") != text) std::abort();
        }
    }
    // Valid UTF-8 (what QString keeps unchanged) quoted as a JSON string reads back as itself.
    if (QString::fromUtf8(bytes).toUtf8() == bytes) {
        const std::string quoted = kit::json::quote(std::string_view(bytes.constData(), size_t(bytes.size())));
        const kit::Result<kit::json::Value> s = kit::json::parse(QByteArray::fromStdString(quoted));
        if (!s || !s->is_string() || s->get<std::string>() != bytes.toStdString()) std::abort();
    }
    return 0;
}
