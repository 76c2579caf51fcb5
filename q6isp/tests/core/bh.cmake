# The bench's measurements of the streaming image read the image's books as the bench does.
if(TARGET q6isp_core_scenario)
  target_link_libraries(q6isp_core_scenario PRIVATE q6isp_bench_footprint)
endif()
