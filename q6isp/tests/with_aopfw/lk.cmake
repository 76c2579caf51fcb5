# The link package: I2C through the hub, the projector's temperature over it, and the face-depth
# link on board 172's infrared camera. The scenario program exists only in the native build.
if(TARGET q6isp_aop_scenario)
  target_link_libraries(q6isp_aop_scenario PRIVATE rig_devices_aop rig_camera_face_depth)
endif()
