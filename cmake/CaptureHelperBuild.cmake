# Where the capture right lives, and which build a capture helper is of.
#
# TESS_CAPTURE_HELPER_DIR: the folder tools/grant-capture.sh installs the
# root-owned copy of the capture helper into, and where the window starts it.
# Compiled into the window: nothing at run time chooses another helper.
#
# The build identity: a hash of the helper's sources and of the wire between
# it and the window, equal for one build and changed by any edit of them. The
# helper says it in its Ready and carries it as a mark the grant looks for;
# the window speaks only to a helper of its own build. CMake runs again when
# one of those sources changes, so the identity never lags behind them.
set(TESS_CAPTURE_HELPER_DIR /usr/local/libexec/tessaline CACHE PATH
    "Folder of the installed (root-owned, granted) capture helper")
if(NOT IS_ABSOLUTE "${TESS_CAPTURE_HELPER_DIR}" OR TESS_CAPTURE_HELPER_DIR MATCHES "[\"\\\\\n]")
  message(FATAL_ERROR "TESS_CAPTURE_HELPER_DIR must be an absolute path without quotes or backslashes")
endif()

file(GLOB _tess_helper_sources CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/tools/capture-helper/*.cpp ${PROJECT_SOURCE_DIR}/tools/capture-helper/*.h)
list(APPEND _tess_helper_sources ${PROJECT_SOURCE_DIR}/tools/capture-helper/CMakeLists.txt
     ${PROJECT_SOURCE_DIR}/platform/CaptureHelperWire.h)
list(SORT _tess_helper_sources)
set(_tess_helper_hashes "")
foreach(_file ${_tess_helper_sources})
  file(SHA256 ${_file} _hash)
  file(RELATIVE_PATH _name ${PROJECT_SOURCE_DIR} ${_file})
  string(APPEND _tess_helper_hashes "${_name} ${_hash}\n")
endforeach()
string(SHA256 TESS_CAPTURE_HELPER_BUILD "${_tess_helper_hashes}")
string(SUBSTRING ${TESS_CAPTURE_HELPER_BUILD} 0 32 TESS_CAPTURE_HELPER_BUILD)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_tess_helper_sources})

set(TESS_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/cmake/CaptureHelperBuild.h.in ${TESS_GENERATED_DIR}/CaptureHelperBuild.h @ONLY)
