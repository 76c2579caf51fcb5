# The channel controller's base and two-channel layer against their callers: notifications, the
# single pipeline's front-end limit, the LED and module rows, on both cores. Seed 17 served the
# pool report's log line after its answer.
target_link_libraries(isp_channels PRIVATE q6isp_controller)
if(TARGET isp_channels_scenario)
  fw_scenario_seeds(isp_channels_scenario ARM64 GROUP rd FILTER "ControllerBase.*:ModuleRows.*"
    SEEDS 1 17)
endif()
