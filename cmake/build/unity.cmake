# Build speed: unity batches and precompiled headers (included by CMakeLists.txt before the
# targets are made; this folder is not among the per-subsystem extras of cmake/*.cmake).
#
# Unity batches take the sources of a target in the sorted order of their paths, so the batches
# are the same on every machine; a new file moves the later files of its target one place on.
# Two files of one batch share a translation unit: a file-local name (static function, constant,
# type or alias in an anonymous namespace) defined in both stops the compile, with errors of the
# shapes
#   <file>: error: redefinition of 'T {anonymous}::NAME' / conflicting declaration '... NAME'
#   <file>: error: multiple definition of 'enum class {anonymous}::NAME'
#   <file>: error: 'NAME' redeclared as different kind of entity
#   <file>: error: call of overloaded 'NAME(...)' is ambiguous   (see its "note: candidate" lines)
#   <file>: error: cannot convert '<lambda>' to 'void (*)()'   (a same-named helper of an earlier
#           file of the batch, shown by "initializing argument 1 of", was chosen)
#   socket/WinSock.h: error: expected unqualified-id before numeric constant   (see below)
# and, after them, errors that only follow from the first (no member named ..., cannot convert).
# The other file of the pair is the one of the "previously defined here" note, and
# build/<config>/CMakeFiles/<target>.dir/Unity/unity_N_cxx.cxx lists the files of a batch. Mend it
# in the code: rename the name in one file after that file (PI -> WEAPON_LASER_PI, Scene ->
# CutsceneWinScene, say -> cutsceneWinSay), or move it into a namespace named after the class.
# A header helper defined in two test headers becomes one, in tests/support. Only a file that
# cannot share a unit at all is listed below, with the reason.

# In a unity file every source is an included file, and GCC then warns of each class that derives
# from a class of the anonymous namespace (a test fixture and its TEST_F cases). In a header shared
# by several units that would be a fault; a unity file is one unit, compiled once.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-subobject-linkage)
endif()

# Sorts a list of source paths in place.
function(qz5_sorted var)
  set(sources ${${var}})
  list(SORT sources)
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# Heavy headers most files of a target include, parsed once per target.
set(QZ5_STD_PCH <algorithm> <cmath> <cstdint> <cstring> <functional> <map> <memory> <string> <vector>)
set(QZ5_CORE_PCH ${QZ5_STD_PCH} [["engine/Qov.h"]] [["engine/ErrorManager.h"]])
set(QZ5_PLATFORM_PCH ${QZ5_STD_PCH} <SDL.h>)
set(QZ5_TEST_PCH ${QZ5_STD_PCH} <filesystem> <fstream> <gtest/gtest.h> <gmock/gmock.h>)

# Gives the target the headers of the named list as its precompiled header (with QZ5_PCH on).
function(qz5_precompile target list)
  if(QZ5_PCH)
    target_precompile_headers(${target} PRIVATE ${${list}})
    if(CCACHE_PROGRAM)
      # ccache hashes the preprocessed source; this keeps the header's mark in it.
      target_compile_options(${target} PRIVATE -fpch-preprocess)
    endif()
  endif()
endfunction()

# Gives the target the precompiled header of `from`, whose compile settings it shares.
function(qz5_precompile_reuse target from)
  if(QZ5_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
    if(CCACHE_PROGRAM)
      target_compile_options(${target} PRIVATE -fpch-preprocess)
    endif()
  endif()
endfunction()

# Files that cannot share a unit, by name, each with its reason.
#
# socket/WinSock.h names its constants as the Windows headers do (AF_INET, SOL_SOCKET, ...), the
# names the system socket headers define as macros, with other values. A unit that saw the system
# headers first fails to compile WinSock.h, and worse, a later file of the unit that means the
# Windows constant would silently get the macro. So the files that include the system socket
# headers (directly, through curl or cpp-httplib, or through the tests' HTTP server) compile alone.
set(QZ5_UNITY_SKIP
  src/platform/inet/WinInet.cpp
  src/platform/socket/WinSock.cpp
  src/platform/lifetime/CloseWatchdog.cpp
  src/platform/lifetime/DisplayProbe.cpp
  tests/e2e/LobbyHostileTest.cpp
  tests/e2e/LobbyScriptedCrowdTest.cpp
  tests/e2e/LobbyWebCrowdTest.cpp
  tests/e2e/NetHostileTest.cpp
  tests/e2e/NetLanTest.cpp
  tests/e2e/NetRelayTest.cpp
  tests/e2e/UnansweredDisplayTest.cpp
  tests/e2e/WatchAfterSaveTest.cpp  # <sys/mount.h> brings <sys/ioctl.h>, whose FIONBIO is a macro
  tests/online/CareerUploadSaveTest.cpp
  tests/online/ContextCareerUploadTest.cpp
  tests/online/ContextCrashReportTest.cpp
  tests/online/ContextHighscoreUploadTest.cpp
  tests/online/ContextNetTestTest.cpp
  tests/online/ContextUploadScreenTest.cpp
  tests/online/HttpUploadTest.cpp
  tests/platform/lifetime/DisplayProbeTest.cpp
  tests/tools/LobbyHttpServerTest.cpp
  tests/tools/MasterServerSocketTest.cpp
  tools/lobby/LobbyHttpServer.cpp
  tools/lobby/MasterServerSocket.cpp
  tools/lobby/WebSite.cpp
  tools/lobby/main.cpp
)
# A file added later that includes those headers is kept alone too, and named here to be listed.
set(QZ5_UNITY_SYSTEM_SOCKETS [[#include [<"](sys/socket\.h|netinet/|arpa/inet\.h|netdb\.h|curl/|httplib\.h|support/HttpTestServer\.h)]])
file(GLOB_RECURSE QZ5_UNITY_CANDIDATES ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/tests/*.cpp
     ${CMAKE_SOURCE_DIR}/tools/*.cpp)
list(TRANSFORM QZ5_UNITY_SKIP PREPEND ${CMAKE_SOURCE_DIR}/)
foreach(file ${QZ5_UNITY_CANDIDATES})
  if(NOT file IN_LIST QZ5_UNITY_SKIP)
    file(STRINGS ${file} sockets REGEX "${QZ5_UNITY_SYSTEM_SOCKETS}")
    if(sockets)
      message(WARNING "${file} includes the system socket headers: add it to QZ5_UNITY_SKIP in ${CMAKE_CURRENT_LIST_FILE}")
      list(APPEND QZ5_UNITY_SKIP ${file})
    endif()
  endif()
endforeach()
set_source_files_properties(${QZ5_UNITY_SKIP} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
