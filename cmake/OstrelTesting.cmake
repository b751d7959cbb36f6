# ostrel_test(<name> SOURCES ... LINKS ... LABEL unit|system|ui [TIMEOUT s] [RESOURCE_LOCK name])
# One GoogleTest executable; every test in it is registered with ctest under the label.
# Tests that share a RESOURCE_LOCK (a daemon that one of them restarts) never run at once.
function(ostrel_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT;RESOURCE_LOCK" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE OSTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  ostrel_warnings(${name})
  set(properties LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT})
  if(ARG_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name}
    PROPERTIES ${properties}
    DISCOVERY_TIMEOUT 60)
endfunction()

# ostrel_test_folder(<prefix> LINKS ... [EXCLUDE file ...] [AVAHI_MATCH regex])
# One test program per *Test.cpp of the calling folder, named <prefix>_<file>,
# globbed so that several pieces can add theirs. A file named *SystemTest.cpp is
# labelled "system" (real processes, sockets and daemons), *UiTest.cpp "ui"
# (offscreen widgets), any other "unit". Programs whose name matches AVAHI_MATCH
# share the one avahi-daemon, which some of them restart, so they never run at
# once. Programs whose name matches EMULATOR_MATCH are listed and run through
# the EMULATOR program (a wrapper that must be in place before the program
# starts; a command and its arguments). The targets made are left in
# OSTREL_FOLDER_TESTS.
function(ostrel_test_folder prefix)
  cmake_parse_arguments(ARG "" "AVAHI_MATCH;EMULATOR_MATCH" "LINKS;EXCLUDE;EMULATOR" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  set(targets "")
  foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME_WE)
    set(label unit)
    if(name MATCHES "SystemTest$")
      set(label system)
    elseif(name MATCHES "UiTest$")
      set(label ui)
    endif()
    set(lock "")
    if(ARG_AVAHI_MATCH AND name MATCHES "${ARG_AVAHI_MATCH}")
      set(lock avahi)
    endif()
    set(CMAKE_CROSSCOMPILING_EMULATOR)
    if(ARG_EMULATOR_MATCH AND name MATCHES "${ARG_EMULATOR_MATCH}")
      set(CMAKE_CROSSCOMPILING_EMULATOR ${ARG_EMULATOR})
    endif()
    ostrel_test(${prefix}_${name} SOURCES ${source} LINKS ${ARG_LINKS} LABEL ${label} RESOURCE_LOCK ${lock})
    list(APPEND targets ${prefix}_${name})
  endforeach()
  set(OSTREL_FOLDER_TESTS ${targets} PARENT_SCOPE)
endfunction()
