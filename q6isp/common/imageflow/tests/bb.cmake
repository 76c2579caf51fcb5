# The board package: its steps stand on the tunable manager; the tunables at power-on, their mode
# loads and bandwidth plan under three seeds on both cores; their budgets.
target_link_libraries(q6isp_graph PRIVATE q6isp_tunables)
if(TARGET q6isp_graph_scenario)
  fw_scenario_seeds(q6isp_graph_scenario ARM64 GROUP bb FILTER "BoardTunables.*:BoardTimeBase.*" SEEDS 1 2 3)
  fw_benchmark(q6isp_board_budgets_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bb_budgets_bench.cpp
    USES rig_bench rig_camera_board rig_hosts_vrn IMAGES q6isp_graph)
endif()
