# The neural-engine client and the inert filters in the image (cl_maker.cpp, cl_steps.cpp), and
# what the client's completion path and the decomposition cost.
target_link_libraries(q6isp_vision PRIVATE q6isp_ombrel_client q6isp_inert_vision_filters
  q6isp_pde_inert)
# The client's scenarios under two more seeds, on both cores.
if(TARGET q6isp_vision_scenario)
  foreach(seed 2 3)
    add_test(NAME q6isp_vision_scenario.client.seed${seed}.native
             COMMAND q6isp_vision_scenario --seed=${seed} --gtest_filter=ClientScenario.*)
    add_test(NAME q6isp_vision_scenario.client.seed${seed}.arm64
             COMMAND q6isp_vision_scenario --arm64 --seed=${seed} --gtest_filter=ClientScenario.*)
  endforeach()
endif()
