# The focus package: the focus movement and the position system in the image.
target_link_libraries(lens_motion PRIVATE q6isp_lens_focus)
