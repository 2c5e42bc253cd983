# Run by CPack after it has written the package, before the package is copied out. A package
# that could not be rewritten is not reproducible: the step fails and no package is left.
# CPack goes on after an error here; the removed ZIP makes its copy, and so the step, fail.
foreach(zip ${CPACK_PACKAGE_FILES})
  if(NOT CPACK_TAVREL_PYTHON)
    file(REMOVE ${zip})
    message(FATAL_ERROR "no Python 3 to rewrite ${zip} with fixed dates and order")
  endif()
  execute_process(COMMAND ${CPACK_TAVREL_PYTHON} ${CPACK_TAVREL_DETERMINISTIC_ZIP} ${zip} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    file(REMOVE ${zip})
    message(FATAL_ERROR "could not rewrite ${zip} with fixed dates and order")
  endif()
endforeach()

# The installer, beside the ZIP, from the same program, guide and notices; signed like the
# program when a certificate is named. A failed or missing installer fails the step.
set(msi ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi)
file(REMOVE ${msi})
if(NOT CPACK_TAVREL_WIXL OR NOT CPACK_TAVREL_MSI_PYTHON)
  foreach(zip ${CPACK_PACKAGE_FILES})
    file(REMOVE ${zip})
  endforeach()
  message(FATAL_ERROR "the installer needs wixl (Debian's wixl) and Python's olefile (python3-olefile)")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env WIXL=${CPACK_TAVREL_WIXL} ${CPACK_TAVREL_MSI_PYTHON}
                        ${CPACK_TAVREL_BUILD_MSI} ${CPACK_TAVREL_WXS} ${CPACK_TAVREL_PACKAGE_FILES_DIR}
                        ${CPACK_TAVREL_ICON} ${CPACK_PACKAGE_VERSION} ${msi}.unsigned
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${msi}.unsigned)
  foreach(zip ${CPACK_PACKAGE_FILES})
    file(REMOVE ${zip})
  endforeach()
  message(FATAL_ERROR "could not build ${msi}")
endif()
include(${CPACK_TAVREL_SIGN_FILE})
sign_file(${msi}.unsigned ${msi} "${CPACK_TAVREL_SIGN_URL}")
file(REMOVE ${msi}.unsigned)
