# The layers' order is the one direction dependencies may point. Every
# library made with ostrel_library() remembers the layer folder it was made
# in; ostrel_check_layers() then refuses, at configure time, a library that
# links one of a higher layer or a source that includes a header of a higher
# layer's folder. Same-layer links are fine (a folder may hold two targets).

# The index of `layer` in OSTREL_LAYERS, or -1.
function(ostrel_layer_index layer out)
  list(FIND OSTREL_LAYERS "${layer}" index)
  set(${out} ${index} PARENT_SCOPE)
endfunction()

function(ostrel_check_layers)
  get_property(libraries GLOBAL PROPERTY OSTREL_LAYER_LIBRARIES)
  foreach(library IN LISTS libraries)
    get_target_property(layer ${library} OSTREL_LAYER)
    ostrel_layer_index("${layer}" own)
    get_target_property(links ${library} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(TARGET ${link})
        get_target_property(link_layer ${link} OSTREL_LAYER)
        if(link_layer)
          ostrel_layer_index("${link_layer}" other)
          if(other GREATER own)
            message(FATAL_ERROR "${library} (src/${layer}) links ${link} (src/${link_layer}), a layer above it")
          endif()
        endif()
      endif()
    endforeach()
  endforeach()

  # A header of a higher layer would compile only through another target's
  # include path today and break tomorrow; refuse it as well.
  foreach(layer IN LISTS OSTREL_LAYERS)
    ostrel_layer_index("${layer}" own)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/src/${layer}/*.h ${PROJECT_SOURCE_DIR}/src/${layer}/*.cpp)
    foreach(source IN LISTS sources)
      file(STRINGS ${source} includes REGEX "^#include \"[a-z/]+/[A-Za-z0-9_]+\\.h\"")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^#include \"(.+)/[A-Za-z0-9_]+\\.h\".*" "\\1" folder "${line}")
        ostrel_layer_index("${folder}" other)
        if(other GREATER own)
          file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${source})
          message(FATAL_ERROR "${shown} includes a header of src/${folder}, a layer above src/${layer}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
