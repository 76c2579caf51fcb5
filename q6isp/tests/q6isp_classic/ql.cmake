# The module's status LED under the classic filter, on both cores.
if(TARGET q6isp_classic_scenario)
  fw_scenario_seeds(q6isp_classic_scenario ARM64 GROUP ql FILTER "StatusLed.*" SEEDS 1)
endif()
