# The detection input's colour: the CV pipe's step in the image, ffmpeg as the scenario's judge,
# under seeds 2 and 3 beside the default, on both cores.
target_link_libraries(q6isp_vision PRIVATE q6isp_engine_operations)
if(TARGET q6isp_vision_scenario)
  target_link_libraries(q6isp_vision_scenario PRIVATE q6isp_vision_scene rig_ffmpeg)
  foreach(seed 2 3)
    set(name q6isp_vision_scenario.DetectionColour.seed${seed})
    add_test(NAME ${name}.native
             COMMAND q6isp_vision_scenario --seed=${seed} --gtest_filter=DetectionColour*)
    add_test(NAME ${name}.arm64
             COMMAND q6isp_vision_scenario --arm64 --seed=${seed} --gtest_filter=DetectionColour*)
  endforeach()
endif()
