# The general-process scenarios, on both cores.
if(TARGET isp_channels_scenario)
  fw_scenario_seeds(isp_channels_scenario ARM64 GROUP qa FILTER "GeneralProcess.*:ChannelOutputs.*"
                    SEEDS 1)
endif()
