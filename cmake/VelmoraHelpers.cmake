# Adds every immediate subdirectory of the current source directory that has a CMakeLists.txt,
# so each area owns its own build file and nobody edits a shared list to add one.
function(velmora_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# velmora_note_test_program(<target> <labels>): the program that the tests with these labels run,
# for velmora_add_label_target().
function(velmora_note_test_program target labels)
  foreach(label IN LISTS labels)
    set_property(GLOBAL APPEND PROPERTY VELMORA_TEST_PROGRAMS_${label} ${target})
  endforeach()
endfunction()

# velmora_add_label_target(<label>): after every test is declared, the target velmora_<label>_tests
# that builds just the programs the tests with this label run, so a build for `ctest -L <label>`
# compiles nothing more. Every test with the label must come from velmora_add_gtest,
# velmora_add_x11_gtest or a program noted with velmora_note_test_program.
function(velmora_add_label_target label)
  get_property(programs GLOBAL PROPERTY VELMORA_TEST_PROGRAMS_${label})
  add_custom_target(velmora_${label}_tests)
  add_dependencies(velmora_${label}_tests ${programs})
endfunction()

# velmora_compile_as_test(<target>): how test code is compiled. The code under test keeps the
# build type's flags in its own libraries; the tests' own code gains little from -O2, which
# costs much of its compile time, and a program's sources are compiled together (one unit per
# few files) so the heavy headers they share are parsed once.
function(velmora_compile_as_test target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1>)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
endfunction()

# velmora_compile_test_program(<target>): how a test program on Qt is compiled: as test code, with
# the headers nearly every test parses precompiled once for all (velmora_test_headers in
# tests/CMakeLists.txt), which take Qt's flags. Plain C++ test code (a program WITHOUT_QT, the
# shared test objects, among them plain referees) parses its few headers itself.
function(velmora_compile_test_program target)
  velmora_compile_as_test(${target})
  target_precompile_headers(${target} REUSE_FROM velmora_test_headers)
endfunction()

# velmora_add_test_objects(NAME name SOURCES ... [LIBS ...] [DEFINITIONS ...])
# Test code that several test programs share (an entry point, fixtures, referees), compiled once
# as an object library; a program takes its objects by naming it among its LIBS.
function(velmora_add_test_objects)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
  add_library(${T_NAME} OBJECT ${T_SOURCES})
  velmora_compile_as_test(${T_NAME})
  target_link_libraries(${T_NAME} PUBLIC ${T_LIBS} GTest::gtest)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${T_NAME} PRIVATE
    VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VELMORA_BINARY_DIR="${CMAKE_BINARY_DIR}" ${T_DEFINITIONS})
endfunction()

# velmora_add_gtest(NAME name SOURCES ... [LIBS ...] [LABELS ...] [ENVIRONMENT ...] [EACH_CASE]
#                   [WITHOUT_QT] [SHARDS n])
# One GoogleTest executable, registered with CTest as one test; with EACH_CASE every TEST and
# TEST_F of its sources is a CTest test of its own, run in a fresh process (for code whose
# failures can outlive the case that caused them, such as a third-party library's threads); with
# SHARDS n (for a program whose cases take long) its cases are dealt out to the n tests
# name/1 .. name/n, which ctest runs side by side (see velmora_add_gtest_runs).
# Label "sanitize" marks codec and engine tests that the sanitizer build runs in CI. WITHOUT_QT
# marks a program that links no Qt.
function(velmora_add_gtest)
  cmake_parse_arguments(T "EACH_CASE;WITHOUT_QT" "NAME;SHARDS" "SOURCES;LIBS;LABELS;ENVIRONMENT"
                        ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_WITHOUT_QT)
    velmora_compile_as_test(${T_NAME})
  else()
    velmora_compile_test_program(${T_NAME})
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${T_NAME} PRIVATE
    VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VELMORA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(T_EACH_CASE)
    include(GoogleTest)
    gtest_add_tests(TARGET ${T_NAME} SOURCES ${T_SOURCES} TEST_PREFIX "${T_NAME}."
                    EXTRA_ARGS --gtest_brief=1 TEST_LIST tests)
    velmora_test_home(home ${T_NAME})
    set_tests_properties(${tests} PROPERTIES
      LABELS "${T_LABELS}"
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${home};${T_ENVIRONMENT}"
      TIMEOUT 120)
  else()
    velmora_add_gtest_runs(NAME ${T_NAME} SHARDS "${T_SHARDS}" TIMEOUT 900 LABELS "${T_LABELS}"
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENVIRONMENT}"
      COMMAND ${T_NAME} --gtest_brief=1)
  endif()
  velmora_note_test_program(${T_NAME} "${T_LABELS}")
endfunction()

# velmora_test_home(<out> <test>): the environment that gives a test settings and cache folders
# of its own, so no test touches the user's or another test's.
function(velmora_test_home out test)
  set(home ${CMAKE_BINARY_DIR}/test-home/${test})
  set(${out} "XDG_CONFIG_HOME=${home}/config;XDG_CACHE_HOME=${home}/cache" PARENT_SCOPE)
endfunction()

