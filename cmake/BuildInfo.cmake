# Writes the commit the program is built from and its date into a C++
# source, for the about box. Run at every build (cmake -P), it rewrites the
# source only when they change, so a build compiles that one file again
# only after a new commit.
#   cmake -DSOURCE_DIR=<checkout> -DOUTPUT=<file.cpp> -P BuildInfo.cmake
# A source that is no git checkout of its own (an unpacked archive), or a
# machine without git, gives an empty commit: the about box then says
# "UNKNOWN".
set(_commit "")
set(_date "")
find_program(_git git)
if(_git)
  execute_process(COMMAND "${_git}" rev-parse --show-toplevel WORKING_DIRECTORY "${SOURCE_DIR}"
                  OUTPUT_VARIABLE _top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _topResult ERROR_QUIET)
  file(REAL_PATH "${SOURCE_DIR}" _source)
  if(_topResult EQUAL 0 AND _top)
    file(REAL_PATH "${_top}" _top)
  endif()
  if(_topResult EQUAL 0 AND _top STREQUAL _source)
    execute_process(COMMAND "${_git}" log -1 --format=%h%n%ci WORKING_DIRECTORY "${SOURCE_DIR}"
                    OUTPUT_VARIABLE _log OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _logResult ERROR_QUIET)
    if(_logResult EQUAL 0)
      string(REPLACE "\n" ";" _log "${_log}")
      list(LENGTH _log _lines)
      if(_lines EQUAL 2)
        list(GET _log 0 _commit)
        list(GET _log 1 _date)
      endif()
    endif()
  endif()
endif()
set(_text "// The commit this program is built from, written at build time by
// cmake/BuildInfo.cmake (empty outside a git checkout).
#include \"shell/dialogs/KivBuildInfo.h\"

const char* KivBuildCommit()
{
    return \"${_commit}\";
}

const char* KivBuildDate()
{
    return \"${_date}\";
}
")
set(_old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" _old)
endif()
if(NOT _old STREQUAL _text)
  file(WRITE "${OUTPUT}" "${_text}")
endif()
