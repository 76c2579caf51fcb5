# The algorithm container, the saliency and the face attribute nodes, and what the nodes share:
# the crop configuration and the library's commit text.
fw_library(q6isp_aicam_common SOURCES ac_commit_hash.cpp ac_crop_resize.cpp
  USES q6isp_aicam_interface vrn_core)

fw_library(q6isp_aicam_saliency
  SOURCES AcSaliencyNode.cpp saliency_box_search.cpp saliency_regions.cpp
  USES q6isp_aicam_common vrn_core)

fw_library(q6isp_aicam_attr
  SOURCES AcAttrNode.cpp attr_net_buffers.cpp attr_crops.cpp attr_post_process.cpp attr_entry.cpp
  USES q6isp_aicam_common vrn_core)

# The container calls the detection and tracking handles, whose libraries the filter links
# through q6isp_aicam_library.
fw_library(q6isp_aicam_container SOURCES AcAlgorithmContainer.cpp container_trk_ext_state.cpp
  USES q6isp_aicam_attr q6isp_aicam_interface vrn_core)

# Everything the AI-camera filter links of the algorithm library, callers before callees.
fw_library(q6isp_aicam_library
  USES q6isp_aicam_container q6isp_aicam_det q6isp_aicam_trk q6isp_aicam_attr
    q6isp_aicam_saliency q6isp_aicam_common)
