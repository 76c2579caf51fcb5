# The tunable tables lie on the register map's words.
target_link_libraries(synthetic_data_generator PRIVATE q6isp_engine_wire)
