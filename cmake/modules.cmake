# The back ends that the programs load as modules (src/platform/module.h).

# A module: its own code, built position-independent, and its own libraries;
# the rest of what it calls (the platform and machine floors) is the loading
# program's. Built into lib/games/treize/ of the build tree, installed to the
# same place under the prefix.
function(treize_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  add_library(${name} MODULE ${arg_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${TREIZE_MODULES_FROM_PROGRAMS}")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
  install(TARGETS ${name} LIBRARY DESTINATION ${TREIZE_INSTALL_MODULESDIR}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  set_property(GLOBAL APPEND PROPERTY TREIZE_MODULES ${name})
endfunction()

# A module's code that the tests and benchmarks also link as a library: an
# object library, built position-independent, so that it compiles once for the
# module and the library both. LIBRARIES are those whose headers it includes.
function(treize_module_code name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  add_library(${name} OBJECT ${arg_SOURCES})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
endfunction()

# A program that may load the modules: it holds the whole of the platform and
# machine floors (a module may call what the program itself does not) and
# exports their symbols, and building it builds the modules.
function(treize_module_host target)
  target_link_options(${target} PRIVATE
    "LINKER:--dynamic-list=${PROJECT_SOURCE_DIR}/cmake/module_host.list"
    "LINKER:--whole-archive" "$<TARGET_FILE:treize_platform>" "$<TARGET_FILE:treize_machine>"
    "LINKER:--no-whole-archive")
  get_property(modules GLOBAL PROPERTY TREIZE_MODULES)
  add_dependencies(${target} ${modules})
endfunction()
