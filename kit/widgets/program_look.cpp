/*
 * Installs the night look on the running application: the proxy style, then the palette, then the
 * sheet.
 */
#include "program_look.h"

#include "palette.h"

#include <QApplication>

namespace kit {

void apply_night_look(const QString& stylesheet) {
    QApplication::setStyle(new NVProxyStyle(QStringLiteral("Fusion")));
    QApplication::setPalette(night_palette());
    qApp->setStyleSheet(stylesheet);
}

}  // namespace kit
