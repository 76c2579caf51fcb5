# The shell's boot scenario and the doubles' bench under three seeds on both cores.
if(TARGET q6isp_graph_scenario)
  fw_scenario_seeds(q6isp_graph_scenario ARM64 GROUP rg FILTER "GraphImage.*:GraphDoubles.*" SEEDS 1 2 3)
endif()
fw_benchmark(q6isp_graph_rig_budgets_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rg_budgets_bench.cpp
  USES rig_bench rig_camera_board IMAGES q6isp_graph)
if(TARGET q6isp_graph_scenario)
  fw_benchmark(q6isp_graph_frame_budgets_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/rg_frame_budgets_bench.cpp
    USES rig_bench rig_camera_board IMAGES q6isp_graph)
endif()
