# The AI-camera filter in the vision test image: its scenarios under two more seeds on both cores,
# and its budgets.
target_link_libraries(q6isp_vision PRIVATE q6isp_aicam_meta q6isp_aicam_filter)
if(TARGET q6isp_vision_scenario)
  foreach(seed IN ITEMS 2 3)
    foreach(core IN ITEMS native arm64)
      set(core_flag "")
      if(core STREQUAL "arm64")
        set(core_flag --arm64)
      endif()
      add_test(NAME q6isp_vision_scenario.ac.seed${seed}.${core}
               COMMAND q6isp_vision_scenario ${core_flag} --seed=${seed} --gtest_filter=AICam*)
    endforeach()
  endforeach()
  fw_benchmark(q6isp_aicam_budgets_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ac_budgets_bench.cpp
    USES rig_bench rig_camera_board rig_camera_neural_engine IMAGES q6isp_vision)
endif()
