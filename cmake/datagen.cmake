# Data archive: tools/datagen draws, renders and synthesizes every resource listed in
# data/manifest.tsv and writes bin/QZ5.dat, and the font pages of the code-page editions in
# bin/QZ5.dat.1250 (Central European), bin/QZ5.dat.Japanese and bin/QZ5.dat.Korean.
pkg_check_modules(QZ5_DATAGEN_DEPS REQUIRED IMPORTED_TARGET cairo cairo-ft vorbisenc freetype2)

file(GLOB QZ5_DATAGEN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/datagen/*.cpp)
list(FILTER QZ5_DATAGEN_SOURCES EXCLUDE REGEX "/main\\.cpp$")
add_library(datagen_lib STATIC ${QZ5_DATAGEN_SOURCES})
target_include_directories(datagen_lib PUBLIC ${CMAKE_SOURCE_DIR}/tools/datagen)
# qz5core is linked by the programs (whole archive, as the game and the tests link it: a library
# may be linked with one feature only), the generator library just uses its headers.
target_include_directories(datagen_lib PUBLIC $<TARGET_PROPERTY:qz5core,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(datagen_lib PUBLIC PkgConfig::QZ5_DATAGEN_DEPS PkgConfig::DEPS)
add_dependencies(datagen_lib qz5core)
add_executable(datagen ${CMAKE_SOURCE_DIR}/tools/datagen/main.cpp)
target_link_libraries(datagen PRIVATE datagen_lib "$<LINK_LIBRARY:WHOLE_ARCHIVE,qz5core>")

# The generator's own code runs unsanitized (it is pixel and sample loops); it still links the
# sanitizer runtime that qz5core needs.
foreach(target datagen_lib datagen)
  get_target_property(options ${target} COMPILE_OPTIONS)
  if(options)
    list(FILTER options EXCLUDE REGEX "sanitize")
    set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "${options}")
  endif()
endforeach()

set(QZ5_MANIFEST ${CMAKE_SOURCE_DIR}/data/manifest.tsv)
# The Japanese and Korean archives hold glyphs for the symbols of the text converter's tables.
set(QZ5_SYMBOL_TABLES ${CMAKE_BINARY_DIR}/generated/language/symbols-Japanese.txt
                      ${CMAKE_BINARY_DIR}/generated/language/symbols-Korean.txt)
set(QZ5_ARCHIVES ${CMAKE_BINARY_DIR}/bin/QZ5.dat ${CMAKE_BINARY_DIR}/bin/QZ5.dat.1250
                 ${CMAKE_BINARY_DIR}/bin/QZ5.dat.Japanese ${CMAKE_BINARY_DIR}/bin/QZ5.dat.Korean)
# QZ5_DATA_FROM: the bin folder of another build of this tree (./test.sh names the Release
# build's); its archives are copied instead of generated again, as the generator's output does
# not depend on the build type. Left empty, the build generates its own.
set(QZ5_DATA_FROM "" CACHE PATH "Take the data archives from this bin folder of another build")
if(QZ5_DATA_FROM)
  set(sources ${QZ5_ARCHIVES})
  list(TRANSFORM sources REPLACE "^${CMAKE_BINARY_DIR}/bin" "${QZ5_DATA_FROM}")
  add_custom_command(
    OUTPUT ${QZ5_ARCHIVES}
    COMMAND ${CMAKE_COMMAND} -E copy ${sources} ${CMAKE_BINARY_DIR}/bin
    DEPENDS ${sources}
    COMMENT "Copying the data archives QZ5.dat* from ${QZ5_DATA_FROM}"
    VERBATIM)
else()
  add_custom_command(
    OUTPUT ${QZ5_ARCHIVES}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:datagen> ${QZ5_MANIFEST} ${CMAKE_BINARY_DIR}/bin
            --symbols ${CMAKE_BINARY_DIR}/generated/language --threads 2
    DEPENDS datagen ${QZ5_MANIFEST} ${QZ5_SYMBOL_TABLES} lang_generated
    COMMENT "Generating the data archives QZ5.dat*"
    VERBATIM)
endif()
add_custom_target(qz5_data ALL DEPENDS ${QZ5_ARCHIVES})
add_dependencies(qz5 qz5_data)

# On demand: every texture on one picture, build/<config>/contactsheet.png.
add_custom_target(contactsheet
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:datagen> ${QZ5_MANIFEST} --contact-sheet ${CMAKE_BINARY_DIR}/contactsheet.png
  DEPENDS datagen
  COMMENT "Drawing ${CMAKE_BINARY_DIR}/contactsheet.png"
  VERBATIM)

function(qz5_datagen_link_tests)
  if(TARGET test_tools)
    target_link_libraries(test_tools PRIVATE datagen_lib)
    target_compile_definitions(test_tools PRIVATE QZ5_DATAGEN="$<TARGET_FILE:datagen>")
    add_dependencies(test_tools datagen qz5_data)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qz5_datagen_link_tests)
