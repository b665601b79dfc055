# cmake -DFILES=<file>|<file>... -DFORBID=<name>|<name>... -DSTAMP=<file> -P IncludeLayerCheck.cmake
# Fails when one of the files includes a header of Qt Gui or Widgets, of the kit's widgets or its
# window-bound platform layer, of a program's window folder, or one of the FORBID header names (the
# window headers beside a program's pure files), however the path is written (a Qt module prefix, a
# path from the source root, a relative path); otherwise touches STAMP. See quorvel_pure_library.
cmake_policy(SET CMP0057 NEW)
string(REPLACE "|" ";" files "${FILES}")
string(REPLACE "|" ";" forbid "${FORBID}")
set(found "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "[<\"]([^<>\"]*/)?(window|widgets|QtGui|QtWidgets)/"
       OR line MATCHES "[<\"]([^<>\"]*/)?platform/(platform|window_frames)\\.h[>\"]"
       OR line MATCHES "[<\"](QApplication|QGuiApplication|QWidget|QColor|QFont|QIcon|QImage|QPixmap|QPainter|QScreen)[>\"]")
      string(APPEND found "\n  ${file}: ${line}")
      continue()
    endif()
    if(line MATCHES "[<\"]([^<>\"]*/)?([^/<>\"]+)[>\"]")
      set(name "${CMAKE_MATCH_2}")
      if(name IN_LIST forbid)
        string(APPEND found "\n  ${file}: ${line}")
      endif()
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "A layer without widgets includes a window or widget header:${found}")
endif()
file(TOUCH "${STAMP}")
