# The link package: I2C through the hub, with a camera on channel 0 to take the properties. The
# scenario program exists only in the native build.
if(TARGET q6isp_aop_scenario)
  target_link_libraries(q6isp_aop_scenario PRIVATE rig_camera_sensor_placement
                                                   rig_camera_sensor_imx343)
endif()
