# ---- Dependencies ------------------------------------------------------------
# Every library the build looks up, in one place, each with the oldest version
# it is known to build with: Debian 12's (scripts/debian-packages*.txt).
#
# Most are not linked into the program but opened on first use
# (util/shared_library.h, TARN_ON_DEMAND_LIBRARY): for those only the headers
# are taken from here, and the package's dependencies are read off a probe
# that links them (tarn_runtime_libraries, cmake/install_and_package.cmake).

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# The service client and the credential store: libcurl and libcrypto (opened
# on first use), sd-bus for the Secret Service (opened on first use).
find_package(CURL 7.88 REQUIRED)
find_package(OpenSSL 3.0 REQUIRED)
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd>=252)
# Calendar dates, header only; its time-zone part (libdate-tz) is opened on
# first use.
find_package(date 3.0 CONFIG REQUIRED)

# The chart rasteriser, all opened on first use: glyph outlines (FreeType;
# the version is the release's, read from freetype.h, not pkg-config's
# libtool number), SVG reading, PNG encoding, text shaping and the system's
# fallback fonts.
find_package(Freetype 2.12 REQUIRED)
find_package(EXPAT 2.5 REQUIRED)
find_package(PNG 1.6 REQUIRED)
pkg_check_modules(HARFBUZZ REQUIRED harfbuzz>=6.0)
pkg_check_modules(FONTCONFIG REQUIRED fontconfig>=2.14)
# Sixel images of `tarn charts show`, opened on first use.
pkg_check_modules(SIXEL REQUIRED libsixel>=1.10)

# The script engine, linked into the chart module only. Its major version is
# part of the module's name, since SpiderMonkey's API changes with each one.
pkg_check_modules(MOZJS REQUIRED IMPORTED_TARGET mozjs-102>=102)

# GoogleTest for the tests, and for the fuzz target that drives the tests'
# fake transport. Its package configuration only: FindGTest's fallback
# accepts a library of any version.
if(BUILD_TESTING OR TARN_FUZZERS)
  find_package(GTest 1.12 CONFIG REQUIRED)
endif()
# tarn-mock's HTTP server, unless the build borrows another's tarn-mock.
if(BUILD_TESTING AND NOT TARN_MOCK_PROGRAM)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib>=0.11)
endif()
# Google Benchmark, for the benchmarks of bench/ that need it; they are
# left out without it.
find_package(benchmark 1.7 QUIET)
# ------------------------------------------------------------------------------
