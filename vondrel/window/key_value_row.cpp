/*
 * Builds the display row: a fixed-width plain-text key, a stretch, and a right-aligned value that
 * wraps onto at most VALUE_LINES lines, with no outer margins and 10 px between the parts.
 * key_room reads those same layout figures back, and make_divider gives a 1 px line styled by its
 * object name.
 */
#include "key_value_row.h"

#include "conditions/row_texts.h"

#include <QHBoxLayout>
#include <QLabel>

namespace vondrel {

KeyValueRow::KeyValueRow(const QString& key, int key_width) : QFrame(nullptr) {
    k = new QLabel(key);
    k->setObjectName(QStringLiteral("kvKey"));
    k->setFixedWidth(key_width);
    k->setTextFormat(Qt::PlainText);
    // The values carry texts from the network and the settings file: never read them as markup.
    v = new kit::FittedLabel(DASH, VALUE_LINES);
    v->setObjectName(QStringLiteral("kvVal"));
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(k);
    layout->addStretch(1);
    layout->addWidget(v);
}

int KeyValueRow::key_room() const {
    const QMargins m = layout()->contentsMargins();
    // With the defaults: 0 + 0 + 90 + 10 = 100 px besides the value.
    return m.left() + m.right() + k->width() + layout()->spacing();
}

QFrame* make_divider() {
    auto* line = new QFrame();
    line->setObjectName(QStringLiteral("sep"));
    line->setFixedHeight(1);
    return line;
}

}  // namespace vondrel
