# The bring-up scenario under three seeds on both cores.
if(TARGET isp_channels_scenario)
  fw_scenario_seeds(isp_channels_scenario ARM64 GROUP lf FILTER "BringUp.*" SEEDS 1 2 3)
endif()
