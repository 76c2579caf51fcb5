# The camera services in the graph test image, their scenarios under three seeds on both cores,
# and their budgets in the image's own instructions.
target_link_libraries(q6isp_graph PRIVATE q6isp_camera_services)
if(TARGET q6isp_graph_scenario)
  fw_scenario_seeds(q6isp_graph_scenario ARM64 GROUP sa FILTER "CameraServices.*" SEEDS 1 2 3)
  fw_benchmark(q6isp_graph_services_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sa_budgets_bench.cpp
    USES rig_bench rig_camera_board IMAGES q6isp_graph)
endif()
