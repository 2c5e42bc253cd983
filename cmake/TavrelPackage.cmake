# The release package: `cmake --build --preset windows --target package` makes
# tavrel-<version>-win-x64.zip with tavrel.exe, the user guide and SHA256SUMS. CPack stages the
# files; its ZIP is then rewritten with fixed dates, modes and order (cmake/DeterministicZip.py),
# since CPack's archive writer stores each file's access and change times.

set(package_dir ${CMAKE_BINARY_DIR}/package)
set(guide_source ${CMAKE_SOURCE_DIR}/doc/README-ja-en.txt)
add_custom_command(
  OUTPUT ${package_dir}/README-ja-en.txt ${package_dir}/SHA256SUMS
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:tavrel> -DGUIDE=${guide_source} -DOUT=${package_dir}
          -P ${CMAKE_CURRENT_LIST_DIR}/PackageFiles.cmake
  DEPENDS tavrel ${guide_source} ${CMAKE_CURRENT_LIST_DIR}/PackageFiles.cmake
  COMMENT "Guide and checksums for the release package")
add_custom_target(package_files ALL DEPENDS ${package_dir}/README-ja-en.txt ${package_dir}/SHA256SUMS)

install(TARGETS tavrel RUNTIME DESTINATION .)
install(FILES ${package_dir}/README-ja-en.txt ${package_dir}/SHA256SUMS DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tavrel)
set(CPACK_PACKAGE_VENDOR Tavrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME tavrel-${PROJECT_VERSION}-win-x64)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_SOURCE_GENERATOR "")

find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  set(CPACK_TAVREL_PYTHON ${Python3_EXECUTABLE})
  set(CPACK_TAVREL_DETERMINISTIC_ZIP ${CMAKE_CURRENT_LIST_DIR}/DeterministicZip.py)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackagePostBuild.cmake)
else()
  message(WARNING "No Python 3: the release ZIP keeps CPack's time stamps and is not reproducible")
endif()
include(CPack)
