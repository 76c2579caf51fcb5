# The whole controller's reset from the host (before the first start and by a suspend), under one
# seed on both cores.
if(TARGET isp_channels_scenario)
  fw_scenario_seeds(isp_channels_scenario ARM64 GROUP rs FILTER "ControllerReset.*" SEEDS 1)
endif()
