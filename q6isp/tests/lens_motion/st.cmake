# The stabiliser package: its model and the lens control driver's calibrations and loop step.
target_link_libraries(lens_motion PRIVATE q6isp_ois_model)
