# The PostgreSQL test server listens on a port of its own for each build
# folder, so suites of several build folders can run at once on one machine.
if(NOT DEFINED STOCKDESK_TEST_PG_PORT)
  string(MD5 _sd_build_hash "${CMAKE_BINARY_DIR}")
  string(SUBSTRING "${_sd_build_hash}" 0 3 _sd_hex)
  math(EXPR _sd_offset "0x${_sd_hex} % 2000")
  math(EXPR _sd_port "55432 + ${_sd_offset}")
  set(STOCKDESK_TEST_PG_PORT ${_sd_port} CACHE STRING "Port of the PostgreSQL test server")
endif()

# Tests that drive Qt WebEngine run under an Xvfb server of their own when
# one is installed (scripts/xvfb-test.sh), else on the offscreen platform.
find_program(STOCKDESK_XVFB Xvfb)
option(STOCKDESK_WEBENGINE_XVFB "Run the Qt WebEngine tests under Xvfb" ON)

# sd_add_test(NAME SOURCES files... LIBS libs... LABELS labels... [PG] [WEBENGINE])
# Registers one Qt Test executable. Every test runs headless on the offscreen
# platform; tests that use the PostgreSQL test server (PG) depend on the
# fixture that starts it. Tests that drive Qt WebEngine (WEBENGINE) carry
# the label webengine, run under Xvfb (see above) and count as two
# processors in a parallel run (Chromium's own processes).
# The Chromium sandbox is switched off in tests: the suite runs as root in
# CI, where Chromium refuses to start its sandbox.
function(sd_add_test name)
  cmake_parse_arguments(T "PG;WEBENGINE" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE sd_testsupport Qt6::Test ${T_LIBS})
  if(T_WEBENGINE AND STOCKDESK_WEBENGINE_XVFB AND STOCKDESK_XVFB)
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/scripts/xvfb-test.sh $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set(labels ${T_LABELS})
  if(T_WEBENGINE)
    list(APPEND labels webengine)
    set_tests_properties(${name} PROPERTIES PROCESSORS 2)
  endif()
  set(env "QT_QPA_PLATFORM=offscreen;SD_SOURCE_DIR=${CMAKE_SOURCE_DIR};SD_TEST_PG_PORT=${STOCKDESK_TEST_PG_PORT};QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu")
  if(T_PG)
    list(APPEND labels pg)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED pgserver)
    list(APPEND env "SD_TEST_PG=1")
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" ENVIRONMENT "${env}" TIMEOUT 600)
endfunction()

# sd_add_tests_in(DIR LIBS libs... LABELS labels... [PG]): one test per tst_*.cpp
# file of the folder, named after the file.
function(sd_add_tests_in)
  cmake_parse_arguments(T "PG" "" "LIBS;LABELS" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(f ${files})
    get_filename_component(base ${f} NAME_WE)
    if(T_PG)
      sd_add_test(${base} SOURCES ${f} LIBS ${T_LIBS} LABELS ${T_LABELS} PG)
    else()
      sd_add_test(${base} SOURCES ${f} LIBS ${T_LIBS} LABELS ${T_LABELS})
    endif()
  endforeach()
endfunction()
