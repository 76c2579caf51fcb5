# The board's configuration in the graph test image, and its scenarios under three seeds on both
# cores.
# The sensors of the board tables read their module storage.
target_link_libraries(q6isp_graph PRIVATE q6isp_configurator_q8 q6isp_resource_manager q6isp_nv_storage)
if(TARGET q6isp_graph_scenario)
  fw_scenario_seeds(q6isp_graph_scenario ARM64 GROUP ba FILTER "BoardConfiguration.*" SEEDS 1 2 3)
endif()
# The configurator's calls on the frame path, in the image's own instructions.
if(TARGET q6isp_graph_scenario)
  fw_benchmark(q6isp_graph_board_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ba_budgets_bench.cpp
    USES rig_bench rig_camera_board IMAGES q6isp_graph)
endif()
