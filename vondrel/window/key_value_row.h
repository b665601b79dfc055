#pragma once
// The widget's display row (a key and its value) and the 1 px divider between groups of rows.

#include "widgets/fitted_label.h"

#include <QFrame>
#include <QString>

class QLabel;

namespace vondrel {

// One display line: the key at the left in a fixed-width column, the value (plain text, selectable
// by mouse) at the right edge. The value asks for the width of its whole text up to the limit its
// window sets (see RowsWidth); past that it wraps onto more lines, and a text that three
// lines cannot hold is cut with an ellipsis and shows whole in its tooltip.
class KeyValueRow : public QFrame {
    Q_OBJECT
public:
    explicit KeyValueRow(const QString& key, int key_width = 90);

    static constexpr int VALUE_LINES = 3;

    QLabel* k = nullptr;
    kit::FittedLabel* v = nullptr;

    // The width the row takes besides its value: its margins, the key column and the gap after it.
    int key_room() const;
};

QFrame* make_divider();

}  // namespace vondrel
