# The motion package: the motion-capture filter and the video-stabilisation driver in the image.
target_link_libraries(lens_motion PRIVATE q6isp_motion_capture q6isp_vis)
