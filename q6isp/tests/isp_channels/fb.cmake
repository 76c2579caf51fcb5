# The base families' scenarios (sensor clocks and synchronisation, lens position, outputs,
# platform information, scene and extension commands) under one seed on both cores.
target_link_libraries(isp_channels PRIVATE q6isp_controller q6isp_lens_controller q6isp_power)
if(TARGET isp_channels_scenario)
  fw_scenario_seeds(isp_channels_scenario ARM64 GROUP fb FILTER "BaseFamilies*.*" SEEDS 1)
endif()
