# The tracking node: association, the Munkres assignment, the node and its entry points.
fw_library(q6isp_aicam_trk SOURCES bm_munkres.cpp
  USES q6isp_aicam_interface q6isp_vision_kernels base vrn_core)

# The assignment against brute force; association and tracking against closed forms.
fw_test(q6isp_aicam_trk_test SOURCES tests/bm_munkres_test.cpp USES q6isp_aicam_trk)
