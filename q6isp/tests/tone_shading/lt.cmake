# The local tone-mapping filter in the image, with the camera services' doubles that its face
# input and motion compensation ask.
target_link_libraries(tone_shading PRIVATE q6isp_ltm_filter q6isp_focus_service_doubles)
# What local tone mapping costs a frame, in the image's own instructions, and its stack and heap.
fw_benchmark(q6isp_ltm_budgets_bench SOURCES lt_budgets_bench.cpp
  USES rig_bench rig_camera_board q6isp_ltm_filter IMAGES tone_shading)
# The frames go in lock step with the filter whatever the latencies: two more seeds show it.
fw_scenario_seeds(tone_shading_scenario ARM64 FILTER LocalToneMapping.* SEEDS 2 3)
