# The AI-camera filter in the vision test image: its scenarios under two more seeds on both cores,
# and its budgets.
target_link_libraries(q6isp_vision PRIVATE q6isp_aicam_meta q6isp_aicam_filter)
if(TARGET q6isp_vision_scenario)
  fw_scenario_seeds(q6isp_vision_scenario ARM64 GROUP ac FILTER "AICam*" SEEDS 2 3)
  fw_benchmark(q6isp_aicam_budgets_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ac_budgets_bench.cpp
    USES rig_bench rig_camera_board rig_camera_neural_engine q6isp_bench_footprint
    IMAGES q6isp_vision)
endif()
