# The board package's steps stand on the tunable manager.
target_link_libraries(q6isp_graph PRIVATE q6isp_tunables)
