# The tracker in the vision test image: its steps' library, its scenarios under three seeds on
# both cores, and its budget in the image's own instructions.
target_link_libraries(q6isp_vision PRIVATE q6isp_aicam_trk)
if(TARGET q6isp_vision_scenario)
  target_link_libraries(q6isp_vision_scenario PRIVATE q6isp_aicam_trk)
  target_sources(q6isp_vision_scenario PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tk_host_os.cpp)
  foreach(seed IN ITEMS 1 2 3)
    foreach(core IN ITEMS native arm64)
      set(core_flag "")
      if(core STREQUAL "arm64")
        set(core_flag --arm64)
      endif()
      add_test(NAME q6isp_vision_scenario.tk.seed${seed}.${core}
               COMMAND q6isp_vision_scenario ${core_flag} --seed=${seed}
                       --gtest_filter=TrackerInImage*:MunkresInImage*)
    endforeach()
  endforeach()
  fw_benchmark(q6isp_aicam_trk_budgets_bench SOURCES tk_budgets_bench.cpp
    USES rig_bench rig_camera_board rig_camera_neural_engine IMAGES q6isp_vision)
endif()
