# The lens-control package's part of the lens-and-motion image.
target_link_libraries(lens_motion PRIVATE q6isp_lens_controller q6isp_lens_ctrl_drv q6isp_lens_focus)
