# The picture comparison of the map redraw (bench/compare_redraw.sh): a plain program, not
# a benchmark. Kept in its own file so that the script can add it to an older tree.
if(TARGET vx_editor)
  add_executable(redraw_pictures ${CMAKE_CURRENT_LIST_DIR}/redraw_pictures.cpp)
  target_link_libraries(redraw_pictures PRIVATE vx_editor vx_imaging vx_core)
  set_target_properties(redraw_pictures PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
