# tools/lobby: qz5-lobby, the stand-in master server and web server. cpp-httplib comes from
# Debian's libcpp-httplib-dev as a compiled library; its pkg-config flags must be used, since
# they change the library's classes (TLS, zlib and brotli support).
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
file(GLOB QZ5_LOBBY_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/lobby/*.cpp)
add_executable(qz5-lobby ${QZ5_LOBBY_SOURCES})
target_include_directories(qz5-lobby PRIVATE ${CMAKE_SOURCE_DIR}/tools/lobby)
target_link_libraries(qz5-lobby PRIVATE qz5core PkgConfig::HTTPLIB Threads::Threads)

# The end-to-end tests start it; build it with them.
function(qz5_lobby_test_dependency)
  if(TARGET test_e2e)
    add_dependencies(test_e2e qz5-lobby)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qz5_lobby_test_dependency)
