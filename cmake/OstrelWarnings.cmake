# Warnings for our own targets only (third-party headers come in as system includes).
function(ostrel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
    -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
    -Wimplicit-fallthrough -Wno-missing-field-initializers)
endfunction()

# ostrel_library(<name> SOURCES ... LINKS ...): one library per folder.
function(ostrel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  ostrel_warnings(${name})
  # The layer folder it belongs to, for ostrel_check_layers().
  set_target_properties(${name} PROPERTIES OSTREL_LAYER "${OSTREL_CURRENT_LAYER}")
  set_property(GLOBAL APPEND PROPERTY OSTREL_LAYER_LIBRARIES ${name})
endfunction()
