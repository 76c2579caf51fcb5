# Algorithm control in the graph test image: on its own with a flow double (al_fixture.*,
# al_maker.cpp, al_steps.cpp), its scenarios under three seeds on both cores.
target_sources(q6isp_graph PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/al_fixture.cpp)
target_link_libraries(q6isp_graph PRIVATE q6isp_algo_control q6isp_engine_test_support)
if(TARGET q6isp_graph_scenario)
  fw_scenario_seeds(q6isp_graph_scenario ARM64 GROUP al FILTER "AlgoControl*" SEEDS 1 2 3)
  fw_benchmark(q6isp_algo_budgets_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/al_budgets_bench.cpp
    USES rig_bench rig_camera_board IMAGES q6isp_graph)
endif()
