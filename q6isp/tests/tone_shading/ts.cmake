# The tone and shading package: its filters in the image, its steps' shared wiring.
target_link_libraries(tone_shading PRIVATE q6isp_tone_filters q6isp_fod q6isp_tone_engines)
