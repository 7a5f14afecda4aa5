# The program's own pages, made in the folder "assets" beside the executable (a portable
# copy; installed, <prefix>/share/trawlbox, see settings/ProgramFolders.h). The start page is
# made from its template assets/AppStartPage.html.in by the start page generator, which
# writes the list of shops from the shop registry; every other file of assets/ is copied as
# it is. Included by app/CMakeLists.txt, whose executable the folder sits beside.
set(TRAWLBOX_ASSETS_DIR ${CMAKE_CURRENT_BINARY_DIR}/assets)

add_executable(start_page_generator ${CMAKE_SOURCE_DIR}/tools/StartPageGenerator.cpp)
target_link_libraries(start_page_generator PRIVATE trawlbox_start_page)

set(TRAWLBOX_START_PAGE_TEMPLATE ${CMAKE_SOURCE_DIR}/assets/AppStartPage.html.in)
set(TRAWLBOX_ASSET_FILES ${TRAWLBOX_ASSETS_DIR}/AppStartPage.html)
add_custom_command(
  OUTPUT ${TRAWLBOX_ASSETS_DIR}/AppStartPage.html
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TRAWLBOX_ASSETS_DIR}
  COMMAND start_page_generator ${TRAWLBOX_START_PAGE_TEMPLATE} ${TRAWLBOX_ASSETS_DIR}/AppStartPage.html
  DEPENDS start_page_generator ${TRAWLBOX_START_PAGE_TEMPLATE}
  COMMENT "Making the start page's list of shops from the shop registry")

file(GLOB_RECURSE TRAWLBOX_STATIC_ASSETS CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/assets
     ${CMAKE_SOURCE_DIR}/assets/*)
list(FILTER TRAWLBOX_STATIC_ASSETS EXCLUDE REGEX "\\.in$")
foreach(asset IN LISTS TRAWLBOX_STATIC_ASSETS)
  add_custom_command(
    OUTPUT ${TRAWLBOX_ASSETS_DIR}/${asset}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/assets/${asset} ${TRAWLBOX_ASSETS_DIR}/${asset}
    DEPENDS ${CMAKE_SOURCE_DIR}/assets/${asset})
  list(APPEND TRAWLBOX_ASSET_FILES ${TRAWLBOX_ASSETS_DIR}/${asset})
endforeach()

add_custom_target(trawlbox_assets DEPENDS ${TRAWLBOX_ASSET_FILES})
install(DIRECTORY ${TRAWLBOX_ASSETS_DIR}/ DESTINATION ${TRAWLBOX_INSTALL_PAGES_DIR})
