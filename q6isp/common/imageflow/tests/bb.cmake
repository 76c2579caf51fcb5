# The board package: tunables at power-on, their mode loads and bandwidth plan, three seeds on
# both cores.
target_link_libraries(q6isp_graph PRIVATE q6isp_tunables)
if(TARGET q6isp_graph_scenario)
  fw_scenario_seeds(q6isp_graph_scenario ARM64 GROUP bb FILTER "BoardTunables.*" SEEDS 1 2 3)
endif()
