# The AI-camera filter in the vision test image.
target_link_libraries(q6isp_vision PRIVATE q6isp_aicam_meta q6isp_aicam_filter)
