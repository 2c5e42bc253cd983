# Run by CPack after it has written the package, before the package is copied out.
foreach(zip ${CPACK_PACKAGE_FILES})
  execute_process(COMMAND ${CPACK_TAVREL_PYTHON} ${CPACK_TAVREL_DETERMINISTIC_ZIP} ${zip}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "could not rewrite ${zip} with fixed dates and order")
  endif()
endforeach()
