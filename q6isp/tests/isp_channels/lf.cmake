# The bring-up scenario under three seeds on both cores.
if(TARGET isp_channels_scenario)
  fw_scenario_seeds(isp_channels_scenario ARM64 GROUP lf FILTER "BringUp.*" SEEDS 1 2 3)
endif()
# The pipeline clock's request with six channels streaming, in the image's own instructions.
if(TARGET isp_channels_scenario)
  fw_benchmark(q6isp_life_budgets_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/lf_budgets_bench.cpp
    USES rig_bench rig_camera_board IMAGES isp_channels)
endif()
