# A tracked face beside a salient region, and its attributes, under seeds 2 and 3 beside the
# default, on both cores; and what they cost.
if(TARGET q6isp_vision_scenario)
  foreach(seed IN ITEMS 2 3)
    foreach(core IN ITEMS native arm64)
      set(core_flag "")
      if(core STREQUAL "arm64")
        set(core_flag --arm64)
      endif()
      add_test(NAME q6isp_vision_scenario.s2.seed${seed}.${core}
               COMMAND q6isp_vision_scenario ${core_flag} --seed=${seed}
                       --gtest_filter=FaceTracking*:FaceAttributes*)
    endforeach()
  endforeach()
  fw_benchmark(q6isp_s2_budgets_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/s2_budgets_bench.cpp
    USES rig_bench rig_camera_board rig_camera_neural_engine IMAGES q6isp_vision)
endif()
