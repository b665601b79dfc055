# Desktop integration: install layout, launchers, themed icons, AppStream metainfo and the DEB
# package of the suite.
#
#   <libdir>/quorvel/<program>/<program>                    the executable
#   <libdir>/quorvel/<program>/_internal/.assets/<program>.ico
#   <bindir>/<program>                                      relative link to the executable
#   <datadir>/applications/<app id>.desktop                 the launcher
#   <datadir>/icons/hicolor/<size>/apps/<app id>.png|.svg   the themed icons
#   <datadir>/metainfo/<app id>.metainfo.xml                the software-centre entry
#   <mandir>/man1/<program>.1.gz                            the manual page
#   <datadir>/doc/quorvel/copyright, changelog.gz           the suite's copyright file and changelog
#
# The application id is the desktop file name each program hands to the desktop, so the
# desktop matches a running window to its launcher.

include(GNUInstallDirs)

set(QUORVEL_PROGRAMS brenholt vondrel pelcora istrane)
set(QUORVEL_ICON_SIZES 16 22 24 32 48 64 128 256)
set(QUORVEL_PROGRAM_ROOT "${CMAKE_INSTALL_LIBDIR}/quorvel")
string(REPLACE "." "_" _quorvel_id_version "${PROJECT_VERSION}")

find_program(QUORVEL_RSVG_CONVERT rsvg-convert)

include("${CMAKE_CURRENT_LIST_DIR}/PackageVersion.cmake")
quorvel_package_version(QUORVEL_PACKAGE_VERSION "${PROJECT_SOURCE_DIR}" "${PROJECT_VERSION}")
message(STATUS "Package version: ${QUORVEL_PACKAGE_VERSION}")

