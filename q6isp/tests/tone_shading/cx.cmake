# The frame history in the image.
target_link_libraries(tone_shading PRIVATE q6isp_chronel)
