# The base layer's own scenarios (the controller's properties) under one seed on both cores.
target_link_libraries(isp_channels PRIVATE q6isp_controller)
if(TARGET isp_channels_scenario)
  fw_scenario_seeds(isp_channels_scenario ARM64 GROUP cb FILTER "BaseProperties.*" SEEDS 1)
endif()
