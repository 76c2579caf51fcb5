# The VIO and NCC filters, the vision kernels and the gain grid in the vision test image, their
# scenarios under three seeds on both cores, and their budgets.
target_link_libraries(q6isp_vision PRIVATE q6isp_vio q6isp_ncc q6isp_hpp_gain_grid
  q6isp_vision_kernels)
if(TARGET q6isp_vision_scenario)
  fw_scenario_seeds(q6isp_vision_scenario ARM64 FILTER "Vio*:Ncc*:HppGrid*" SEEDS 1 2 3)
endif()
