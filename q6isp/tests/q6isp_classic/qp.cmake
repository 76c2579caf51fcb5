# The classic capture filter's properties and debug entry in the classic image, on a filter of
# its own; its scenarios on both cores.
target_link_libraries(q6isp_classic PRIVATE q6isp_ic_q8 q6isp_ic_projector q6isp_sensor_dummy
  q6isp_probe_tables)
if(TARGET q6isp_classic_scenario)
  fw_scenario_seeds(q6isp_classic_scenario ARM64 GROUP qp FILTER "ClassicProperties.*" SEEDS 1 2)
endif()
