# Cross-building plexa for 64-bit ARM on a Debian x86-64 machine (scripts/aarch64.sh): Debian's
# cross compilers, the arm64 libraries installed beside the machine's own (multiarch, e.g.
# liblua5.4-dev:arm64), and qemu to run what the build itself runs (the prelude compiler).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
# pkg-config answers for the arm64 libraries only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
