# The exposure schedule's steps: its libraries in the image, its scenarios on both cores, and the
# budgets of the margin and of an insertion.
target_link_libraries(q6isp_classic PRIVATE q6isp_ic_exposure_schedule q6isp_ic_q8 q6isp_probe_tables)
if(TARGET q6isp_classic_scenario)
  fw_scenario_seeds(q6isp_classic_scenario ARM64 GROUP qs FILTER "ClassicSchedule.*" SEEDS 1 2)
endif()
fw_benchmark(q6isp_ic_sched_budgets_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qs_budgets_bench.cpp
  USES rig_camera_board rig_bench IMAGES q6isp_classic)
