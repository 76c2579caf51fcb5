# The video flow on its own in the graph test image (cf_fixture.h, cf_maker.cpp, cf_steps.cpp),
# its scenarios under three seeds on both cores.
target_link_libraries(q6isp_graph PRIVATE q6isp_flow_q8 q6isp_engine_test_support)
if(TARGET q6isp_graph_scenario)
  fw_scenario_seeds(q6isp_graph_scenario ARM64 GROUP cf FILTER "VideoFlow.*" SEEDS 1 2 3)
endif()
