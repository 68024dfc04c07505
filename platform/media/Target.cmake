# platform/media: images, audio, video, capture and the photo album on Linux libraries.
# Included from platform/CMakeLists.txt, so paths are relative to platform/.
ovra_add_library(NAME ovra_media SHARED DIRS media
  LIBS ovra_foundation ovra_net ovra_ui Qt6::Gui
  PRIVATE_LIBS PkgConfig::FFMPEG PkgConfig::WEBP PkgConfig::TURBOJPEG PkgConfig::PNG
    PkgConfig::GIF PkgConfig::HEIF PkgConfig::AMRNB PkgConfig::DLIB)
set_target_properties(ovra_media PROPERTIES AUTOMOC ON)
ovra_qt_pch(ovra_media)
if(TARGET Qt6::Multimedia)
  target_link_libraries(ovra_media PUBLIC Qt6::Multimedia)
  target_compile_definitions(ovra_media PUBLIC OVRA_HAVE_QT_MULTIMEDIA=1)
endif()
# dlib's headers stay in their own translation unit, also in unity builds.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/media/capture/FaceDetector.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
