# test_build's check that the shipped game reads no test switch: the source that reads them,
# compiled as a build without the tests compiles it (without QZ5_WITH_TEST_SWITCHES), holds no
# "QZ5_TEST_" name; the test build's game, which the end-to-end tests start, does.
add_library(qz5_shipped_switches OBJECT ${CMAKE_SOURCE_DIR}/src/platform/win32/Win32Process.cpp)
set_target_properties(qz5_shipped_switches PROPERTIES UNITY_BUILD OFF)
target_include_directories(qz5_shipped_switches PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(qz5_shipped_switches PRIVATE PkgConfig::DEPS)
add_dependencies(test_build qz5_shipped_switches)
target_compile_definitions(test_build PRIVATE QZ5_SHIPPED_SWITCHES_OBJECT="$<TARGET_OBJECTS:qz5_shipped_switches>"
                           QZ5_TEST_BUILD_GAME="$<TARGET_FILE:qz5>")
