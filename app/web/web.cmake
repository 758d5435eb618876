# The game as a page: velmora.html/.js/.wasm/.data in the build folder, served by any static
# host. The libraries come from VELMORA_WEB_PREFIX (include/ and lib/, built from Debian's
# sources by tools/web/build-libs); the header-only ones from the system's -dev packages.
set(VELMORA_WEB_PREFIX "$ENV{VELMORA_WEB_PREFIX}" CACHE PATH "Prefix of the libraries built for the browser")
if(NOT VELMORA_WEB_PREFIX OR NOT EXISTS "${VELMORA_WEB_PREFIX}/lib")
  message(FATAL_ERROR "set VELMORA_WEB_PREFIX to the browser libraries' prefix (make web builds them)")
endif()
set(P ${VELMORA_WEB_PREFIX})

# The toolchain's gaps are filled by one header, included first in every file.
set(WEB_COMPAT ${CMAKE_SOURCE_DIR}/engine/platform/web/compat.h)
add_compile_options(-O2 -fwasm-exceptions -mtail-call "SHELL:-include ${WEB_COMPAT}" -Wno-deprecated-declarations)
add_link_options(-fwasm-exceptions -mtail-call)

add_library(web_deps INTERFACE)
target_include_directories(web_deps SYSTEM INTERFACE
  ${CMAKE_SOURCE_DIR}/engine/platform/web/include
  ${P}/include ${P}/include/SDL2 ${P}/include/freetype2 ${P}/include/bullet ${P}/include/recastnavigation
  /usr/include/stb)
# Only the header-only libraries of the system: its other headers are for the desktop.
foreach(h glm nlohmann spdlog fmt)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/sys-headers)
  if(NOT EXISTS ${CMAKE_BINARY_DIR}/sys-headers/${h})
    file(CREATE_LINK /usr/include/${h} ${CMAKE_BINARY_DIR}/sys-headers/${h} SYMBOLIC)
  endif()
endforeach()
target_include_directories(web_deps SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/sys-headers)
target_compile_definitions(web_deps INTERFACE SPDLOG_HEADER_ONLY SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY SPDLOG_NO_THREAD_ID)
target_link_libraries(web_deps INTERFACE
  ${P}/lib/libSDL2_mixer.a ${P}/lib/libSDL2.a ${P}/lib/libfreetype.a ${P}/lib/libbullet.a
  ${P}/lib/libDetourCrowd.a ${P}/lib/libDetour.a ${P}/lib/libRecast.a ${P}/lib/libsqlite3.a)

set(VELMORA_CONTENT_DIR "/content")
file(GLOB_RECURSE ENGINE_SOURCES CONFIGURE_DEPENDS engine/*.cpp engine/*.c)
# A file with a _web twin is the desktop's form of it.
foreach(src ${ENGINE_SOURCES})
  if(src MATCHES "_web\\.cpp$")
    string(REGEX REPLACE "_web\\.cpp$" ".cpp" desktop ${src})
    list(REMOVE_ITEM ENGINE_SOURCES ${desktop})
  endif()
endforeach()
add_library(velmora_engine STATIC ${ENGINE_SOURCES})
target_include_directories(velmora_engine PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(velmora_engine PUBLIC
  VELMORA_VERSION="${PROJECT_VERSION}" VELMORA_CONTENT_DIR="${VELMORA_CONTENT_DIR}")
# The content preloaded with the page, at the one place the page looks.
target_compile_definitions(velmora_engine PRIVATE VELMORA_BUILD_TREE_CONTENT="${VELMORA_CONTENT_DIR}")
target_link_libraries(velmora_engine PUBLIC web_deps)

file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS game/*.cpp)
add_library(velmora_game STATIC ${GAME_SOURCES})
target_link_libraries(velmora_game PUBLIC velmora_engine)

set(PAGE ${CMAKE_SOURCE_DIR}/app/web)
add_executable(velmora app/web/main_web.cpp app/web/state_web.cpp)
set_target_properties(velmora PROPERTIES SUFFIX ".html")
target_link_libraries(velmora PRIVATE velmora_game)
target_link_options(velmora PRIVATE
  -O2 -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=1MB
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFETCH=1 -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=ccall -sMINIFY_HTML=0
  "SHELL:--shell-file ${PAGE}/shell.html" "SHELL:--pre-js ${PAGE}/pre.js" "SHELL:--js-library ${PAGE}/library.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content")
set_property(TARGET velmora APPEND PROPERTY LINK_DEPENDS ${PAGE}/shell.html ${PAGE}/pre.js ${PAGE}/library.js)
add_custom_command(TARGET velmora POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DPAGE=$<TARGET_FILE_DIR:velmora>/velmora.html -DWASM=$<TARGET_FILE_DIR:velmora>/velmora.wasm
          -P ${PAGE}/page-sizes.cmake
  VERBATIM)
