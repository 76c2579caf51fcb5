# The focus movement of a channel (the focus-actuator driver) and the position-system half of the
# lens control driver: its loop, run modes, calibrations and settings.
fw_library(q6isp_lens_focus
  SOURCES CLensCtrlAfDrv.cpp af_step_plan.cpp af_fsm.cpp af_settle.cpp af_metadata.cpp
    af_debug.cpp CLensCtrlApsDrv.cpp aps_settings.cpp aps_commands.cpp aps_loop.cpp
    af_motion.cpp aps_motion.cpp aps_calibration.cpp aps_monitor.cpp
    aps_field_calibration.cpp aps_plant_identification.cpp
  USES q6isp_lens_ctrl_drv q6isp_aps_model q6isp_nvm_records q6isp_power q6isp_isp_timer
    q6isp_misc q6isp_framework rtxc vrn_core base)
