# The capture hardware layer's steps and scenarios, on both cores.
target_link_libraries(q6isp_classic PRIVATE q6isp_capture_hardware)
if(TARGET q6isp_classic_scenario)
  fw_scenario_seeds(q6isp_classic_scenario ARM64 GROUP qh FILTER "CaptureHardware.*" SEEDS 1 2)
endif()
