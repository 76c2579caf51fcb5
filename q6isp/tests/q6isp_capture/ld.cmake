# The capture test image with steps: the product's controller and creation table over this
# folder's board table, and a harness whose steps give a rear camera a module with a status LED.
fw_camera_image(q6isp_capture_led TEST_ONLY
  SOURCES ld_image.cpp ld_steps.cpp capture_connectivity.cpp
  USES q6isp_product q6isp_board_tables q6isp_position_probe_lists q6isp_step_harness)
if(TARGET q6isp_capture_scenario)
  add_dependencies(q6isp_capture_scenario q6isp_capture_led)
  fw_scenario_seeds(q6isp_capture_scenario ARM64 GROUP ld FILTER "CoreStatusLed.*" SEEDS 1)
endif()
