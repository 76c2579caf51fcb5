# The video flow, the synchronising sink and AFE processing on their own in the graph test image
# (cf_*fixture.h, cf_*maker.cpp, cf_*steps.cpp), their scenarios under three seeds on both cores.
target_link_libraries(q6isp_graph PRIVATE q6isp_flow_q8 q6isp_sync_sink q6isp_engine_test_support)
if(TARGET q6isp_graph_scenario)
  fw_scenario_seeds(q6isp_graph_scenario ARM64 GROUP cf
    FILTER "VideoFlow.*:SyncSink.*:AFEProcessing.*" SEEDS 1 2 3)
endif()
# The flow's, the sink's and the AFE interrupts' budgets, in the image's own instructions.
if(TARGET q6isp_graph_scenario)
  fw_benchmark(q6isp_flow_budgets_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/cf_budgets_bench.cpp
    USES rig_bench rig_camera_board rig_hosts_vrn IMAGES q6isp_graph)
endif()
