# The classic capture filter's command scenarios, on both cores under two more seeds.
if(TARGET q6isp_classic_scenario)
  fw_scenario_seeds(q6isp_classic_scenario ARM64 GROUP qc FILTER "ClassicCommands.*" SEEDS 3 4)
endif()
