# The general-process and output-geometry scenarios, on both cores.
if(TARGET isp_channels_scenario)
  fw_scenario_seeds(isp_channels_scenario ARM64 GROUP qa FILTER "ChannelOutputs.*:GeneralProcess.*"
                    SEEDS 1)
endif()
