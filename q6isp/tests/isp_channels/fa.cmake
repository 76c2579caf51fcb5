# The command families' steps and scenarios.
target_link_libraries(isp_channels PRIVATE q6isp_3a_filters)
if(TARGET isp_channels_scenario)
  fw_scenario_seeds(isp_channels_scenario ARM64 GROUP fa FILTER "FamilyRows.*:ChannelFamilies.*" SEEDS 1)
endif()
