# The tracker in the vision test image: its steps' library, and its budget in the image's own
# instructions.
target_link_libraries(q6isp_vision PRIVATE q6isp_aicam_trk)
if(TARGET q6isp_vision_scenario)
  fw_benchmark(q6isp_aicam_trk_budgets_bench SOURCES tk_budgets_bench.cpp
    USES rig_bench rig_camera_board rig_camera_neural_engine IMAGES q6isp_vision)
endif()
