# Cross-compiling tavreld for 64-bit ARM Linux (Raspberry Pi 4 and 5 class car PCs) with
# Debian's g++-aarch64-linux-gnu, against the arm64 libraries of Debian's multiarch
# (`dpkg --add-architecture arm64`, libsystemd-dev:arm64).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# pkg-config reads only the arm64 .pc files; the headers and libraries they name live in the
# shared /usr tree, as multiarch puts them.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# ctest runs the test programs under user-mode qemu, called directly (no binfmt needed). The
# C library comes from the same place as the loader, the cross toolchain's: the loader of one
# glibc build with the libc.so.6 of another (multiarch's libc6:arm64) hangs at the first thread.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib)
