# The motion package: the motion-capture filter in the image.
target_link_libraries(lens_motion PRIVATE q6isp_motion_capture)
