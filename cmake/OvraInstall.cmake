# `cmake --install`: the shared libraries in lib/, their headers in include/OvraClient/ (same
# paths as in the tree: "platform/foundation/MainQueue.h", "OvraClientLib/…"), OvraClient.bundle
# beside the libraries, and a package config so that a host can find_package(OvraClientKit).
include(CMakePackageConfigHelpers)

set(OVRA_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/OvraClient)
set(OVRA_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/OvraClientKit)

set(_installed ovra_asio ovra_foundation ovra_net OvraClientLib)
set(_header_dirs platform/foundation platform/net OvraClientLib)
if(TARGET OvraClientKit)
  list(APPEND _installed ovra_ui ovra_media OvraClientKit)
  list(APPEND _header_dirs platform/ui platform/media OvraClientKit)
endif()

install(TARGETS ${_installed} EXPORT OvraClientKitTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${OVRA_INSTALL_INCLUDEDIR})
foreach(_dir IN LISTS _header_dirs)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${_dir}/ DESTINATION ${OVRA_INSTALL_INCLUDEDIR}/${_dir}
    FILES_MATCHING PATTERN "*.h"
    PATTERN "Resources" EXCLUDE)
endforeach()

install(EXPORT OvraClientKitTargets NAMESPACE Ovra:: DESTINATION ${OVRA_INSTALL_CMAKEDIR})
set(OVRA_PACKAGE_HAS_KIT OFF)
set(OVRA_PACKAGE_QT_COMPONENTS Core Gui Widgets)
if(TARGET OvraClientKit)
  set(OVRA_PACKAGE_HAS_KIT ON)
  foreach(_component WebEngineWidgets Multimedia)
    if(TARGET Qt6::${_component})
      list(APPEND OVRA_PACKAGE_QT_COMPONENTS ${_component})
    endif()
  endforeach()
endif()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/OvraClientKitConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/OvraClientKitConfig.cmake
  INSTALL_DESTINATION ${OVRA_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_LIBDIR OVRA_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/OvraClientKitConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/OvraClientKitConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/OvraClientKitConfigVersion.cmake
  DESTINATION ${OVRA_INSTALL_CMAKEDIR})
