# The byte comparison of the generators over the realistic region
# (bench/compare_region_outputs.sh): a plain program, not a benchmark. Kept in its own file
# so that the script can add it to an older tree.
if(TARGET vx_generation AND TARGET vx_compiler_standin)
  if(NOT TARGET vx_scene)
    add_library(vx_scene STATIC ${PROJECT_SOURCE_DIR}/tests/support/realistic_scene.cpp)
    target_include_directories(vx_scene PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(vx_scene PUBLIC vx_core)
  endif()
  add_executable(region_outputs ${CMAKE_CURRENT_LIST_DIR}/region_outputs.cpp)
  target_link_libraries(region_outputs PRIVATE vx_generation vx_scene vx_core)
  add_dependencies(region_outputs vx_compiler_standin)
  set_target_properties(region_outputs PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
# The whole region's project and map on disk, for bench/region_open.sh.
if(TARGET vx_scene)
  add_executable(region_files ${CMAKE_CURRENT_LIST_DIR}/region_files.cpp)
  target_link_libraries(region_files PRIVATE vx_scene vx_core)
  set_target_properties(region_files PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
# The open's own disk work without the program, the floor of bench/region_open.sh.
if(TARGET vx_imaging)
  add_executable(region_floor ${CMAKE_CURRENT_LIST_DIR}/region_floor.cpp)
  target_link_libraries(region_floor PRIVATE vx_imaging vx_core)
  set_target_properties(region_floor PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
