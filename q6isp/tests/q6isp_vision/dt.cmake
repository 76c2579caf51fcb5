# The detection handle in the image (dt_steps.cpp), and what it costs a frame.
target_link_libraries(q6isp_vision PRIVATE q6isp_aicam_det)
fw_benchmark(q6isp_det_budgets_bench SOURCES dt_budgets_bench.cpp
  USES rig_bench rig_camera_board rig_camera_neural_engine IMAGES q6isp_vision)
