# The channel controller's base and two-channel layer against their callers: notifications, the
# single pipeline's front-end limit, the LED and module rows. One seed on both cores.
target_link_libraries(isp_channels PRIVATE q6isp_controller)
if(TARGET isp_channels_scenario)
  fw_scenario_seeds(isp_channels_scenario ARM64 GROUP rd FILTER "ControllerBase.*:ModuleRows.*"
    SEEDS 1)
endif()
