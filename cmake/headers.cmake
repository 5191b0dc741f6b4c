# Every header under src/, tests/, tools/ and bench/ compiles alone: it includes what it uses.
# Each header gets a generated unit holding only its #include, compiled with the include paths,
# definitions and options of the target that owns the header's folder (below), outside the unity
# batches, which would hide a missing include. The project's own headers are never precompiled
# here; with QZ5_PCH on, the common standard headers are (QZ5_STD_PCH, and for the tests' headers
# the tests' precompiled header of the standard headers and GoogleTest), which each of some 540
# checks parsed again (the checks are about two thirds of the Release build; this takes about a
# seventh off them, as loading the header costs too). A header that lacks one of those
# standard includes then still compiles: -DQZ5_PCH=OFF checks those includes too. A
# header that does not compile alone fails the build, with its own error and a first note
# "In file included from .../header_check/<path of the header>.cpp": mend the header by including
# what it uses, or move an inline body that needs a complete type into the .cpp. The check is on in
# builds with the tests and without the sanitizers (./test.sh's Release build); headers do not
# depend on the build type, so the sanitizer build does not repeat it. The target header_check
# builds the checks alone; with QZ5_HEADER_CHECK=APART the default build leaves them to it
# (./test.sh builds them beside the tests, which leave the processor idle much of the time).
if(QZ5_TESTS AND NOT QZ5_SANITIZE)
  set(QZ5_HEADER_CHECK_DEFAULT ON)
else()
  set(QZ5_HEADER_CHECK_DEFAULT OFF)
endif()
set(QZ5_HEADER_CHECK ${QZ5_HEADER_CHECK_DEFAULT} CACHE STRING
    "Compile every header alone: ON (in the default build), APART (only by the target header_check) or OFF")
set_property(CACHE QZ5_HEADER_CHECK PROPERTY STRINGS ON APART OFF)
if(NOT QZ5_HEADER_CHECK MATCHES "^(ON|APART|OFF)$")
  message(FATAL_ERROR "QZ5_HEADER_CHECK is '${QZ5_HEADER_CHECK}': give ON, APART or OFF")
endif()

# The target whose settings a header is checked with: the one that compiles its folder's sources.
function(qz5_header_owner header out)
  if(header MATCHES "^src/platform/")
    set(owner qz5platform)
  elseif(header MATCHES "^src/")
    set(owner qz5core)
  elseif(header MATCHES "^tests/runner/")
    set(owner qz5-test-runner)
  elseif(header MATCHES "^tests/support/")
    set(owner test_pch)  # the settings every test program compiles with
  elseif(header MATCHES "^tests/([^/]+)/")
    set(owner test_${CMAKE_MATCH_1})
  elseif(header MATCHES "^tools/([^/]+)/")
    set(owner ${CMAKE_MATCH_1}_lib)
  elseif(header MATCHES "^bench/")
    set(owner qz5)  # the benchmarks link the core as the game does
  endif()
  if(NOT TARGET "${owner}")
    message(FATAL_ERROR "${header}: no target '${owner}' to check it with; name one in ${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
  endif()
  set(${out} ${owner} PARENT_SCOPE)
endfunction()

# One object library per owner, qz5_headers_<owner>. Run at the end of the top directory, when
# every owner target and its settings exist.
function(qz5_header_check)
  if(QZ5_HEADER_CHECK STREQUAL "APART")
    set(apart EXCLUDE_FROM_ALL)
  elseif(NOT QZ5_HEADER_CHECK)
    return()
  endif()
  add_custom_target(header_check)
  set(folders src tools bench)
  if(QZ5_TESTS)
    list(APPEND folders tests)
  endif()
  list(TRANSFORM folders REPLACE "(.+)" "${CMAKE_SOURCE_DIR}/\\1/*.h")
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${folders})
  list(SORT headers)
  set(owners "")
  foreach(header ${headers})
    qz5_header_owner(${header} owner)
    set(unit ${CMAKE_BINARY_DIR}/header_check/${header}.cpp)
    # Written only when it changes, so a configure run rebuilds nothing.
    file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${CMAKE_SOURCE_DIR}/${header}\"\n" @ONLY)
    list(APPEND units_${owner} ${unit})
    list(APPEND owners ${owner})
  endforeach()
  list(REMOVE_DUPLICATES owners)
  foreach(owner ${owners})
    set(check qz5_headers_${owner})
    add_library(${check} OBJECT ${apart} ${units_${owner}})
    add_dependencies(header_check ${check})
    set_target_properties(${check} PROPERTIES UNITY_BUILD OFF)
    # The owner's own and inherited (linked libraries') settings; its libraries are linked too, as
    # they mark the include folders of other projects' headers as system folders.
    target_link_libraries(${check} PRIVATE $<TARGET_PROPERTY:${owner},LINK_LIBRARIES>)
    target_include_directories(${check} PRIVATE $<TARGET_PROPERTY:${owner},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${check} PRIVATE $<TARGET_PROPERTY:${owner},COMPILE_DEFINITIONS>)
    target_compile_options(${check} PRIVATE $<TARGET_PROPERTY:${owner},COMPILE_OPTIONS>)
    if(owner MATCHES "^test_")
      qz5_precompile_reuse(${check} test_pch)  # the test programs' settings and header
    else()
      qz5_precompile(${check} QZ5_STD_PCH)
    endif()
    get_target_property(type ${owner} TYPE)
    if(type STREQUAL "EXECUTABLE")
      # A program links the core as a whole archive, a link that passes nothing on to here.
      target_link_libraries(${check} PRIVATE qz5core)
    else()
      add_dependencies(${check} ${owner})  # the headers generated for the library come first
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qz5_header_check)
