#include "form_fields.h"

#include "text/number_text.h"

namespace pelcora {

std::optional<QString> lookup(const TextPairs& pairs, QStringView key) {
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
        if (it->first == key) return it->second;
    return std::nullopt;
}

QStringList camera_items() { return {QStringLiteral("Color (Bayer)"), QStringLiteral("Monochrome")}; }

QStringList bortle_items() {
    QStringList items;
    for (int i = 1; i <= 9; ++i) items << QString::number(i);
    return items;
}

QStringList binning_items() {
    QStringList items;
    for (int i = 1; i <= 4; ++i) items << QString::number(i);
    return items;
}

QStringList filter_items() {
    return {QStringLiteral("None"), QStringLiteral("H\u03b1"), QStringLiteral("OIII"), QStringLiteral("SII")};
}

QStringList seeing_items() {
    QStringList items{QStringLiteral("Unknown")};
    for (int i = 1; i <= 20; ++i) items << kit::text::qshortest(i / 2.0);
    return items;
}

const FormField* field_with_key(QStringView key) {
    for (const FormField& f : FORM_FIELDS)
        if (f.key == key) return &f;
    return nullptr;
}

TextPairs form_defaults() {
    TextPairs form;
    for (Input input : GATHERED_INPUTS) {
        const FormField& f = field(input);
        QString text = f.def.toString();
        if (f.is_choice()) {
            const QStringList items = f.items();
            if (!items.contains(text)) text = items.value(0);
        }
        form.emplace_back(f.key.toString(), text);
    }
    return form;
}

}  // namespace pelcora
