# Installing and packaging: `make package` configures a Release build with
# -DCMAKE_INSTALL_PREFIX=/usr -DVELMORA_BUILD_TREE_CONTENT=OFF and runs CPack, which makes
# velmora_VERSION_ARCH.deb. The layout is a Debian game's:
#   /usr/games/velmora                      the game
#   /usr/share/games/velmora/               its content, font included
#   /usr/share/applications/velmora.desktop, the hicolor icons, the AppStream metainfo
#   /usr/share/man/man6/velmora.6.gz, /usr/share/doc/velmora/copyright

# The icons come from packaging/icons/, made by this tool from the game's own art:
#   SDL_VIDEODRIVER=offscreen build/velmora-icons packaging/icons
add_executable(velmora-icons EXCLUDE_FROM_ALL packaging/make_icons.cpp)
target_link_libraries(velmora-icons PRIVATE velmora_game)

install(TARGETS velmora RUNTIME DESTINATION games)
install(DIRECTORY content/ DESTINATION share/games/velmora)
install(PROGRAMS tools/balance-chart DESTINATION libexec/velmora)
install(FILES packaging/velmora.desktop DESTINATION share/applications)
install(FILES packaging/org.velmora.Velmora.metainfo.xml DESTINATION share/metainfo)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES packaging/icons/velmora-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME velmora.png)
endforeach()
install(FILES packaging/copyright DESTINATION share/doc/velmora)

# Debian keeps manual pages compressed.
find_program(GZIP_EXECUTABLE gzip)
if(GZIP_EXECUTABLE)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/velmora.6.gz
    COMMAND ${GZIP_EXECUTABLE} -9n -c ${CMAKE_SOURCE_DIR}/packaging/velmora.6 > ${CMAKE_BINARY_DIR}/velmora.6.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/velmora.6 VERBATIM)
  add_custom_target(velmora-man ALL DEPENDS ${CMAKE_BINARY_DIR}/velmora.6.gz)
  install(FILES ${CMAKE_BINARY_DIR}/velmora.6.gz DESTINATION share/man/man6)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Velmora developers <velmora@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "catch, collect, evolve and battle monsters on small 3D maps")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "catch, collect, evolve and battle monsters on small 3D maps
 Velmora is a single-player, portrait, touch-first 3D game. From a first-person
 view you throw your monsters in balls at the wild ones, catch wild monsters
 with a beam, and play a long line of levels with boss levels, special worlds,
 an arena, an exchange, a spin wheel, a daily reward, gloves, a collection and
 a shop. It plays in a window with mouse or touch.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Linked libraries come from dpkg-shlibdeps; OpenGL is opened at run time by libepoxy, so
# shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1")
# Started by the game, not linked: xdg-open for links, the chart of --report.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, ca-certificates")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-matplotlib")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR OFF)
include(CPack)
