# The video flow and the synchronising sink on their own in the graph test image (cf_fixture.h,
# cf_maker.cpp, cf_steps.cpp; cf_sink_fixture.h, cf_sink_maker.cpp, cf_sink_steps.cpp), their
# scenarios under three seeds on both cores.
target_link_libraries(q6isp_graph PRIVATE q6isp_flow_q8 q6isp_sync_sink q6isp_engine_test_support)
if(TARGET q6isp_graph_scenario)
  fw_scenario_seeds(q6isp_graph_scenario ARM64 GROUP cf FILTER "VideoFlow.*:SyncSink.*"
    SEEDS 1 2 3)
endif()
