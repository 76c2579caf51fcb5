# The detection input's colour: the CV pipe's step in the image, ffmpeg as the scenario's judge,
# under seeds 2 and 3 beside the default, on both cores.
target_link_libraries(q6isp_vision PRIVATE q6isp_engine_operations)
if(TARGET q6isp_vision_scenario)
  target_link_libraries(q6isp_vision_scenario PRIVATE q6isp_vision_scene rig_ffmpeg)
  fw_scenario_seeds(q6isp_vision_scenario ARM64 GROUP DetectionColour FILTER "DetectionColour*"
                    SEEDS 2 3)
endif()
