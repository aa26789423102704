# Installs the build into a fresh prefix, then runs the installed game from another folder and
# checks what a desktop reads: the .desktop file, the icons and the AppStream metainfo.
# Run by CTest: cmake -DBUILD_DIR=... -DWORK_DIR=... -DVERSION=... -DAPP_ID=... -DBINDIR=...
#               -DCONTENT_DIR=... -DDATADIR=... -P InstallTest.cmake
cmake_minimum_required(VERSION 3.25)

function(expect_ok what rc out err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
endfunction()

function(expect_contains what text needle)
  string(FIND "${text}" "${needle}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what}: no \"${needle}\" in:\n${text}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/elsewhere")
set(prefix "${WORK_DIR}/prefix")

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect_ok("cmake --install" "${rc}" "${out}" "${err}")
file(REAL_PATH "${prefix}" prefix)
set(exe "${prefix}/${BINDIR}/thornquill")
set(share "${prefix}/${DATADIR}")

foreach(f "${exe}" "${prefix}/${CONTENT_DIR}/levels.json" "${prefix}/${CONTENT_DIR}/LICENSE"
          "${share}/applications/${APP_ID}.desktop" "${share}/metainfo/${APP_ID}.metainfo.xml"
          "${share}/icons/hicolor/scalable/apps/${APP_ID}.svg")
  if(NOT EXISTS "${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

# Each PNG icon is as large as its folder says (width and height from the PNG header).
foreach(n 48 64 128 256 512)
  set(icon "${share}/icons/hicolor/${n}x${n}/apps/${APP_ID}.png")
  if(NOT EXISTS "${icon}")
    message(FATAL_ERROR "not installed: ${icon}")
  endif()
  file(READ "${icon}" magic HEX LIMIT 8)
  file(READ "${icon}" size HEX OFFSET 16 LIMIT 8)
  string(SUBSTRING "${size}" 0 8 w)
  string(SUBSTRING "${size}" 8 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  if(NOT magic STREQUAL "89504e470d0a1a0a" OR NOT w EQUAL n OR NOT h EQUAL n)
    message(FATAL_ERROR "${icon} is not a ${n}x${n} PNG (${magic}, ${w}x${h})")
  endif()
endforeach()

# --version, from a folder that has nothing to do with the game.
execute_process(COMMAND "${exe}" --version WORKING_DIRECTORY "${WORK_DIR}/elsewhere"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect_ok("thornquill --version" "${rc}" "${out}" "${err}")
if(NOT out STREQUAL "thornquill ${VERSION}\n")
  message(FATAL_ERROR "thornquill --version printed \"${out}\", not \"thornquill ${VERSION}\"")
endif()

# A short headless run finds the installed content before the source tree's, and logs into
# $XDG_STATE_HOME.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "XDG_STATE_HOME=${WORK_DIR}/state"
                        "${exe}" --headless --frames 30 --data-dir "${WORK_DIR}/data" --verbose
                WORKING_DIRECTORY "${WORK_DIR}/elsewhere"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect_ok("the installed thornquill --headless --frames 30" "${rc}" "${out}" "${err}")
expect_contains("the headless run" "${out}" "ran 30 frames")
set(log "${WORK_DIR}/state/thornquill/thornquill.log")
if(NOT EXISTS "${log}")
  message(FATAL_ERROR "no log file at ${log}:\n${err}")
endif()
file(READ "${log}" logText)
expect_contains("${log}" "${logText}" "log opened by thornquill ${VERSION}")
expect_contains("${log}" "${logText}" "[debug] Content folder: ${prefix}/${CONTENT_DIR}\n")
expect_contains("the headless run's stderr" "${err}" "Content folder: ${prefix}/${CONTENT_DIR}\n")
if(NOT EXISTS "${WORK_DIR}/data")
  message(FATAL_ERROR "the run made no data folder at ${WORK_DIR}/data")
endif()

# A content folder that is not there is reported as missing.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "XDG_STATE_HOME=${WORK_DIR}/state"
                        "${exe}" --headless --frames 1 --data-dir "${WORK_DIR}/data" --content-dir "${WORK_DIR}/nowhere"
                WORKING_DIRECTORY "${WORK_DIR}/elsewhere"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "a missing --content-dir ended with ${rc}, not 2:\n${out}\n${err}")
endif()
expect_contains("a missing --content-dir" "${err}" "thornquill: content folder not found: tried ${WORK_DIR}/nowhere\n")

# What the desktop reads.
set(desktop "${share}/applications/${APP_ID}.desktop")
file(READ "${desktop}" desktopText)
expect_contains("${desktop}" "${desktopText}" "\nIcon=${APP_ID}\n")
string(REGEX MATCH "\nExec=([^ \n]+)" _ "${desktopText}")
if(NOT EXISTS "${prefix}/${BINDIR}/${CMAKE_MATCH_1}")
  message(FATAL_ERROR "${desktop} starts \"${CMAKE_MATCH_1}\", which is not in ${prefix}/${BINDIR}")
endif()
set(metainfo "${share}/metainfo/${APP_ID}.metainfo.xml")
file(READ "${metainfo}" metainfoText)
expect_contains("${metainfo}" "${metainfoText}" "<id>${APP_ID}</id>")
expect_contains("${metainfo}" "${metainfoText}" "<launchable type=\"desktop-id\">${APP_ID}.desktop</launchable>")
expect_contains("${metainfo} (a release entry for this version)" "${metainfoText}" "<release version=\"${VERSION}\"")

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${desktop}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  expect_ok("desktop-file-validate" "${rc}" "${out}" "${err}")
  if(NOT "${out}${err}" STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate has remarks:\n${out}${err}")
  endif()
else()
  message(STATUS "desktop-file-validate is not installed (desktop-file-utils): the .desktop file is not validated")
endif()
find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
  execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net "${metainfo}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  expect_ok("appstreamcli validate --no-net" "${rc}" "${out}" "${err}")
else()
  message(STATUS "appstreamcli is not installed (appstream): the metainfo is not validated")
endif()

message(STATUS "installed into ${prefix} and ran from there")
