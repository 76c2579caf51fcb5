# The graph's run-time half in the graph test image: its steps are this folder's gb_steps.cpp, its
# scenarios gb_scenario.cpp.
target_link_libraries(q6isp_graph PRIVATE q6isp_imageflow_q8_run)
if(TARGET q6isp_graph_scenario)
  fw_scenario_seeds(q6isp_graph_scenario ARM64 GROUP gb FILTER "GraphRun.*" SEEDS 1 2 3)
endif()
