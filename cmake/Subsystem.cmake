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
