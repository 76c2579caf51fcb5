# The face-depth projector's real driver under the projector control, on its chip model.
target_link_libraries(q6isp_classic PRIVATE q6isp_dastro)
if(TARGET q6isp_classic_scenario)
  target_link_libraries(q6isp_classic_scenario PRIVATE rig_camera_projector)
  fw_scenario_seeds(q6isp_classic_scenario ARM64 GROUP pj FILTER "DastroProjector*" SEEDS 1 2)
endif()
