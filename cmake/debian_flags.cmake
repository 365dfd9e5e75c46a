# The hardening of Debian's build flags, as dpkg-buildflags gives them with
# every hardening feature asked for (fortified functions, stack protection,
# read-only relocations bound at start, -z now), for every program, module and
# test of an optimised native build: the package is made from such a build.
# Only the hardening words are taken: the optimisation level and the debug
# information stay the presets' own, so no picture changes. Fortified
# functions need an optimised build, and the sanitizers check the code their
# own way, so neither of those builds takes them.
find_program(TREIZE_DPKG_BUILDFLAGS dpkg-buildflags)
set(hardened FALSE)
if(TREIZE_DPKG_BUILDFLAGS AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$"
   AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(hardened TRUE)
endif()
if(hardened)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            "${TREIZE_DPKG_BUILDFLAGS}" --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(WARNING "dpkg-buildflags --get ${kind} failed: the programs are built without its hardening")
      break()
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    foreach(flag IN LISTS flags)
      if(flag MATCHES "^(-D_FORTIFY_SOURCE=|-fstack-protector|-fstack-clash-protection|-fcf-protection|-Werror=format-security$)")
        add_compile_options(${flag})
      elseif(flag MATCHES "^-Wl,-z,")
        add_link_options(${flag})
      endif()
    endforeach()
  endforeach()
endif()
