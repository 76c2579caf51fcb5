# The detection node with its box decoder and rectangle suppression, and the detection handle's
# entry points over it and the saliency node. The tests are in tests/det_tests.cmake.
fw_library(q6isp_aicam_det_suppression SOURCES ac_det_rect_suppression.cpp
  USES q6isp_aicam_interface q6isp_vision_kernels base)
fw_library(q6isp_aicam_det_decoder SOURCES AcDetBboxCoder.cpp USES q6isp_aicam_interface base)
fw_library(q6isp_aicam_det_node
  SOURCES AcDetNode.cpp ac_det_post_process.cpp ac_det_results.cpp
  USES q6isp_aicam_det_decoder q6isp_aicam_det_suppression q6isp_vision_kernels vrn_core base)
fw_library(q6isp_aicam_det SOURCES ac_det_entry.cpp
  USES q6isp_aicam_det_node q6isp_aicam_saliency q6isp_aicam_common vrn_core)
