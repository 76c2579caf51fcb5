# The frame history in the image.
target_link_libraries(tone_shading PRIVATE q6isp_chronel)
# What a live frame costs the frame history, in the image's own instructions.
fw_benchmark(q6isp_chronel_budgets_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/cx_budgets_bench.cpp
  USES rig_bench rig_camera_board q6isp_chronel IMAGES tone_shading)
