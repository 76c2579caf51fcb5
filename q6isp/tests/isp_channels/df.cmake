# The channel defaults' scenarios (the tone curve's tables and ratio range, the main-flash
# parameters of a configuration) under one seed on both cores.
target_link_libraries(isp_channels PRIVATE q6isp_tone_filters q6isp_ltm_filter q6isp_3a_filters)
if(TARGET isp_channels_scenario)
  fw_scenario_seeds(isp_channels_scenario ARM64 GROUP df FILTER "ChannelDefaults.*" SEEDS 1)
endif()
