# The motion package: the motion-capture filter and the video-stabilisation driver in the image.
target_link_libraries(lens_motion PRIVATE q6isp_motion_capture q6isp_vis)

# What a motion message and a stabilisation frame cost, in the image's own instructions.
fw_benchmark(q6isp_motion_budgets_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mo_budgets_bench.cpp
  USES rig_bench rig_camera_board rig_camera_chips rig_camera_hub_peer IMAGES lens_motion)
