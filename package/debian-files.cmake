# Run by CPack once the install rules have filled its staging directory, before
# it makes the package: compresses the manual pages (gzip -9n, as Debian
# wants them) and adds /usr/share/doc/PACKAGE/copyright and changelog.gz.
cmake_minimum_required(VERSION 3.25)

set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
if(NOT IS_DIRECTORY "${usr}/bin")
  message(FATAL_ERROR "no bin directory in the staging tree ${usr}")
endif()
find_program(gzip gzip REQUIRED)

file(GLOB_RECURSE pages "${usr}/share/man/*")
foreach(page IN LISTS pages)
  if(NOT page MATCHES "\\.gz$")
    execute_process(COMMAND ${gzip} -9nf -- "${page}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

set(doc "${usr}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${doc}")
file(COPY_FILE "${CPACK_POS_PACKAGE_SOURCE}/copyright" "${doc}/copyright")
file(COPY_FILE "${CPACK_POS_PACKAGE_SOURCE}/changelog" "${doc}/changelog")
execute_process(COMMAND ${gzip} -9nf -- "${doc}/changelog" COMMAND_ERROR_IS_FATAL ANY)
file(CHMOD "${doc}/copyright" "${doc}/changelog.gz" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
