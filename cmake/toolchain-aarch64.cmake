# Cross build for aarch64 Linux (scripts/cross-arm64.sh, preset cross-arm64): Debian's cross compiler,
# the arm64 libraries from a sysroot unpacked from Debian's arm64 packages (nothing of them installed on
# this machine), and qemu-user to run what the build runs (the packer of the demo content) and the tests.
#
# CLIENT_ARM64_SYSROOT: the unpacked packages. The cross toolchain brings its own C and C++ libraries, so
# the sysroot holds none of them and its include folders may come first without shadowing libc's headers.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

if(NOT CLIENT_ARM64_SYSROOT)
  set(CLIENT_ARM64_SYSROOT "$ENV{CLIENT_ARM64_SYSROOT}")
endif()
if(NOT IS_DIRECTORY "${CLIENT_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu")
  message(FATAL_ERROR "no arm64 sysroot at '${CLIENT_ARM64_SYSROOT}': scripts/cross-arm64.sh unpacks one")
endif()
set(sysroot "${CLIENT_ARM64_SYSROOT}")
set(libs "${sysroot}/usr/lib/aarch64-linux-gnu")

set(CMAKE_FIND_ROOT_PATH "${sysroot}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The multiarch include folder holds the architecture's own headers (OpenSSL's opensslconf.h among them),
# and the cross compiler searches only its own folders.
set(CMAKE_C_FLAGS_INIT "-isystem ${sysroot}/usr/include/aarch64-linux-gnu -isystem ${sysroot}/usr/include")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L${libs} -Wl,-rpath-link,${libs} -Wl,-rpath-link,${sysroot}/lib/aarch64-linux-gnu")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${CMAKE_EXE_LINKER_FLAGS_INIT}")

set(ENV{PKG_CONFIG_SYSROOT_DIR} "${sysroot}")
set(ENV{PKG_CONFIG_LIBDIR} "${libs}/pkgconfig:${sysroot}/usr/share/pkgconfig")

# Every arm64 program the build or CTest runs goes through qemu: the toolchain's C library as the
# program's root, the sysroot's libraries on its search path and OpenSSL's providers (DES lives in the
# legacy one) from the sysroot, set for the program only.
set(CMAKE_CROSSCOMPILING_EMULATOR
  qemu-aarch64 -L /usr/aarch64-linux-gnu -E "LD_LIBRARY_PATH=${libs}:${sysroot}/lib/aarch64-linux-gnu"
  -E "OPENSSL_MODULES=${libs}/ossl-modules")