# velmora_add_gtest_runs(NAME name [SHARDS n] TIMEOUT seconds LABELS ... ENVIRONMENT ...
#                        COMMAND ...)
# Registers a GoogleTest program's command as the CTest test `name`; with SHARDS n as the tests
# name/1 .. name/n instead, each running every n-th case (GoogleTest's own sharding), so one long
# program keeps several processors busy. Every test has its own settings and cache folders: two
# shards never share a settings file, a registry store or a cache; scratch files of a case belong
# in a temporary folder of its own. A shard gets the whole program's time limit, as a loaded
# machine with two processors may run it no faster than the program as one.
function(velmora_add_gtest_runs)
  cmake_parse_arguments(T "" "NAME;SHARDS;TIMEOUT" "LABELS;ENVIRONMENT;COMMAND" ${ARGN})
  if(NOT T_SHARDS OR T_SHARDS LESS 2)
    velmora_test_home(home ${T_NAME})
    add_test(NAME ${T_NAME} COMMAND ${T_COMMAND})
    set_tests_properties(${T_NAME} PROPERTIES
      LABELS "${T_LABELS}" ENVIRONMENT "${home};${T_ENVIRONMENT}" TIMEOUT ${T_TIMEOUT})
    return()
  endif()
  foreach(shard RANGE 1 ${T_SHARDS})
    set(test ${T_NAME}/${shard})
    math(EXPR index "${shard} - 1")
    velmora_test_home(home ${test})
    add_test(NAME ${test} COMMAND ${T_COMMAND})
    set_tests_properties(${test} PROPERTIES
      LABELS "${T_LABELS}"
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${index};${home};${T_ENVIRONMENT}"
      TIMEOUT ${T_TIMEOUT})
  endforeach()
endfunction()

# velmora_xvfb_command(<out> <width>x<height>): the command that runs a test under an X server of
# its own, on a display no other test started at the same moment can take (see with_xvfb.sh).
function(velmora_xvfb_command out screen)
  set(${out} ${CMAKE_SOURCE_DIR}/tests/support/with_xvfb.sh ${screen} PARENT_SCOPE)
endfunction()

# velmora_add_x11_gtest(NAME name SOURCES ... [LIBS ...] [LABELS ...] [SHARDS n])
# A GoogleTest program that needs a real X server: run under Xvfb (1024 x 768) on the xcb platform;
# with SHARDS n as n tests side by side (see velmora_add_gtest_runs), each on an X server of its own.
function(velmora_add_x11_gtest)
  cmake_parse_arguments(T "" "NAME;SHARDS" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  velmora_compile_test_program(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${T_NAME} PRIVATE VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  velmora_xvfb_command(xvfb 1024x768)
  velmora_add_gtest_runs(NAME ${T_NAME} SHARDS "${T_SHARDS}" TIMEOUT 300 LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=xcb"
    COMMAND ${xvfb} $<TARGET_FILE:${T_NAME}> --gtest_brief=1)
  velmora_note_test_program(${T_NAME} "${T_LABELS}")
endfunction()

# velmora_moc_only_where_needed(): after every target is declared, turns Qt's moc off for the
# targets that need none. AUTOMOC is on for the whole tree, but only a few files declare a
# Q_OBJECT; for every other program its scan and its empty moc unit cost about a second of
# build time each, some two hundred times over. A target keeps moc where one of its sources, or
# a header beside a source with the same name (the headers moc looks at), declares a Qt meta
# object or includes moc output. The scan runs at configure time: a file that gains the first
# Q_OBJECT of its target needs a new configure (`cmake --preset default`), or its link misses
# the moc code of that class.
function(velmora_moc_only_where_needed)
  _velmora_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(INTERFACE_LIBRARY|UTILITY)$")
      continue()
    endif()
    _velmora_target_needs_moc(${target} needs)
    if(NOT needs)
      set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
endfunction()

function(_velmora_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    _velmora_targets_below(${child} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(_velmora_target_needs_moc target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(${out} FALSE PARENT_SCOPE)
  foreach(src IN LISTS sources)
    if(src MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${dir})
    cmake_path(REMOVE_EXTENSION src LAST_ONLY OUTPUT_VARIABLE stem)
    foreach(file IN ITEMS ${src} ${stem}.h ${stem}.hpp ${stem}_p.h)
      if(EXISTS ${file})
        file(STRINGS ${file} hits LIMIT_COUNT 1
             REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|#include [\"<](moc_|.*\\.moc[\">])")
        if(hits)
          set(${out} TRUE PARENT_SCOPE)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()

# Carries stripped copies of the players the workbench builds executables on as resources of
# `target` under "PLUGINS", as the workbench carries them.
function(velmora_carry_players target)
  set(copies)
  foreach(player SLIDESHOW SCREENSAVER GREETING)
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/plugins/${player})
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/plugins
      COMMAND ${CMAKE_STRIP} -o ${copy} $<TARGET_FILE:${player}>
      DEPENDS ${player} VERBATIM)
    list(APPEND copies ${copy})
  endforeach()
  qt_add_resources(${target} players PREFIX /PLUGINS BASE ${CMAKE_CURRENT_BINARY_DIR}/plugins
    FILES ${copies})
endfunction()
