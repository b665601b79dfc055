/*
 * Works out where the planner window first appears on the screen and finds the program's folder.
 * The helper room gives the height left in the work area after both gaps and any frame, and both
 * body_scrolls and first_show_geometry measure heights against it.
 */
#include "placement.h"

#include "platform/platform.h"
#include "text/floor_math.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace pelcora {

namespace {
int room(const QRect& avail, int frame_h) { return avail.height() - TOP_GAP - BOTTOM_GAP - std::max(0, frame_h); }
}  // namespace

bool body_scrolls(const QRect& avail, int min_height, int frame_h) { return min_height > room(avail, frame_h); }

QRect first_show_geometry(const QRect& avail, const QSize& size, int min_height, int frame_h) {
    const int max_h = room(avail, frame_h);
    int height = size.height();
    // For an 800-pixel work area with no frame the room is 764. A window 900 tall with min_height
    // 600 is cut to 764. If the body does not scroll, min_height is at most the room, so the
    // height is that room.
    if (height > max_h) height = body_scrolls(avail, min_height, frame_h) ? max_h : std::max(max_h, min_height);
    // floor_div rounds toward minus infinity, so a window wider than the area still centres. For
    // example, width 1001 in an area 900 wide at x 0 gives x -51.
    const int x = avail.x() + int(kit::text::floor_div(std::int64_t(avail.width() - size.width()), std::int64_t(2)));
    return QRect(x, avail.y() + TOP_GAP, size.width(), height);
}

QString _app_dir() {
    QString exe;
    // Tries the platform's path of the running executable first, then Qt's, then falls back to the
    // working directory.
    if (auto path = kit::platform::running_executable()) exe = *path;
    else if (QCoreApplication::instance()) exe = QCoreApplication::applicationFilePath();
    if (exe.isEmpty()) return QDir::currentPath();
    QFileInfo info(exe);
    QString resolved = info.canonicalFilePath();
    if (resolved.isEmpty()) resolved = info.absoluteFilePath();
    return QFileInfo(resolved).absolutePath();
}

}  // namespace pelcora
