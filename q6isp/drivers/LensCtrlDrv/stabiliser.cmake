# The stabiliser's factory calibrations and the combined focus and stabiliser loop step: members
# of the lens control driver in files of their own, with the plant identification's arithmetic and
# the calibrations' matrix routines apart for their tests.
fw_library(q6isp_lens_calibration_maths
  SOURCES tilvar_plant_estimate.cpp lens_calibration_matrices.cpp
  USES q6isp_pde_svd q6isp_aps_control base vrn_core)
fw_library(q6isp_lens_ctrl_stab
  SOURCES lens_calibration_frame.cpp tilvar_plant_cal.cpp aps_tilvar_cal.cpp tilvar_endstop_cal.cpp
    aps_ois_loop_step.cpp aps_ois_loop_report.cpp
  USES q6isp_lens_ctrl_drv q6isp_lens_calibration_maths q6isp_ois_model q6isp_pde_svd
    q6isp_aps_control q6isp_power q6isp_misc vrn_core base)
target_link_libraries(q6isp_lens_ctrl_drv PUBLIC q6isp_lens_ctrl_stab)
