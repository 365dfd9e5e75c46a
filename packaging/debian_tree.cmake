# Run by CPack on the staged tree of the Debian package, after the install
# rules and before the package is made: what Debian's helpers do to every
# package (dh_compress, dh_fixperms). `cmake --install` leaves these alone.
#  - manual pages and the changelog compressed with gzip -9n (no name, no time
#    stamp inside, so the package is reproducible);
#  - shared objects (the modules the programs load) not executable.

set(tree "${CPACK_TEMPORARY_DIRECTORY}")
if(NOT IS_DIRECTORY "${tree}")
  message(FATAL_ERROR "debian_tree.cmake: no staged tree at '${tree}'")
endif()

find_program(gzip gzip REQUIRED)
file(GLOB_RECURSE manuals "${tree}/usr/share/man/*")
file(GLOB_RECURSE changelogs "${tree}/usr/share/doc/*/changelog")
foreach(file IN LISTS manuals changelogs)
  if(NOT file MATCHES "\\.gz$")
    execute_process(COMMAND "${gzip}" -9nf "${file}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "debian_tree.cmake: gzip ${file} failed")
    endif()
  endif()
endforeach()

file(GLOB_RECURSE objects "${tree}/usr/lib/*.so" "${tree}/usr/lib/*.so.*")
foreach(file IN LISTS objects)
  if(NOT IS_SYMLINK "${file}")
    file(CHMOD "${file}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
