# The AI-camera filter: its host metadata writer and frame input, which stand on no neural-engine
# code, and the filter with its resources, network calls and CV-pipe crops.
fw_library(q6isp_aicam_meta
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AcFrameInput.cpp ${CMAKE_CURRENT_LIST_DIR}/meta_writer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/meta_record.cpp ${CMAKE_CURRENT_LIST_DIR}/meta_roi.cpp
  USES q6isp_aicam_interface q6isp_engine q6isp_misc vrn_core hal base)

fw_library(q6isp_aicam_filter
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CAICamProcDervo2.cpp
    ${CMAKE_CURRENT_LIST_DIR}/aicam_properties.cpp ${CMAKE_CURRENT_LIST_DIR}/aicam_channel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/aicam_frame.cpp ${CMAKE_CURRENT_LIST_DIR}/aicam_stages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/aicam_frame_done.cpp ${CMAKE_CURRENT_LIST_DIR}/resource_setup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resource_calls.cpp ${CMAKE_CURRENT_LIST_DIR}/batch_size.cpp ${CMAKE_CURRENT_LIST_DIR}/cv_pipe_crop.cpp
    ${CMAKE_CURRENT_LIST_DIR}/replay_input.cpp
  USES q6isp_aicam_meta q6isp_aicam_library q6isp_ombrel_client q6isp_engine_operations
    q6isp_debug_utility q6isp_framework q6isp_misc vrn_link vrn_core hal base)

