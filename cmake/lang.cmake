# Text table: tools/langgen converts data/language/*.txt into generated/language/TextKeys.h and
# TextTable.cpp, which compile into qz5core. The converter's checks fail the build.
add_library(langgen_lib STATIC ${CMAKE_SOURCE_DIR}/tools/langgen/TextTableBuilder.cpp)
target_include_directories(langgen_lib PUBLIC ${CMAKE_SOURCE_DIR}/tools/langgen)
target_compile_features(langgen_lib PUBLIC cxx_std_20)

add_executable(langgen ${CMAKE_SOURCE_DIR}/tools/langgen/main.cpp)
target_link_libraries(langgen PRIVATE langgen_lib)

set(QZ5_LANG_DATA ${CMAKE_SOURCE_DIR}/data/language)
set(QZ5_LANG_OUT ${CMAKE_BINARY_DIR}/generated/language)
file(GLOB QZ5_LANG_SOURCES CONFIGURE_DEPENDS ${QZ5_LANG_DATA}/*.txt)
add_custom_command(
  OUTPUT ${QZ5_LANG_OUT}/TextKeys.h ${QZ5_LANG_OUT}/TextTable.cpp
  BYPRODUCTS ${QZ5_LANG_OUT}/symbols-Japanese.txt ${QZ5_LANG_OUT}/symbols-Korean.txt
  COMMAND langgen ${QZ5_LANG_DATA} ${CMAKE_BINARY_DIR}/generated
  DEPENDS langgen ${QZ5_LANG_SOURCES}
  COMMENT "Generating the text table"
  VERBATIM)
add_custom_target(lang_generated DEPENDS ${QZ5_LANG_OUT}/TextKeys.h ${QZ5_LANG_OUT}/TextTable.cpp)
target_sources(qz5core PRIVATE ${QZ5_LANG_OUT}/TextTable.cpp ${QZ5_LANG_OUT}/TextKeys.h)
add_dependencies(qz5core lang_generated)
add_dependencies(qz5platform lang_generated)

# The language tests also exercise the converter's checks; the test target exists only later.
function(qz5_lang_link_tests)
  if(TARGET test_language)
    target_link_libraries(test_language PRIVATE langgen_lib)
    target_compile_definitions(test_language PRIVATE QZ5_LANGGEN="$<TARGET_FILE:langgen>")
    add_dependencies(test_language langgen)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qz5_lang_link_tests)
