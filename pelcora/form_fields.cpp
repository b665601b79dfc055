/*
 * Helpers over the field table: a last-wins lookup in text pairs, the range message, and the
 * form's first texts gathered in GATHERED_INPUTS order.
 */
#include "form_fields.h"

#include "text/number_text.h"

namespace pelcora {

std::optional<QString> lookup(const TextPairs& pairs, QStringView key) {
    // Walks from the back, so the last entry of a repeated key wins, as the header's mapping rule
    // requires.
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
        if (it->first == key) return it->second;
    return std::nullopt;
}

QString Range::must() const {
    return QStringLiteral("must be from ") + kit::text::qshortest(from) + QStringLiteral(" to ") +
           kit::text::qshortest(to) + u'.';
}

QStringList FormField::item_texts() const {
    QStringList texts;
    for (QStringView item : items) texts << item.toString();
    return texts;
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
            const QStringList items = f.item_texts();
            // A choice whose first text is not among its items starts at its first item; is_choice
            // guarantees there is one.
            if (!items.contains(text)) text = items.value(0);
        }
        form.emplace_back(f.key.toString(), text);
    }
    return form;
}

}  // namespace pelcora
