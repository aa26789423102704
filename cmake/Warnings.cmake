# Compiler flags shared by every target of ours (never applied to third-party code).
add_library(thornquill_flags INTERFACE)
target_compile_options(thornquill_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
  $<$<BOOL:${THORNQUILL_WERROR}>:-Werror>)
if(THORNQUILL_SANITIZE)
  target_compile_options(thornquill_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(thornquill_flags INTERFACE -fsanitize=address,undefined)
endif()

# thornquill_module(NAME SOURCES... [DEPS ...]) : a static library of ours with the shared flags.
function(thornquill_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_link_libraries(${name} PUBLIC thornquill_flags ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()
