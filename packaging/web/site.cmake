# The site made ready for any static host, under any path, and offline
# (included by the web build after the site's own files, in src/apps/web/):
# version.js, the web app manifest and its icons, site.js (offline and the
# host checks), and at every build the list of the site's files with the
# service worker that caches them. The target site_bundle packs it all:
#   cmake --build --preset web --target site_bundle
#     ->  build-web/treize-web-X.Y.Z.tar.gz and .zip   (./scripts/web --bundle)

set(site ${CMAKE_BINARY_DIR}/site)
set(here ${CMAKE_CURRENT_LIST_DIR})

configure_file(${here}/version.js.in ${site}/version.js @ONLY)
configure_file(${here}/site.js ${site}/site.js COPYONLY)

# The icons are the package's, made the same way: the title picture decoded by
# the native treize-tool (the one whose traces the web tests compare with).
set(TREIZE_NATIVE_TOOL "${CMAKE_SOURCE_DIR}/build/bin/treize-tool"
    CACHE FILEPATH "The native treize-tool whose traces the web build must equal")
find_program(TREIZE_SITE_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(site_icon_sizes 48 192 512)
set(site_icons ${site}/icons/title-card.png)
set(manifest_icons "")
foreach(size IN LISTS site_icon_sizes)
  list(APPEND site_icons ${site}/icons/${size}x${size}/treize.png)
  if(manifest_icons)
    string(APPEND manifest_icons ",\n")
  endif()
  string(APPEND manifest_icons
         "    {\"src\": \"icons/${size}x${size}/treize.png\", \"sizes\": \"${size}x${size}\", \"type\": \"image/png\"}")
endforeach()
set(TREIZE_MANIFEST_ICONS "${manifest_icons}")
configure_file(${here}/manifest.webmanifest.in ${site}/manifest.webmanifest @ONLY)
add_custom_command(
  OUTPUT ${site_icons}
  COMMAND ${TREIZE_SITE_PYTHON} ${here}/../make_icons.py ${TREIZE_NATIVE_TOOL}
          ${TREIZE_SOURCE_PICTURES}/texte.pcx ${site}/icons ${site_icon_sizes}
  DEPENDS ${here}/../make_icons.py ${TREIZE_SOURCE_PICTURES}/texte.pcx
  COMMENT "Icons of the site from the title picture")
add_custom_target(site_icons ALL DEPENDS ${site_icons})

# Always run, after everything else of the site is in place; the script
# rewrites its two files only when the site has changed.
add_custom_target(site_offline ALL
  COMMAND ${CMAKE_COMMAND} -DSITE=${site} -DVERSION=${PROJECT_VERSION}
          -DTEMPLATE=${here}/service-worker.js.in -P ${here}/site_files.cmake
  COMMENT "The site's list of files and its service worker"
  VERBATIM)
add_dependencies(site_offline treize-web site_icons site_libraries)

add_custom_target(site_bundle
  COMMAND ${CMAKE_COMMAND} -DSITE=${site} -DOUT=${CMAKE_BINARY_DIR}/treize-web-${PROJECT_VERSION}
          -P ${here}/bundle.cmake
  COMMENT "The site archive"
  VERBATIM)
add_dependencies(site_bundle site_offline)
