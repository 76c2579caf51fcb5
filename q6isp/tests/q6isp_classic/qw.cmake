# The camera groups' scenarios, on both cores.
if(TARGET q6isp_classic_scenario)
  fw_scenario_seeds(q6isp_classic_scenario ARM64 GROUP qw FILTER "CameraGroups.*:RearPairs.*"
    SEEDS 1 2)
endif()
