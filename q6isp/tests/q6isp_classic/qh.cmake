# The capture hardware layer's steps and scenarios, on both cores.
target_link_libraries(q6isp_classic PRIVATE q6isp_capture_hardware q6isp_ic_core_q8)
if(TARGET q6isp_classic_scenario)
  fw_scenario_seeds(q6isp_classic_scenario ARM64 GROUP qh FILTER "CaptureHardware.*:CoreCaptureHardware.*" SEEDS 1 2)
endif()
fw_benchmark(q6isp_classic_hardware_budgets_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/qh_budgets_bench.cpp
  USES rig_bench rig_camera_board IMAGES q6isp_classic)
