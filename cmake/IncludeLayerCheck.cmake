# cmake -DFILES=<file>|<file>... -DSTAMP=<file> -P IncludeLayerCheck.cmake
# Fails when one of the files includes a header of Qt Gui or Widgets, of the kit's widgets or
# platform layer, or of a program's window, however the path is written (a Qt module prefix, a
# path from the source root, a relative path); otherwise touches STAMP. See quorvel_include_layer_check.
string(REPLACE "|" ";" files "${FILES}")
set(found "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "[<\"]([^<>\"]*/)?(window|widgets|platform|QtGui|QtWidgets)/")
      string(APPEND found "\n  ${file}: ${line}")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "A layer without widgets includes a window or widget header:${found}")
endif()
file(TOUCH "${STAMP}")
