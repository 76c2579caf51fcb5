# The flash trigger's request into the capture filter, the bracketing mode and the white-balance
# and focus extension rows, from the host, under one seed on both cores.
if(TARGET isp_channels_scenario)
  fw_scenario_seeds(isp_channels_scenario ARM64 GROUP xf
    FILTER "FlashTrigger.*:ExtensionRows.*" SEEDS 1)
endif()
