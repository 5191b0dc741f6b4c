# The static engine configuration lives beside the game executable.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/bin/QZ5.cfg.static
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/QZ5.cfg.static
          ${CMAKE_BINARY_DIR}/bin/QZ5.cfg.static
  DEPENDS ${CMAKE_SOURCE_DIR}/QZ5.cfg.static
  COMMENT "Copying QZ5.cfg.static")
add_custom_target(qz5_static_config ALL DEPENDS ${CMAKE_BINARY_DIR}/bin/QZ5.cfg.static)
add_dependencies(qz5 qz5_static_config)
