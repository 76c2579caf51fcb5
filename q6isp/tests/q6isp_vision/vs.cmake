# The VIO and NCC filters, the vision kernels and the gain grid in the vision test image, and
# their scenarios under three seeds on both cores (test names of their own, beside the other
# packages' seeds of the same program).
target_link_libraries(q6isp_vision PRIVATE q6isp_vio q6isp_ncc q6isp_hpp_gain_grid
  q6isp_vision_kernels)
if(TARGET q6isp_vision_scenario)
  fw_scenario_seeds(q6isp_vision_scenario ARM64 GROUP vs FILTER "Vio*:Ncc*:HppGrid*:VisionKernels*"
                    SEEDS 1 2 3)
endif()
if(TARGET q6isp_vision_scenario)
  target_link_libraries(q6isp_vision_scenario PRIVATE q6isp_vision_kernels)
endif()
fw_benchmark(q6isp_vision_vs_budgets_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/vs_budgets_bench.cpp
  USES rig_bench rig_camera_board rig_camera_neural_engine IMAGES q6isp_vision)
