# The release package: `cmake --build --preset windows --target package` makes
# tavrel-<version>-win-x64.zip with the stripped tavrel.exe, the user guide, the third-party
# notices and SHA256SUMS, and beside it the installer tavrel-<version>-win-x64.msi with the
# same program, guide and notices (installer/BuildMsi.py, with wixl and Python's olefile).
# Both the program and the installer are signed when the environment names a certificate
# (cmake/SignFile.cmake). CPack stages the files; its ZIP is then rewritten with fixed dates,
# modes and order (cmake/DeterministicZip.py), since CPack's archive writer stores each file's
# access and change times. Without Python that rewrite cannot run, and the package step fails.

set(package_dir ${CMAKE_BINARY_DIR}/package)
set(guide_source ${CMAKE_SOURCE_DIR}/doc/README-ja-en.txt)
# The licences of the statically linked runtime, from the packages that provide it (Debian's).
set(TAVREL_MINGW_COPYRIGHT /usr/share/doc/mingw-w64-x86-64-dev/copyright
    CACHE FILEPATH "Copyright file of the MinGW-w64 runtime and winpthreads")
set(TAVREL_GCC_COPYRIGHT /usr/share/doc/g++-mingw-w64-x86-64-posix/copyright
    CACHE FILEPATH "Copyright file of GCC, with the GCC Runtime Library Exception")
set(package_files ${package_dir}/tavrel.exe ${package_dir}/README-ja-en.txt ${package_dir}/THIRD-PARTY-NOTICES.txt
                  ${package_dir}/SHA256SUMS)
set(TAVREL_SIGN_URL "" CACHE STRING "The URL a signature of the program and the installer names (optional)")
add_custom_command(
  OUTPUT ${package_files}
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:tavrel> -DGUIDE=${guide_source} -DMINGW_COPYRIGHT=${TAVREL_MINGW_COPYRIGHT}
          -DGCC_COPYRIGHT=${TAVREL_GCC_COPYRIGHT} -DOUT=${package_dir} -DSIGN_URL=${TAVREL_SIGN_URL}
          -P ${CMAKE_CURRENT_LIST_DIR}/PackageFiles.cmake
  DEPENDS tavrel ${guide_source} ${TAVREL_MINGW_COPYRIGHT} ${TAVREL_GCC_COPYRIGHT}
          ${CMAKE_CURRENT_LIST_DIR}/PackageFiles.cmake ${CMAKE_CURRENT_LIST_DIR}/SignFile.cmake
  COMMENT "Guide, notices and checksums for the release package")
add_custom_target(package_files ALL DEPENDS ${package_files})

install(FILES ${package_files} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tavrel)
set(CPACK_PACKAGE_VENDOR Tavrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME tavrel-${PROJECT_VERSION}-win-x64)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_SOURCE_GENERATOR "")

find_package(Python3 COMPONENTS Interpreter)
# Empty without Python: the post-build script then stops the package step.
set(CPACK_TAVREL_PYTHON "${Python3_EXECUTABLE}")
set(CPACK_TAVREL_DETERMINISTIC_ZIP ${CMAKE_CURRENT_LIST_DIR}/DeterministicZip.py)
# The installer needs wixl and a Python with olefile (Debian's python3-olefile, which a Python
# of its own, as pyenv's, may lack); without them the package step fails.
find_program(TAVREL_WIXL wixl)
set(CPACK_TAVREL_MSI_PYTHON "")
foreach(candidate "${Python3_EXECUTABLE}" /usr/bin/python3)
  if(candidate)
    execute_process(COMMAND ${candidate} -c "import olefile" RESULT_VARIABLE no_olefile OUTPUT_QUIET ERROR_QUIET)
    if(no_olefile EQUAL 0)
      set(CPACK_TAVREL_MSI_PYTHON ${candidate})
      break()
    endif()
  endif()
endforeach()
set(CPACK_TAVREL_WIXL "${TAVREL_WIXL}")
set(CPACK_TAVREL_BUILD_MSI ${CMAKE_SOURCE_DIR}/installer/BuildMsi.py)
set(CPACK_TAVREL_WXS ${CMAKE_SOURCE_DIR}/installer/tavrel.wxs)
set(CPACK_TAVREL_ICON ${CMAKE_SOURCE_DIR}/res/tavrel.ico)
set(CPACK_TAVREL_PACKAGE_FILES_DIR ${package_dir})
set(CPACK_TAVREL_SIGN_FILE ${CMAKE_CURRENT_LIST_DIR}/SignFile.cmake)
set(CPACK_TAVREL_SIGN_URL "${TAVREL_SIGN_URL}")
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackagePostBuild.cmake)
include(CPack)

# The installer under Wine: built from the package folder, installed, upgraded and removed.
add_test(NAME installer_msi COMMAND bash ${CMAKE_SOURCE_DIR}/installer/msi_test.sh ${package_dir}
                                    $<TARGET_FILE:winprobe> "${CPACK_TAVREL_MSI_PYTHON}" ${PROJECT_VERSION})
set_tests_properties(installer_msi PROPERTIES TIMEOUT 600)

# Signing with a throwaway certificate: the program and the installer, as the package step does.
add_test(NAME installer_signing COMMAND bash ${CMAKE_SOURCE_DIR}/installer/signing_test.sh ${CMAKE_SOURCE_DIR}
                                        $<TARGET_FILE:tavrel> "${CPACK_TAVREL_MSI_PYTHON}" ${PROJECT_VERSION}
                                        "${TAVREL_WIXL}" ${TAVREL_MINGW_COPYRIGHT} ${TAVREL_GCC_COPYRIGHT})
set_tests_properties(installer_signing PROPERTIES TIMEOUT 300)
