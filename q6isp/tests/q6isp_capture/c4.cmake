# The time-of-flight camera's module memory beside its chip (the scenarios build natively only).
if(TARGET q6isp_capture_scenario)
  target_link_libraries(q6isp_capture_scenario PRIVATE rig_camera_storage rig_camera_imx590_image)
endif()
# The synchronised pair and the time-of-flight sequence under further seeds, on both ports.
fw_scenario_seeds(q6isp_capture_scenario ARM64 GROUP c4
  FILTER "CaSynchronisedPair.*:TimeOfFlightSequence.*" SEEDS 2 3)
