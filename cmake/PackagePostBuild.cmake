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
