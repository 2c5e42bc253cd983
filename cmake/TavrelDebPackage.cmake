# tavreld's Debian package: `cmake --build --preset linux --target package` makes
# tavrel_<version>_<arch>.deb (amd64 here, arm64 from the linux-arm64 preset) with the
# program, its manual page, the systemd user unit, the udev rule for /dev/uinput, the licence
# notices, the changelog and the Linux guide. CPack writes it; it is then rewritten with fixed
# dates, owners and order (cmake/DeterministicDeb.py), as the Windows ZIP is.

# What the package installs: this list is the one place that names its files.
set(linux_doc ${CMAKE_SOURCE_DIR}/doc/linux)
install(TARGETS tavreld RUNTIME DESTINATION bin)
install(FILES ${linux_doc}/tavreld.service DESTINATION lib/systemd/user)
install(FILES ${linux_doc}/70-tavrel-uinput.rules DESTINATION lib/udev/rules.d)
# uinput: loaded at boot, and by the postinst at once with udev told again.
install(FILES ${linux_doc}/modules-load-tavrel.conf DESTINATION lib/modules-load.d RENAME tavrel.conf)
# The postinst also reloads udev's rules and restarts running user instances on an upgrade;
# the prerm stops them on removal.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${linux_doc}/postinst ${linux_doc}/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
install(FILES ${CMAKE_BINARY_DIR}/copyright ${linux_doc}/README-linux-ja-en.txt ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION share/doc/tavrel)
install(FILES ${CMAKE_BINARY_DIR}/tavreld.1.gz DESTINATION share/man/man1)

# The one place that names who answers for the package: the Maintainer field, the changelog's
# signature and the copyright file's Upstream-Contact. A packager sets it with
# -DTAVREL_MAINTAINER="Name <address>".
set(TAVREL_MAINTAINER "Tavrel authors <tavrel@example.org>" CACHE STRING
    "The package's Maintainer field: who answers for it, \"Name <address>\"")
if(NOT TAVREL_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "TAVREL_MAINTAINER is not \"Name <address>\": '${TAVREL_MAINTAINER}'")
endif()
# Reserved for examples (RFC 2606, 6761): nobody reads mail there.
if(TAVREL_MAINTAINER MATCHES "@([^>]*\\.)?(example\\.(org|com|net)|example|invalid|test|localhost)>$")
  message(WARNING "TAVREL_MAINTAINER names no real address: '${TAVREL_MAINTAINER}'; set -DTAVREL_MAINTAINER")
endif()
configure_file(${linux_doc}/copyright ${CMAKE_BINARY_DIR}/copyright @ONLY)

# tavrel_gzip(<file> <packed>): packed at configure time without a name or date in the gzip
# header, so that the package stays the same bytes.
function(tavrel_gzip file packed)
  execute_process(COMMAND gzip -9nc INPUT_FILE ${file} OUTPUT_FILE ${packed} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "could not pack ${file} with gzip")
  endif()
endfunction()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${linux_doc}/tavreld.1)
tavrel_gzip(${linux_doc}/tavreld.1 ${CMAKE_BINARY_DIR}/tavreld.1.gz)

# A native package's changelog, one entry for this version, dated as the package's files are
# (SOURCE_DATE_EPOCH when set, else 1980-01-01).
set(changelog_epoch $ENV{SOURCE_DATE_EPOCH})
if(NOT changelog_epoch MATCHES "^[0-9]+$")
  set(changelog_epoch 315532800)
endif()
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${changelog_epoch})
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
file(WRITE ${CMAKE_BINARY_DIR}/changelog
     "tavrel (${PROJECT_VERSION}) stable; urgency=medium\n\n"
     "  * tavreld ${PROJECT_VERSION}, the Linux service of Tavrel ${PROJECT_VERSION}.\n\n"
     " -- ${TAVREL_MAINTAINER}  ${changelog_date}\n")
tavrel_gzip(${CMAKE_BINARY_DIR}/changelog ${CMAKE_BINARY_DIR}/changelog.gz)

# The architecture is the one tavreld is built for: dpkg's own on a native build, the cross
# target's on a cross build (aarch64-linux-gnu gives arm64). dpkg-shlibdeps, run by CPack,
# looks up the libraries and their packages for that architecture.
if(CMAKE_CROSSCOMPILING)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine OUTPUT_VARIABLE deb_triplet OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND dpkg-architecture -t ${deb_triplet} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE result)
else()
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE result)
endif()
if(NOT result EQUAL 0 OR NOT deb_arch MATCHES "^[a-z0-9-]+$")
  message(FATAL_ERROR "no Debian architecture for this build (dpkg and dpkg-dev are needed): '${deb_arch}'")
endif()
execute_process(COMMAND dpkg-architecture -a ${deb_arch} -qDEB_HOST_MULTIARCH
                OUTPUT_VARIABLE deb_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_NAME tavrel)
set(CPACK_PACKAGE_VENDOR Tavrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TAVREL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TAVREL_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "companion service for an in-vehicle display unit (car unit)")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "tavreld lets a car unit use this PC as its companion over a Bluetooth RFCOMM
link: its touch and buttons become input through uinput, its vehicle data
NMEA 0183 sentences on serial ports. It runs as a systemd user service.")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_arch})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bluez")
set(CPACK_DEBIAN_FILE_NAME tavrel_${PROJECT_VERSION}_${deb_arch}.deb)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_STRIP_FILES ON)
# Read by cpack when it runs: dpkg-shlibdeps takes the architecture from the environment.
set(CPACK_TAVREL_DEB_ARCH ${deb_arch})
set(CPACK_TAVREL_DEB_MULTIARCH ${deb_multiarch})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/DebPackageConfig.cmake)

find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  set(CPACK_TAVREL_PYTHON ${Python3_EXECUTABLE})
  set(CPACK_TAVREL_DETERMINISTIC_DEB ${CMAKE_CURRENT_LIST_DIR}/DeterministicDeb.py)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebPostBuild.cmake)
else()
  message(WARNING "No Python 3: the Debian package keeps CPack's time stamps and is not reproducible")
endif()
include(CPack)
