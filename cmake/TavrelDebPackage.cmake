# tavreld's Debian package: `cmake --build --preset linux --target package` makes
# tavrel_<version>_amd64.deb with the program, the systemd user unit, the udev rule for
# /dev/uinput, the licence notices and the Linux guide. CPack writes it; it is then rewritten
# with fixed dates, owners and order (cmake/DeterministicDeb.py), as the Windows ZIP is.

set(linux_doc ${CMAKE_SOURCE_DIR}/doc/linux)
install(TARGETS tavreld RUNTIME DESTINATION bin)
install(FILES ${linux_doc}/tavreld.service DESTINATION lib/systemd/user)
install(FILES ${linux_doc}/70-tavrel-uinput.rules DESTINATION lib/udev/rules.d)
# uinput: loaded at boot, and by the postinst at once with udev told again.
install(FILES ${linux_doc}/modules-load-tavrel.conf DESTINATION lib/modules-load.d RENAME tavrel.conf)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${linux_doc}/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
install(FILES ${linux_doc}/copyright ${linux_doc}/README-linux-ja-en.txt DESTINATION share/doc/tavrel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_NAME tavrel)
set(CPACK_PACKAGE_VENDOR Tavrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tavrel <tavrel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "companion service for an in-vehicle display unit (car unit)")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12), libsystemd0 (>= 246)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bluez")
set(CPACK_DEBIAN_FILE_NAME tavrel_${PROJECT_VERSION}_amd64.deb)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_STRIP_FILES ON)

find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  set(CPACK_TAVREL_PYTHON ${Python3_EXECUTABLE})
  set(CPACK_TAVREL_DETERMINISTIC_DEB ${CMAKE_CURRENT_LIST_DIR}/DeterministicDeb.py)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebPostBuild.cmake)
else()
  message(WARNING "No Python 3: the Debian package keeps CPack's time stamps and is not reproducible")
endif()
include(CPack)
