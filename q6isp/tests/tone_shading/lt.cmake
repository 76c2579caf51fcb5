# The local tone-mapping filter in the image, with the camera services' doubles that its face
# input and motion compensation ask.
target_link_libraries(tone_shading PRIVATE q6isp_ltm_filter q6isp_focus_service_doubles)
