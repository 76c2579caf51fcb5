# The link package: I2C through the hub and the projector's temperature over it. The scenario
# program exists only in the native build.
if(TARGET q6isp_aop_scenario)
  target_link_libraries(q6isp_aop_scenario PRIVATE rig_devices_aop)
endif()
