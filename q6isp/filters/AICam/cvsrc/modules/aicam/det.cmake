# The detection node with its box decoder and rectangle suppression, and their tests.
fw_library(q6isp_aicam_det_suppression SOURCES ac_det_rect_suppression.cpp
  USES q6isp_aicam_interface q6isp_vision_kernels base)
fw_library(q6isp_aicam_det_decoder SOURCES AcDetBboxCoder.cpp USES q6isp_aicam_interface base)
fw_library(q6isp_aicam_det_node
  SOURCES AcDetNode.cpp ac_det_post_process.cpp ac_det_results.cpp
  USES q6isp_aicam_det_decoder q6isp_aicam_det_suppression q6isp_vision_kernels vrn_core base)
fw_test(q6isp_aicam_det_test
  SOURCES tests/det_node_test.cpp tests/det_suppression_test.cpp
    ${CMAKE_SOURCE_DIR}/q6isp/filters/PDAF/tests/host_os.cpp
  USES q6isp_aicam_det_node)
