# The reduced pictures of the synthetic scan, with their figures (bench/reduction_pictures.cpp):
# a plain program, kept in its own file so that it can be added to an older tree.
if(TARGET vx_editor)
  if(NOT TARGET vx_scan_map)
    add_library(vx_scan_map STATIC ${PROJECT_SOURCE_DIR}/tests/support/scan_map.cpp)
    target_include_directories(vx_scan_map PUBLIC ${PROJECT_SOURCE_DIR})
  endif()
  add_executable(reduction_pictures ${CMAKE_CURRENT_LIST_DIR}/reduction_pictures.cpp)
  target_link_libraries(reduction_pictures PRIVATE vx_editor vx_imaging vx_core vx_scan_map)
  set_target_properties(reduction_pictures PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
