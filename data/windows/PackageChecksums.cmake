# Run by cpack once it has made the packages of a generator
# (CPACK_POST_BUILD_SCRIPTS), whichever way it was started: the SHA-256 of
# each goes into the file CPACK_TXTCIP_CHECKSUMS beside them (SHA256SUMS-win64,
# SHA256SUMS-win32, so that both can stand on one release page), one line
# "SUM  NAME" for each package, as sha256sum writes and checks them. The zip
# and the installer are made one after the other: the lines of packages made
# before, and still there, are kept.
set(sums_file "${CPACK_PACKAGE_DIRECTORY}/${CPACK_TXTCIP_CHECKSUMS}")
set(names "")
if(EXISTS "${sums_file}")
  file(STRINGS "${sums_file}" kept)
  foreach(line IN LISTS kept)
    if(line MATCHES "^([0-9a-f]+)  (.+)$" AND EXISTS "${CPACK_PACKAGE_DIRECTORY}/${CMAKE_MATCH_2}")
      set("sum_${CMAKE_MATCH_2}" "${CMAKE_MATCH_1}")
      list(APPEND names "${CMAKE_MATCH_2}")
    endif()
  endforeach()
endif()
# The packages are still in cpack's own folder, with the bytes they will
# have beside the sums.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${package}" NAME)
  file(SHA256 "${package}" "sum_${name}")
  list(APPEND names "${name}")
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(text "")
foreach(name IN LISTS names)
  string(APPEND text "${sum_${name}}  ${name}\n")
endforeach()
file(WRITE "${sums_file}" "${text}")
message(STATUS "CPack: - checksums: ${sums_file}")
