# The distortion package: the multi-camera distortion driver and the lookup in the image.
target_link_libraries(lens_motion PRIVATE q6isp_distortion q6isp_distortion_lookup)
