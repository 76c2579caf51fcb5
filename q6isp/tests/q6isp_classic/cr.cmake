# The wide camera on the classic rear line: the IMX343A's chip model and the grey card, on both
# cores.
if(TARGET q6isp_classic_scenario)
  target_link_libraries(q6isp_classic_scenario PRIVATE rig_camera_sensor_imx343 rig_camera_grey_card)
  fw_scenario_seeds(q6isp_classic_scenario ARM64 GROUP cr FILTER "ClassicRearWide.*" SEEDS 1 2)
endif()
