include(${CMAKE_CURRENT_LIST_DIR}/TestLabels.cmake)

# migrix_subsystem(<target> DEPS <libs...>)
# Builds one static library from every .cpp file in the calling folder
# (not its sub-folders). The repository root is the include root, so
# headers are included as "base/StdString.h".
function(migrix_subsystem target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB _headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(_sources)
    add_library(${target} STATIC ${_sources} ${_headers})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# migrix_test(<target> DEPS <libs...> [RESOURCE_LOCK <name>...] [LOCKED <regex>...])
# One test binary per subsystem from every .cpp in tests/<subsystem>/.
# RESOURCE_LOCK keeps tests from running at the same time as each other
# (and as other tests holding the same lock), for tests that share a file
# outside their temporary folders: without LOCKED, all of the binary's tests
# hold the one lock; with it, the tests whose names match the n-th LOCKED
# expression hold the n-th lock. The tests get their labels by name
# (cmake/TestLabels.cmake) once discovery has named them.
function(migrix_test target)
  cmake_parse_arguments(ARG "" "" "DEPS;RESOURCE_LOCK;LOCKED" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _sources)
    return()
  endif()
  add_executable(${target} ${_sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  migrix_test_paths(${target} MIGRIX_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  set(_properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(ARG_RESOURCE_LOCK AND NOT ARG_LOCKED)
    list(APPEND _properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${_properties})
  # Read by CTest after the discovered tests (TEST_INCLUDE_FILES keeps the
  # order they are added in).
  string(CONCAT _script "include(\"${PROJECT_SOURCE_DIR}/cmake/TestLabels.cmake\")\n"
                        "migrix_label_tests(\${${target}_TESTS})\n")
  if(ARG_RESOURCE_LOCK AND ARG_LOCKED)
    list(LENGTH ARG_RESOURCE_LOCK _locks)
    list(LENGTH ARG_LOCKED _patterns)
    if(NOT _locks EQUAL _patterns)
      message(FATAL_ERROR "${target}: ${_locks} locks but ${_patterns} LOCKED expressions")
    endif()
    math(EXPR _last "${_locks} - 1")
    foreach(_i RANGE ${_last})
      list(GET ARG_RESOURCE_LOCK ${_i} _lock)
      list(GET ARG_LOCKED ${_i} _pattern)
      string(APPEND _script "foreach(_test IN LISTS ${target}_TESTS)\n"
                            "  if(_test MATCHES [[${_pattern}]])\n"
                            "    set_tests_properties(\"\${_test}\" PROPERTIES RESOURCE_LOCK ${_lock})\n"
                            "  endif()\n"
                            "endforeach()\n")
    endforeach()
  endif()
  file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake" "${_script}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake")
endfunction()

# migrix_test_paths(<target> <NAME>=<value>...)
# Compile definitions that name files of the checkout or of the build (test
# data, grammars, programs), given only to the target's sources that use
# NAME, themselves or through a header of tests/ or fuzz/ they include. An
# absolute path on the command line makes the compiler cache miss for a
# checkout at another path (CCACHE_BASEDIR rewrites options, not macro
# values), so it goes only where it is needed. The definitions reach the
# sources once every folder of tests/ is added (migrix_apply_test_paths),
# so sources the target gets later get them too.
function(migrix_test_paths target)
  set_property(TARGET ${target} APPEND PROPERTY MIGRIX_TEST_PATHS ${ARGN})
  set_property(GLOBAL APPEND PROPERTY MIGRIX_TEST_PATH_TARGETS ${target})
endfunction()

# Gives each target's sources the definitions migrix_test_paths named for
# them.
function(migrix_apply_test_paths)
  get_property(_targets GLOBAL PROPERTY MIGRIX_TEST_PATH_TARGETS)
  list(REMOVE_DUPLICATES _targets)
  foreach(target IN LISTS _targets)
    get_target_property(_sources ${target} SOURCES)
    get_target_property(_folder ${target} SOURCE_DIR)
    get_target_property(_definitions ${target} MIGRIX_TEST_PATHS)
    foreach(_source IN LISTS _sources)
      if(NOT IS_ABSOLUTE "${_source}")
        set(_source "${_folder}/${_source}")
      endif()
      if(NOT _source MATCHES "\\.cpp$")
        continue()
      endif()
      _migrix_source_names(${_source} _names)
      foreach(_definition IN LISTS _definitions)
        string(REGEX REPLACE "=.*" "" _name "${_definition}")
        if(_name IN_LIST _names)
          set_property(SOURCE ${_source} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS
                       "${_definition}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# The MIGRIX_* and KIV_* names that a source file uses, itself or through the
# headers of tests/ and fuzz/ that it includes (by their path from the
# repository root or from its own folder), remembered per file.
function(_migrix_source_names file out)
  get_property(_known GLOBAL PROPERTY "_migrix_names:${file}" SET)
  if(_known)
    get_property(_names GLOBAL PROPERTY "_migrix_names:${file}")
    set(${out} "${_names}" PARENT_SCOPE)
    return()
  endif()
  # A header that includes itself (or a cycle) stops here.
  set_property(GLOBAL PROPERTY "_migrix_names:${file}" "")
  file(READ "${file}" _text)
  # A name the file starts to use, or stops using, configures again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
  string(REGEX MATCHALL "(MIGRIX|KIV)_[A-Z0-9_]+" _names "${_text}")
  string(REGEX MATCHALL "#include \"[^\"]+\"" _includes "${_text}")
  get_filename_component(_folder "${file}" DIRECTORY)
  foreach(_include IN LISTS _includes)
    string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" _header "${_include}")
    foreach(_candidate "${PROJECT_SOURCE_DIR}/${_header}" "${_folder}/${_header}")
      cmake_path(NORMAL_PATH _candidate)
      string(FIND "${_candidate}" "${PROJECT_SOURCE_DIR}/tests/" _in_tests)
      string(FIND "${_candidate}" "${PROJECT_SOURCE_DIR}/fuzz/" _in_fuzz)
      if(EXISTS "${_candidate}" AND (_in_tests EQUAL 0 OR _in_fuzz EQUAL 0))
        _migrix_source_names("${_candidate}" _more)
        list(APPEND _names ${_more})
        break()
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _names)
  set_property(GLOBAL PROPERTY "_migrix_names:${file}" "${_names}")
  set(${out} "${_names}" PARENT_SCOPE)
endfunction()

# migrix_check_layers(<folders...>)
# The subsystems are layers, listed bottom-up: a library may link those
# listed before it, never one listed after it (a language front end that
# reached the database would carry ODBC and SQLite into every tool that
# parses COBOL). Fails the configuration naming each library that reaches
# up, and what it reaches. Runs once every folder has been added.
function(migrix_check_layers)
  set(_layers "")
  foreach(dir IN LISTS ARGN)
    string(REPLACE "/" "_" _target "${dir}")
    if(TARGET ${_target})
      list(APPEND _layers ${_target})
    endif()
  endforeach()
  set(_below "")
  set(_faults "")
  foreach(_target IN LISTS _layers)
    _migrix_link_closure(${_target} _reached)
    foreach(_lib IN LISTS _reached)
      if(NOT _lib STREQUAL _target AND NOT _lib IN_LIST _below AND _lib IN_LIST _layers)
        list(APPEND _faults "${_target} -> ${_lib}")
      endif()
    endforeach()
    list(APPEND _below ${_target})
  endforeach()
  if(_faults)
    list(JOIN _faults "\n  " _text)
    message(FATAL_ERROR "Libraries that link a layer above their own:\n  ${_text}")
  endif()
endfunction()

# The libraries a target reaches through its link dependencies, itself
# included.
function(_migrix_link_closure target out)
  set(_seen "")
  set(_todo ${target})
  while(_todo)
    list(POP_FRONT _todo _t)
    if(_t IN_LIST _seen OR NOT TARGET ${_t})
      continue()
    endif()
    list(APPEND _seen ${_t})
    get_target_property(_deps ${_t} INTERFACE_LINK_LIBRARIES)
    if(_deps)
      list(APPEND _todo ${_deps})
    endif()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()
