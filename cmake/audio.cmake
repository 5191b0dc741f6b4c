# The audio tests encode their Ogg Vorbis fixtures with libvorbisenc, and so does the mixer
# benchmark for its music stream (with the tests' fixtures); the targets exist only later.
pkg_check_modules(QZ5_VORBISENC IMPORTED_TARGET vorbisenc)
function(qz5_audio_link_vorbisenc)
  foreach(target test_audio bench_mixer)
    if(TARGET ${target} AND QZ5_VORBISENC_FOUND)
      target_link_libraries(${target} PRIVATE PkgConfig::QZ5_VORBISENC)
    endif()
  endforeach()
  if(TARGET bench_mixer)
    target_include_directories(bench_mixer PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qz5_audio_link_vorbisenc)
