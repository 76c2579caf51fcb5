# A tracked face beside a salient region, and its attributes, under seeds 2 and 3 beside the
# default, on both cores.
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
endif()
