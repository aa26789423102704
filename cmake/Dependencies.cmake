# Every third-party library comes from Debian's packages (scripts/install-deps).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(glm REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(spdlog REQUIRED)
find_package(CLI11 QUIET)
find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED)

# Bullet ships no CMake config on Debian: pkg-config it is.
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)

# Recast/Detour: headers under recastnavigation/, five libraries found by name.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
add_library(recastnav INTERFACE)
target_include_directories(recastnav SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
foreach(lib Recast Detour DetourCrowd DetourTileCache DebugUtils)
  find_library(RECAST_${lib}_LIB ${lib})
  if(RECAST_${lib}_LIB)
    target_link_libraries(recastnav INTERFACE ${RECAST_${lib}_LIB})
  elseif(NOT lib STREQUAL "DebugUtils")
    message(FATAL_ERROR "Recast/Detour library ${lib} not found (install librecast-dev)")
  endif()
endforeach()

# stb is precompiled in libstb; never define the *_IMPLEMENTATION macros.
find_path(STB_INCLUDE_DIR stb_image_write.h PATH_SUFFIXES stb)
find_library(STB_LIB stb)
add_library(stb_lib INTERFACE)
if(STB_INCLUDE_DIR AND STB_LIB)
  target_include_directories(stb_lib SYSTEM INTERFACE ${STB_INCLUDE_DIR})
  target_link_libraries(stb_lib INTERFACE ${STB_LIB})
endif()

# Dear ImGui: a static library with the SDL2 and OpenGL3 backends compiled in; its font
# rasterizer needs stb_truetype from libstb.
find_path(IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui REQUIRED)
find_library(IMGUI_LIB NAMES libimgui.a imgui REQUIRED)
add_library(imgui_lib INTERFACE)
target_include_directories(imgui_lib SYSTEM INTERFACE ${IMGUI_INCLUDE_DIR} ${IMGUI_INCLUDE_DIR}/backends)
target_link_libraries(imgui_lib INTERFACE ${IMGUI_LIB} stb_lib SDL2::SDL2 OpenGL::GL ${CMAKE_DL_LIBS})

if(THORNQUILL_TESTS)
  find_package(GTest REQUIRED)
endif()
if(THORNQUILL_BENCH)
  find_package(benchmark REQUIRED)
endif()
