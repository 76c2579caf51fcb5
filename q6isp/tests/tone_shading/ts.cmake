# The tone and shading package: its filters in the image, its steps' shared wiring.
target_link_libraries(tone_shading PRIVATE q6isp_tone_filters q6isp_fod q6isp_tone_engines
  q6isp_sensor_dummy q6isp_nv_storage)
# What the tone-curve and lens-shading frames cost, in the image's own instructions.
fw_benchmark(tone_shading_budgets_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ts_budgets_bench.cpp
  USES rig_bench rig_camera_board IMAGES tone_shading)
