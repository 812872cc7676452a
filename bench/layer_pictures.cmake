# The picture comparison of the map layers (bench/compare_layers.sh): a plain program, not a
# benchmark. Kept in its own file so that the script can add it to an older tree.
if(TARGET vx_editor)
  add_executable(layer_pictures ${CMAKE_CURRENT_LIST_DIR}/layer_pictures.cpp)
  target_link_libraries(layer_pictures PRIVATE vx_editor vx_imaging vx_core)
  # The realistic region: its library, or its source in an older tree that has none.
  if(TARGET vx_scene)
    target_link_libraries(layer_pictures PRIVATE vx_scene)
  else()
    target_sources(layer_pictures PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/realistic_scene.cpp)
  endif()
  set_target_properties(layer_pictures PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
