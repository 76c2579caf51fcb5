# The link package: the host's endpoint set-up against the hub's model. The scenario program
# exists only in the native build.
if(TARGET q6isp_core_scenario)
  target_link_libraries(q6isp_core_scenario PRIVATE rig_camera_hub_peer)
endif()
