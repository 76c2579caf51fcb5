# The shell's boot scenario and the doubles' bench under three seeds on both cores.
if(TARGET q6isp_graph_scenario)
  fw_scenario_seeds(q6isp_graph_scenario ARM64 GROUP rg FILTER "GraphImage.*:GraphDoubles.*" SEEDS 1 2 3)
endif()
