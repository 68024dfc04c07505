# Every third-party library, found once for the whole tree.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(LibXml2 REQUIRED)
find_package(GTest REQUIRED)

pkg_check_modules(MOSQUITTO REQUIRED IMPORTED_TARGET libmosquitto)
pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(PLIST IMPORTED_TARGET libplist-2.0)
if(NOT PLIST_FOUND)
  pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist)
endif()

# Standalone Asio is header-only.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(ovra_asio INTERFACE)
target_include_directories(ovra_asio INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(ovra_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(ovra_asio INTERFACE Threads::Threads)

# Debian ships cpp-httplib compiled: its pkg-config flags carry the defines that fix the
# class layout, so every user of the header goes through this target.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)

find_package(benchmark QUIET)

if(OVRA_BUILD_UI)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
  find_package(Qt6 QUIET COMPONENTS WebEngineWidgets Multimedia)
  pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)
  pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp libwebpdemux libwebpmux)
  pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
  pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng16)
  pkg_check_modules(GIF REQUIRED IMPORTED_TARGET libgif)
  pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET libheif)
  pkg_check_modules(AMRNB REQUIRED IMPORTED_TARGET opencore-amrnb)
  # Face detection and landmarks (platform/media/capture/FaceDetector.cpp only).
  pkg_check_modules(DLIB REQUIRED IMPORTED_TARGET dlib-1)
endif()
