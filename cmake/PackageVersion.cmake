# The version of the package built from a source tree. At a release tag (v2.0.0 or 2.0.0) it is that
# release's; at any other commit it is the last release's with the commit's date and short hash,
# 2.0.0+git20261216154700.1a2b3c4, which Debian sorts above 2.0.0 and which grows with every
# commit (the date is the commit's, in UTC). A tree without git (an unpacked tarball) gets the
# release's own. `<out>_DATE` is the commit's date as Debian's changelog writes dates, empty at a
# release and without git.
#
#   cmake -DSOURCE=<folder> -DRELEASE=2.0.0 -P cmake/PackageVersion.cmake    prints it

function(quorvel_package_version out source release)
  set(version "${release}")
  set(date "")
  find_program(QUORVEL_GIT git)
  if(QUORVEL_GIT AND EXISTS "${source}/.git")
    execute_process(COMMAND "${QUORVEL_GIT}" -C "${source}" tag --points-at HEAD
      OUTPUT_VARIABLE tags RESULT_VARIABLE tag_status ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    # The date as digits in UTC whatever zone the committer was in, so that it grows with the commits.
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC
      "${QUORVEL_GIT}" -C "${source}" log -1 --format=%cd.%h --abbrev=7 --date=format-local:%Y%m%d%H%M%S
      OUTPUT_VARIABLE stamp RESULT_VARIABLE log_status ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC LC_ALL=C
      "${QUORVEL_GIT}" -C "${source}" log -1 "--date=format-local:%a, %d %b %Y %H:%M:%S +0000" --format=%cd
      OUTPUT_VARIABLE commit_date ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REPLACE "\n" ";" tags "${tags}")
    set(tagged "")
    foreach(tag IN LISTS tags)
      if(tag MATCHES "^v?([0-9]+\\.[0-9]+\\.[0-9]+)$")
        set(tagged "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    # A commit or a new tag configures again at the next build, so the version follows them.
    if(NOT CMAKE_SCRIPT_MODE_FILE)
      execute_process(COMMAND "${QUORVEL_GIT}" -C "${source}" symbolic-ref -q HEAD
        OUTPUT_VARIABLE branch ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
      foreach(ref HEAD ${branch} packed-refs refs/tags)
        execute_process(COMMAND "${QUORVEL_GIT}" -C "${source}" rev-parse --path-format=absolute --git-path "${ref}"
          OUTPUT_VARIABLE path ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(path AND EXISTS "${path}")
          set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
        endif()
      endforeach()
    endif()
    if(tag_status EQUAL 0 AND tagged)
      set(version "${tagged}")
    elseif(log_status EQUAL 0 AND stamp MATCHES "^[0-9]+\\.[0-9a-f]+$")
      set(version "${release}+git${stamp}")
      set(date "${commit_date}")
    else()
      message(STATUS "git could not read ${source}: the package is version ${release}")
    endif()
  else()
    message(STATUS "No git history in ${source}: the package is version ${release}")
  endif()
  set(${out} "${version}" PARENT_SCOPE)
  set(${out}_DATE "${date}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  quorvel_package_version(version "${SOURCE}" "${RELEASE}")
  message("${version}")
endif()
