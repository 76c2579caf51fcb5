# The algorithm container and its nodes in the image, their scenario and their budgets.
target_link_libraries(q6isp_vision PRIVATE q6isp_aicam_library)
if(TARGET q6isp_vision_scenario)
  fw_benchmark(q6isp_aicam_cont_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ct_budgets_bench.cpp
    USES rig_bench rig_camera_board IMAGES q6isp_vision)
endif()
