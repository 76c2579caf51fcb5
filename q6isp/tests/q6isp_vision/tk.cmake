# The tracker in the vision test image: its steps' library, its scenarios under three seeds on
# both cores, and its budget in the image's own instructions.
target_link_libraries(q6isp_vision PRIVATE q6isp_aicam_trk)
if(TARGET q6isp_vision_scenario)
  target_link_libraries(q6isp_vision_scenario PRIVATE q6isp_aicam_trk)
  target_sources(q6isp_vision_scenario PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tk_host_os.cpp)
  fw_scenario_seeds(q6isp_vision_scenario ARM64 GROUP tk FILTER "TrackerInImage*:MunkresInImage*"
                    SEEDS 1 2 3)
  fw_benchmark(q6isp_aicam_trk_budgets_bench SOURCES tk_budgets_bench.cpp
    USES rig_bench rig_camera_board rig_camera_neural_engine IMAGES q6isp_vision)
endif()
