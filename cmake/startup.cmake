# The front-end and game tests load the generated data archive, and the end-to-end tests run the game with it.
function(qz5_startup_test_dependencies)
  foreach(target test_frontend test_e2e test_game)
    if(TARGET ${target} AND TARGET qz5_data)
      add_dependencies(${target} qz5_data)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qz5_startup_test_dependencies)
