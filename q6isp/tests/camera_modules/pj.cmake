# The face-depth projector driver, the always-on link's stand-in and their chip models.
target_sources(camera_modules PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/pj_motion_link.cpp)
target_link_libraries(camera_modules PRIVATE q6isp_dastro q6isp_motion_capture_base)
if(TARGET camera_modules_scenario)
  target_link_libraries(camera_modules_scenario PRIVATE rig_camera_projector)
endif()
