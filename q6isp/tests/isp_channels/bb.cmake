# The three layers' scenario on both cores, and the cost of a command's route through them.
if(TARGET isp_channels_scenario)
  fw_scenario_seeds(isp_channels_scenario ARM64 GROUP bb FILTER "ThreeLayers.*" SEEDS 1)
endif()
fw_benchmark(isp_channels_bb_budgets_bench SOURCES bb_budgets_bench.cpp
  USES rig_bench rig_camera_board IMAGES isp_channels)
