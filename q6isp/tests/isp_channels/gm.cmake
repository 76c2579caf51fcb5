# The geometry's scenarios under three seeds on both cores, and the zoom's cost.
if(TARGET isp_channels_scenario)
  fw_scenario_seeds(isp_channels_scenario ARM64 GROUP gm
    FILTER "GeometryScenario.*:SessionScenario.*" SEEDS 1 2 3)
endif()
fw_benchmark(isp_channels_gm_budgets_bench SOURCES gm_budgets_bench.cpp
  USES rig_bench rig_camera_board IMAGES isp_channels)
