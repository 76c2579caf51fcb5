# The Q4 layer's window and bracket scenarios under three seeds on both cores.
if(TARGET isp_channels_scenario)
  fw_scenario_seeds(isp_channels_scenario ARM64 GROUP qb FILTER "Q4WindowsAndBrackets.*:Q4Bracket.*"
    SEEDS 1 2 3)
endif()
