# The flash, front strobe and laser drivers and their chip models.
target_link_libraries(camera_modules PRIVATE q6isp_strobe_probes)
if(TARGET camera_modules_scenario)
  target_link_libraries(camera_modules_scenario PRIVATE rig_camera_strobes)
endif()
