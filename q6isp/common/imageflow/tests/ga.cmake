# The graph over the test creation table, its channel steps and its scenario.
target_link_libraries(q6isp_graph PRIVATE q6isp_imageflow_product q6isp_engine_test_support)
if(TARGET q6isp_graph_scenario)
  fw_scenario_seeds(q6isp_graph_scenario ARM64 GROUP ga FILTER "GraphObjects.*:ClassicLine.*" SEEDS 1 2 3)
endif()
if(TARGET q6isp_graph_scenario)
  fw_benchmark(q6isp_graph_budgets_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ga_budgets_bench.cpp
    USES rig_camera_board IMAGES q6isp_graph)
endif()
