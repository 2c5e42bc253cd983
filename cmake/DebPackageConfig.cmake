# Read by cpack before it writes the Debian package. dpkg-shlibdeps, which computes Depends,
# searches the libraries of the architecture in DEB_HOST_ARCH and DEB_HOST_MULTIARCH (else of
# the machine that builds): on a cross build, those of the target.
set(ENV{DEB_HOST_ARCH} ${CPACK_TAVREL_DEB_ARCH})
set(ENV{DEB_HOST_MULTIARCH} ${CPACK_TAVREL_DEB_MULTIARCH})
