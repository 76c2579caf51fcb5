# The stabiliser package: its model, and the lens control driver with its calibrations and loop
# step on an AD5844, made by the package's steps until the lens controller makes them.
target_link_libraries(lens_motion PRIVATE q6isp_ois_model q6isp_lens_ctrl_drv q6isp_lens_focus
  q6isp_ad584x_drivers q6isp_sensor_dummy q6isp_nv_storage)
if(TARGET lens_motion_scenario)
  target_link_libraries(lens_motion_scenario PRIVATE rig_camera_ad584x fftw3)
endif()
if(FW_NATIVE)
  fw_benchmark(q6isp_st_budgets_bench SOURCES st_budgets_bench.cpp
    USES rig_bench rig_camera_board rig_camera_ad584x IMAGES lens_motion)
endif()
