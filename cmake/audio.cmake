# The audio tests encode their Ogg Vorbis fixtures with libvorbisenc; the test target exists only later.
pkg_check_modules(QZ5_VORBISENC IMPORTED_TARGET vorbisenc)
function(qz5_audio_link_tests)
  if(TARGET test_audio AND QZ5_VORBISENC_FOUND)
    target_link_libraries(test_audio PRIVATE PkgConfig::QZ5_VORBISENC)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qz5_audio_link_tests)
