# Every third-party library the client uses, as imported targets. scripts/setup.sh installs them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(pugixml REQUIRED)
find_package(libzip REQUIRED)
# zlib comes with libzip's development package; the archive reader inflates entries itself.
find_package(ZLIB REQUIRED)
find_package(glm REQUIRED)
find_package(CLI11 REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.4)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
# Fonts of the pictures: FreeType, which is hardened against damaged font files.
find_package(Freetype REQUIRED)
# The window, its input and the audio device (run --window): optional, the rest builds without it.
find_package(SDL2 QUIET)
if(NOT TARGET SDL2::SDL2)
  message(STATUS "SDL2 not found: client run --window will say that the window is not available")
endif()

# Header-only libraries without a package file of their own.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(client_asio INTERFACE)
target_include_directories(client_asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
# Asio decides between aligned_alloc and operator new per translation unit, by whether the standard
# library's configuration was seen before its own; one choice for all keeps allocation and release paired.
target_compile_definitions(client_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED ASIO_DISABLE_STD_ALIGNED_ALLOC)
target_link_libraries(client_asio INTERFACE Threads::Threads)

find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
find_library(STB_LIBRARY stb REQUIRED)
add_library(client_stb INTERFACE)
target_include_directories(client_stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})
target_link_libraries(client_stb INTERFACE ${STB_LIBRARY})

find_path(TWEENY_INCLUDE_DIR tweeny/tweeny.h REQUIRED)
add_library(client_tweeny INTERFACE)
target_include_directories(client_tweeny SYSTEM INTERFACE ${TWEENY_INCLUDE_DIR})

if(CLIENT_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(CLIENT_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
