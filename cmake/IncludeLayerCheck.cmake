# cmake -DFILES=<file>|<file>... -DFORBID=<name>|<name>... -DSTAMP=<file>
#       [-DTARGET=<library>] [-DLISTED_IN=<text>] [-DWINDOW_LIBRARY=<library>] -P IncludeLayerCheck.cmake
# Fails when one of the files includes a header of Qt Gui or Widgets, of the kit's widgets or its
# window-bound platform layer, of a program's window folder, or one of the FORBID header names (the
# window headers beside a program's pure files), however the path is written (a Qt module prefix, a
# path from the source root, a relative path); otherwise touches STAMP. See quorvel_pure_library.
# Each include found comes with what to do about it: LISTED_IN says where the library's pure files
# are listed, WINDOW_LIBRARY where code that needs widgets goes.
cmake_policy(SET CMP0057 NEW)
string(REPLACE "|" ";" files "${FILES}")
string(REPLACE "|" ";" forbid "${FORBID}")
if(NOT TARGET)
  set(TARGET "this library")
endif()
if(NOT LISTED_IN)
  set(LISTED_IN "the SOURCES of quorvel_pure_library(${TARGET} ...)")
endif()
if(NOT WINDOW_LIBRARY)
  set(WINDOW_LIBRARY "a library with widgets")
endif()
set(qt_widgets "Qt Gui or Widgets: what needs it belongs in ${WINDOW_LIBRARY}, not in ${TARGET}.")
set(window_layer "the window layer (the kit's widgets/, platform/platform.h, platform/window_frames.h or a window/ folder): what needs it belongs in ${WINDOW_LIBRARY} (the platform layer without Qt Gui is platform/paths.h). A new header without widget code goes beside the pure files instead, listed as pure in ${LISTED_IN}.")
set(found "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    set(why "")
    if(line MATCHES "[<\"]([^<>\"]*/)?(QtGui|QtWidgets)/"
       OR line MATCHES "[<\"](QApplication|QGuiApplication|QWidget|QColor|QFont|QIcon|QImage|QPixmap|QPainter|QScreen)[>\"]")
      set(why "a header of ${qt_widgets}")
    elseif(line MATCHES "[<\"]([^<>\"]*/)?(window|widgets)/"
           OR line MATCHES "[<\"]([^<>\"]*/)?platform/(platform|window_frames)\\.h[>\"]")
      set(why "a header of ${window_layer}")
    elseif(line MATCHES "[<\"]([^<>\"]*/)?([^/<>\"]+)[>\"]")
      set(name "${CMAKE_MATCH_2}")
      if(name IN_LIST forbid)
        set(why "${name} counts as a window header: every header beside the pure files that is not listed as pure does. If ${name} is new and holds no widget code, list it as pure: add ${name} (and its .cpp, if it has one) to ${LISTED_IN}.")
      endif()
    endif()
    if(why)
      string(APPEND found "\n  ${file}: ${line}\n    ${why}")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "A layer without widgets includes a window or widget header:${found}")
endif()
file(TOUCH "${STAMP}")
