# The huge-paste benchmark: bench/paste_bench [MEGABYTES].
add_executable(paste_bench ${CMAKE_CURRENT_LIST_DIR}/paste_bench.cpp)
target_link_libraries(paste_bench PRIVATE winsys)
set_target_properties(paste_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
