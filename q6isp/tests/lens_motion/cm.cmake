# The control maths in the image, and the rig's own build of them for the scenario's comparison.
target_link_libraries(lens_motion PRIVATE q6isp_aps_control)
if(FW_NATIVE)
  target_link_libraries(lens_motion_scenario PRIVATE q6isp_aps_control)
endif()
