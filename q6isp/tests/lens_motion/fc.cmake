# The focus package: the focus movement and the position system in the image, and their cost a
# control sample in the image's instructions.
target_link_libraries(lens_motion PRIVATE q6isp_lens_focus)
if(FW_NATIVE)
  fw_benchmark(q6isp_fc_budgets_bench SOURCES fc_budgets_bench.cpp
    USES rig_bench rig_camera_board IMAGES lens_motion)
endif()
