# The rig's scenarios, on both cores.
if(TARGET q6isp_classic_scenario)
  fw_scenario_seeds(q6isp_classic_scenario ARM64 GROUP qr FILTER "ClassicRig.*" SEEDS 1 2)
endif()