# The themed icons of one program, rendered from its source drawing at build time.
function(_quorvel_theme_icons program app_id)
  set(svg "${PROJECT_SOURCE_DIR}/assets/${program}.svg")
  if(NOT EXISTS "${svg}")
    message(STATUS "No ${svg}: ${program} gets no themed icons")
    return()
  endif()
  if(NOT QUORVEL_RSVG_CONVERT)
    message(WARNING "rsvg-convert (librsvg2-bin) not found: ${program} gets no themed icons")
    return()
  endif()
  set(theme "${CMAKE_BINARY_DIR}/icons/hicolor")
  set(outputs)
  foreach(size IN LISTS QUORVEL_ICON_SIZES)
    set(dir "${theme}/${size}x${size}/apps")
    add_custom_command(OUTPUT "${dir}/${app_id}.png"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
      COMMAND ${QUORVEL_RSVG_CONVERT} --width=${size} --height=${size} --format=png
              --output=${dir}/${app_id}.png ${svg}
      DEPENDS "${svg}"
      COMMENT "Rendering the ${size} px icon of ${program}"
      VERBATIM)
    list(APPEND outputs "${dir}/${app_id}.png")
    install(FILES "${dir}/${app_id}.png" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
  endforeach()
  install(FILES "${svg}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps" RENAME "${app_id}.svg")
  add_custom_target(${program}_theme_icons ALL DEPENDS ${outputs})
endfunction()

# Fills in the @...@ values of `source` into `output`, and `output`.gz beside it, compressed as
# Debian keeps documentation (no name or time in the header, so the package builds the same again).
function(_quorvel_configure_gz source output)
  configure_file("${source}" "${output}" @ONLY)
  execute_process(COMMAND gzip -9n -c "${output}" OUTPUT_FILE "${output}.gz" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${output}")
  endif()
endfunction()

# cmake --install takes the whole suite or nothing: after a build of one program (./quorvel run), or
# without the icons (no rsvg-convert when configuring), it stops before it writes a file, rather
# than leave a home with one program in it, or programs without icons.
set(_quorvel_built_files)  # <program>=<file> for each file of the build that the install copies
set(_quorvel_without_renderer OFF)
foreach(program IN LISTS QUORVEL_PROGRAMS)
  if(NOT TARGET ${program})
    continue()
  endif()
  list(APPEND _quorvel_built_files "${program}=$<TARGET_FILE:${program}>")
  if(EXISTS "${PROJECT_SOURCE_DIR}/assets/${program}.svg")
    if(NOT QUORVEL_RSVG_CONVERT)
      set(_quorvel_without_renderer ON)
    endif()
    foreach(size IN LISTS QUORVEL_ICON_SIZES)
      list(APPEND _quorvel_built_files
           "${program}=${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps/pelnor.${program}.${_quorvel_id_version}.png")
    endforeach()
  endif()
endforeach()
install(CODE "
  if(\"${_quorvel_without_renderer}\" STREQUAL \"ON\")
    message(FATAL_ERROR \"rsvg-convert (librsvg2-bin) was not found when configuring, so the icons were not made. Install librsvg2-bin and build again (./quorvel package does both); nothing was installed.\")
  endif()
  set(unbuilt)
  foreach(entry IN ITEMS ${_quorvel_built_files})
    string(REGEX REPLACE \"=.*\" \"\" program \"\${entry}\")
    string(REGEX REPLACE \"^[^=]*=\" \"\" file \"\${entry}\")
    if(NOT EXISTS \"\${file}\")
      list(APPEND unbuilt \"\${program}\")
    endif()
  endforeach()
  if(unbuilt)
    list(REMOVE_DUPLICATES unbuilt)
    list(JOIN unbuilt \", \" unbuilt)
    message(FATAL_ERROR \"Not built: \${unbuilt}. Build the whole suite first (./quorvel package); nothing was installed.\")
  endif()
")

foreach(program IN LISTS QUORVEL_PROGRAMS)
  if(NOT TARGET ${program})
    continue()
  endif()
  set(app_id "pelnor.${program}.${_quorvel_id_version}")
  set(folder "${QUORVEL_PROGRAM_ROOT}/${program}")

  install(TARGETS ${program} RUNTIME DESTINATION "${folder}")
  if(EXISTS "${PROJECT_SOURCE_DIR}/assets/${program}.ico")
    install(FILES "${PROJECT_SOURCE_DIR}/assets/${program}.ico" DESTINATION "${folder}/_internal/.assets")
  endif()

  # The command on the PATH: a relative link, so the tree can move (DESTDIR, packages). The
  # programs resolve the link to find their own folder.
  file(RELATIVE_PATH link_target "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}/quorvel/${program}/${program}")
  set(link "${CMAKE_BINARY_DIR}/install-links/${program}")
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/install-links")
  file(CREATE_LINK "${link_target}" "${link}" SYMBOLIC)
  install(FILES "${link}" DESTINATION "${CMAKE_INSTALL_BINDIR}")

  # The manual page, compressed as Debian keeps them.
  _quorvel_configure_gz("${PROJECT_SOURCE_DIR}/man/${program}.1" "${CMAKE_BINARY_DIR}/man/${program}.1")
  install(FILES "${CMAKE_BINARY_DIR}/man/${program}.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

  install(FILES "${PROJECT_SOURCE_DIR}/desktop/${app_id}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  install(FILES "${PROJECT_SOURCE_DIR}/metainfo/${app_id}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
  _quorvel_theme_icons(${program} ${app_id})
endforeach()

set(QUORVEL_MAINTAINER "pelnor <packages@quorvel.example.org>" CACHE STRING
    "Who answers for the package: a name and an e-mail address in angle brackets")

# A build between releases opens the changelog with an entry of its own, so that the changelog's
# version is the package's.
set(QUORVEL_CHANGELOG_SNAPSHOT "")
if(QUORVEL_PACKAGE_VERSION_DATE)
  string(REGEX REPLACE ".*\\." "" _quorvel_commit "${QUORVEL_PACKAGE_VERSION}")
  set(QUORVEL_CHANGELOG_SNAPSHOT "quorvel (${QUORVEL_PACKAGE_VERSION}) stable; urgency=medium

  * Built from commit ${_quorvel_commit}, after the ${PROJECT_VERSION} release.

 -- ${QUORVEL_MAINTAINER}  ${QUORVEL_PACKAGE_VERSION_DATE}

")
endif()

# The suite's copyright file and its changelog (compressed as Debian keeps it), where Debian looks
# for them.
configure_file("${PROJECT_SOURCE_DIR}/desktop/copyright.in" "${PROJECT_BINARY_DIR}/copyright" @ONLY)
_quorvel_configure_gz("${PROJECT_SOURCE_DIR}/desktop/changelog.in" "${PROJECT_BINARY_DIR}/changelog")
install(FILES "${PROJECT_BINARY_DIR}/copyright" "${PROJECT_BINARY_DIR}/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/quorvel")

# The DEB package of the whole suite (cpack -G DEB in the build folder).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR pelnor)
set(CPACK_PACKAGE_CONTACT "${QUORVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORVEL_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${QUORVEL_PACKAGE_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "red-on-black night-vision tools for astrophotographers")
set(CPACK_PACKAGE_DESCRIPTION "Four small desktop tools that draw only in red on black, so they can stay
open at the telescope without spoiling dark-adapted eyes. Brenholt gives the
longest untracked exposure before stars trail (the 500 rule). Vondrel is an
always-on-top conditions widget: forecast, dew risk, pressure trend, sun and
moon rise and set, moon phase. Pelcora plans deep-sky sub-exposures, with
saved profiles and result files. Istrane is an exact scientific calculator
with a memory list.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUORVEL_MAKER_URL}")
# Libraries the executables link come from dpkg-shlibdeps; what they load at run time is listed here:
# the position plugins, the certificate store for HTTPS, the time-zone database and the fonts. The
# fonts the style sheets name are the ones the windows are measured with (Carlito for Calibri;
# Liberation Sans and Mono for Arial and Courier New, the style sheets' stand-ins for Segoe UI and
# Consolas): without them another font takes their place and a text can come out wider than its
# window was made for. Neither holds the symbols of the buttons and keys (the close cross, the
# refresh arrow, the erase key), which DejaVu Sans does; without it they show as empty boxes.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6positioning6-plugins, ca-certificates, tzdata, fonts-crosextra-carlito, fonts-liberation2, fonts-dejavu-core")
include(CPack)

if(QUORVEL_TESTS)
  add_subdirectory(tests/desktop)
endif()
