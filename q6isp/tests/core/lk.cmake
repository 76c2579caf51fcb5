# The link package: the host's endpoint set-up against the hub's model.
target_link_libraries(q6isp_core_scenario PRIVATE rig_camera_hub_peer)
