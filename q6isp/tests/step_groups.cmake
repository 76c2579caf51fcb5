# The step groups of a harness image: generated/drv_step_groups.inc, one DRV_GROUP line for each
# <group>_steps.cpp given, which DrvHarness.cpp includes. Test images outside this folder include
# this file, as their folders are configured before this one.
include_guard(GLOBAL)
function(drv_step_groups)
  set(step_groups "")
  foreach(file IN LISTS ARGN)
    cmake_path(GET file STEM stem)
    string(REGEX REPLACE "_steps$" "" group ${stem})
    string(APPEND step_groups "DRV_GROUP(${group})\n")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/drv_step_groups.inc
       CONTENT "${step_groups}")
endfunction()
