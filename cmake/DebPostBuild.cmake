# Run by CPack after it has written the Debian package, before the package is copied out.
foreach(deb ${CPACK_PACKAGE_FILES})
  execute_process(COMMAND ${CPACK_TAVREL_PYTHON} ${CPACK_TAVREL_DETERMINISTIC_DEB} ${deb} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "could not rewrite ${deb} with fixed dates and order")
  endif()
endforeach()
