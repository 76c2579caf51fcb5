# The channel controller's costs: heap, rows, pools and pipes, and the "ISP" stack on both cores.
target_sources(isp_channels PRIVATE ${CMAKE_CURRENT_LIST_DIR}/pf_rows.cpp)
target_link_libraries(isp_channels PRIVATE q6isp_test_support)
if(TARGET isp_channels_scenario)
  fw_scenario_seeds(isp_channels_scenario ARM64 GROUP pf FILTER "ChannelCosts.*" SEEDS 1)
endif()
