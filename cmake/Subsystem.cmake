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

# migrix_test(<target> DEPS <libs...> [RESOURCE_LOCK <name>])
# One test binary per subsystem from every .cpp in tests/<subsystem>/.
# RESOURCE_LOCK keeps the binary's tests from running at the same time as
# each other (and as other tests holding the same lock), for tests that
# share a file outside their temporary folders.
function(migrix_test target)
  cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _sources)
    return()
  endif()
  add_executable(${target} ${_sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${target} PRIVATE MIGRIX_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  set(_properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(ARG_RESOURCE_LOCK)
    list(APPEND _properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${_properties})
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
