# A whole run of the demo, seed 1, on the free pictures, in this build. In the
# sanitizer build it is the demo's run with every check on (a report or a leak
# fails it); its trace is what the builds compare.
set(TREIZE_FULL_RUN_TRACE ${CMAKE_BINARY_DIR}/full-run-trace.jsonl)
add_test(NAME demo_full_run
         COMMAND treize-tool record --overwrite --seed 1 --pictures ${TREIZE_SOURCE_PICTURES}
                 --trace ${TREIZE_FULL_RUN_TRACE})
set_tests_properties(demo_full_run PROPERTIES TIMEOUT 3600 COST 50)

# The same pixels on every build: the full-run traces of these builds must be
# identical, line for line. Another build's trace is current only right after
# scripts/test has remade them all, so this runs only when asked for, as
# scripts/test does: ctest -C across_builds -R same_trace_on_every_build.
set(TREIZE_COMPARED_BUILDS
    "${CMAKE_SOURCE_DIR}/build,${CMAKE_SOURCE_DIR}/build-gcc-sanitizers,${CMAKE_SOURCE_DIR}/build-clang-release,${CMAKE_SOURCE_DIR}/build-gcc-debug"
    CACHE STRING "Comma-separated build folders whose full-run traces must be identical")
add_test(NAME same_trace_on_every_build CONFIGURATIONS across_builds
         COMMAND ${CMAKE_COMMAND} -DBUILDS=${TREIZE_COMPARED_BUILDS}
                 -P ${CMAKE_CURRENT_LIST_DIR}/same_trace.cmake)
