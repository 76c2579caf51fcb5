# The link package: I2C through the hub, the projector's temperature over it, and the face-depth
# link on board 172's infrared camera. The scenario program exists only in the native build.
if(TARGET q6isp_aop_scenario)
  target_link_libraries(q6isp_aop_scenario PRIVATE rig_devices_aop rig_camera_face_depth)
endif()

# What a projector window signal costs the camera, counted under callgrind.
fw_benchmark(lk_face_depth_bench SOURCES lk_face_depth_bench.cpp
  USES rig_camera_face_depth rig_camera_peer_board rig_bench IMAGES q6isp aopfw)
