# The control maths in the image, and the rig's own build of them for the scenario's comparison;
# the controllers' step in the image's instructions.
target_link_libraries(lens_motion PRIVATE q6isp_aps_control)
if(FW_NATIVE)
  target_link_libraries(lens_motion_scenario PRIVATE q6isp_aps_control)
  fw_benchmark(q6isp_cm_budgets_bench SOURCES cm_budgets_bench.cpp
    USES rig_bench rig_camera_board IMAGES lens_motion)
endif()
