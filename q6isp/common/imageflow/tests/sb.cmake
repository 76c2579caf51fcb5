# The camera services of the region-of-interest, processing-window and power-control packages in
# the graph image, their scenarios under three seeds on both cores, and the processing-window
# service's per-frame cost in the image's own instructions.
target_link_libraries(q6isp_graph PRIVATE q6isp_roi_service q6isp_procwin_service
                      q6isp_power_service)
if(TARGET q6isp_graph_scenario)
  fw_scenario_seeds(q6isp_graph_scenario ARM64 GROUP sb FILTER "ServiceWindows.*:PowerControl.*:RoiOverlays.*"
                    SEEDS 1 2 3)
  fw_benchmark(q6isp_graph_windows_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sb_budgets_bench.cpp
    USES rig_bench rig_camera_board IMAGES q6isp_graph)
endif()
