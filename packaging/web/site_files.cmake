# Run at every build of the site (cmake -P): lists what the site folder holds
# now, so that files added to the site later are listed too.
#   -DSITE=folder -DVERSION=X.Y.Z -DTEMPLATE=service-worker.js.in
# Writes SITE/site-files.json (every file and its size, for the page's check)
# and SITE/service-worker.js (the files to cache, and a build id made from
# their contents). Each is rewritten only when it changes.

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SITE}" "${SITE}/*")
list(REMOVE_ITEM files service-worker.js site-files.json)
list(FILTER files EXCLUDE REGEX "(^|/)\\.|\\.part$")
list(SORT files)

set(json_files "")
set(cache_files "")
set(contents "")
foreach(file IN LISTS files)
  file(SIZE "${SITE}/${file}" size)
  file(SHA256 "${SITE}/${file}" sum)
  string(APPEND contents "${file} ${sum}\n")
  if(json_files)
    string(APPEND json_files ",\n")
    string(APPEND cache_files ",\n")
  endif()
  string(APPEND json_files "    \"${file}\": ${size}")
  string(APPEND cache_files "  '${file}'")
endforeach()
string(SHA256 build "${contents}")
string(SUBSTRING "${build}" 0 16 TREIZE_SITE_BUILD)

file(CONFIGURE OUTPUT "${SITE}/site-files.json" CONTENT
"{
  \"version\": \"${VERSION}\",
  \"build\": \"${TREIZE_SITE_BUILD}\",
  \"files\": {
${json_files}
  }
}
")
set(PROJECT_VERSION "${VERSION}")
set(TREIZE_SITE_FILES "[\n  'site-files.json',\n${cache_files},\n]")
configure_file("${TEMPLATE}" "${SITE}/service-worker.js" @ONLY)
