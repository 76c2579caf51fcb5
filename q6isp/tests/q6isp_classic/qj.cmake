# The projector control in the classic image, and its scenarios on both cores.
target_link_libraries(q6isp_classic PRIVATE q6isp_projector)
if(TARGET q6isp_classic_scenario)
  fw_scenario_seeds(q6isp_classic_scenario ARM64 GROUP qj FILTER "Projector*" SEEDS 1 2)
endif()
fw_benchmark(q6isp_classic_qj_budgets_bench SOURCES qj_budgets_bench.cpp
  USES rig_bench rig_camera_board IMAGES q6isp_classic)
