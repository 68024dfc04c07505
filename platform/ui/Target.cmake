# platform/ui: the retained view layer on Qt Graphics View. Included from platform/CMakeLists.txt,
# so paths are relative to platform/.
ovra_add_library(NAME ovra_ui SHARED DIRS ui LIBS ovra_foundation Qt6::Widgets Qt6::Gui)
set_target_properties(ovra_ui PROPERTIES AUTOMOC ON)
ovra_qt_pch(ovra_ui)
if(TARGET Qt6::WebEngineWidgets)
  target_link_libraries(ovra_ui PUBLIC Qt6::WebEngineWidgets)
  target_compile_definitions(ovra_ui PUBLIC OVRA_HAVE_WEBENGINE=1)
endif()
