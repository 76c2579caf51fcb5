# The neural-engine client and the inert filters in the image (cl_maker.cpp, cl_steps.cpp), their
# scenarios under two more seeds on both cores, and what the client's completion path and the
# small decomposition cost.
target_link_libraries(q6isp_vision PRIVATE q6isp_ombrel_client q6isp_inert_vision_filters
  q6isp_pde_inert q6isp_pde_svd)
if(TARGET q6isp_vision_scenario)
  # The decomposition built for this processor, against the image's on either core.
  target_link_libraries(q6isp_vision_scenario PRIVATE q6isp_pde_svd)
  fw_scenario_seeds(q6isp_vision_scenario ARM64 GROUP client FILTER "ClientScenario.*" SEEDS 2 3)
  fw_benchmark(q6isp_client_budgets_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cl_budgets_bench.cpp
    USES rig_bench rig_camera_board rig_camera_neural_engine IMAGES q6isp_vision)
endif()
