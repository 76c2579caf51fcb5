# The time-of-flight camera's module memory beside its chip.
target_link_libraries(q6isp_capture_scenario PRIVATE rig_camera_storage rig_camera_imx590_image)
