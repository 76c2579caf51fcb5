# The saliency and attribute nodes, the container (over stand-ins for the detection and tracking
# handles) and the crop configuration against values worked out apart from the code.
fw_test(q6isp_aicam_cont_test
  SOURCES ct_host_env.cpp
    ${CMAKE_SOURCE_DIR}/q6isp/tests/support/thread_log.cpp ct_saliency_test.cpp ct_attr_test.cpp ct_container_test.cpp
    ct_node_doubles.cpp ct_crop_test.cpp
  USES q6isp_aicam_saliency q6isp_aicam_attr q6isp_aicam_container)

# The container over the real detection, tracking and attribute nodes.
fw_test(q6isp_aicam_library_test SOURCES ct_host_env.cpp
    ${CMAKE_SOURCE_DIR}/q6isp/tests/support/thread_log.cpp ct_library_test.cpp
  USES q6isp_aicam_library)
