# The lens-control package's part of the lens-and-motion image.
target_link_libraries(lens_motion PRIVATE q6isp_lens_controller q6isp_lens_ctrl_drv q6isp_lens_focus)
# The lens controller's budgeted paths in the image's own instructions.
fw_benchmark(lc_budgets_bench SOURCES lc_budgets_bench.cpp
  USES rig_bench rig_camera_board rig_camera_chips IMAGES lens_motion)
