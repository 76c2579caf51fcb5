# The tracking node: association, the Munkres assignment, the node and its entry points.
fw_library(q6isp_aicam_trk
  SOURCES bm_munkres.cpp ac_trk_assoc.cpp ac_trk_overlap.cpp AcTrkNode.cpp AcTrkNode_pre.cpp
    AcTrkNode_post.cpp ac_trk_entry.cpp
  USES q6isp_aicam_interface q6isp_aicam_common q6isp_aicam_det_suppression q6isp_vision_kernels
    base vrn_core)

# The assignment against brute force; association and tracking against closed forms.
fw_test(q6isp_aicam_trk_test
  SOURCES tests/bm_munkres_test.cpp tests/ac_trk_assoc_test.cpp tests/ac_trk_node_test.cpp
    ${CMAKE_SOURCE_DIR}/q6isp/filters/PDAF/tests/host_os.cpp
  USES q6isp_aicam_trk)
