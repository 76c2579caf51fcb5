# The detection node with its box decoder and rectangle suppression.
fw_library(q6isp_aicam_det_headers USES q6isp_aicam_interface q6isp_vision_kernels base)
