# The detection node, its decoder and box filters, and the detection handle, against values
# worked out apart from the code.
fw_test(q6isp_aicam_det_test
  SOURCES ct_host_env.cpp
    ${CMAKE_SOURCE_DIR}/q6isp/tests/support/thread_log.cpp det_node_test.cpp det_suppression_test.cpp det_entry_test.cpp
  USES q6isp_aicam_det)
