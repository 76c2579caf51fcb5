// The two-channel layer's stream commands: data files, capture and processing configuration,
// manual-control switches, back-end, YCC and front-end crops and sizes, zoom, the outputs, the
// vision resize paths and VHDR. Handlers live in stream_setup_commands.cpp,
// crop_zoom_commands.cpp and output_commands.cpp.
#pragma once

#include <array>

#include "q6isp/controller/command_rows.h"
#include "q6isp/controller/target/row_length.h"
#include "q6isp/wire/buffer_pool_commands.h"
#include "q6isp/wire/stream_commands.h"
#include "q6isp/wire/zoom_commands.h"

class CDSControllerQ4;
struct sDSCChannelInfo;

namespace q6isp::controller {

struct Q4StreamCommands {
  // Set-up (stream_setup_commands.cpp).
  static int DataFileLoad(CDSControllerQ4& self, CommandCall& call);
  static int DataFileMultipleLoad(CDSControllerQ4& self, CommandCall& call);
  static int SbsEnable(CDSControllerQ4& self, CommandCall& call);
  static int SlaveCameraProcessingConfig(CDSControllerQ4& self, CommandCall& call);
  static int MultiBitEnableSet(CDSControllerQ4& self, CommandCall& call);
  static int CaptureConfig(CDSControllerQ4& self, CommandCall& call);
  static int CameraProcessingConfig(CDSControllerQ4& self, CommandCall& call);
  static int ManualControlEnable(CDSControllerQ4& self, CommandCall& call);
  static int ManualControlConfig(CDSControllerQ4& self, CommandCall& call);
  static int VhdrEnable(CDSControllerQ4& self, CommandCall& call);
  static int VisionResEnable(CDSControllerQ4& self, CommandCall& call);
  static int VisionResCropSet(CDSControllerQ4& self, CommandCall& call);
  static int VisionResSizeSet(CDSControllerQ4& self, CommandCall& call);
  static int VisionRawResizeEnable(CDSControllerQ4& self, CommandCall& call);
  static int VisionRawResizeCropSet(CDSControllerQ4& self, CommandCall& call);
  static int VisionRawResizeOutputSet(CDSControllerQ4& self, CommandCall& call);
  static int BufferInfoSetGet(CDSControllerQ4& self, CommandCall& call);

  // Crops and zoom (crop_zoom_commands.cpp).
  static int CropSet(CDSControllerQ4& self, CommandCall& call);
  static int ScalerCropSet(CDSControllerQ4& self, CommandCall& call);
  static int PreviewScalerSet(CDSControllerQ4& self, CommandCall& call);
  static int MaxZoomFactorGet(CDSControllerQ4& self, CommandCall& call);
  static int ZoomFactorSet(CDSControllerQ4& self, CommandCall& call);
  static int CurrentZoomFactorGet(CDSControllerQ4& self, CommandCall& call);
  static int CfovEnable(CDSControllerQ4& self, CommandCall& call);
  static int MaxSyncZoomFactorGet(CDSControllerQ4& self, CommandCall& call);
  static int SwitchoverZoomFactorGet(CDSControllerQ4& self, CommandCall& call);
  static int CameraControlROISet(CDSControllerQ4& self, CommandCall& call);
  static int SecondaryScalerSourceSet(CDSControllerQ4& self, CommandCall& call);
  static int FesCropSet(CDSControllerQ4& self, CommandCall& call);
  static int FesOutputSizeSet(CDSControllerQ4& self, CommandCall& call);
  static int FesCropSizeGet(CDSControllerQ4& self, CommandCall& call);
  static int FesAutoAdjustEnable(CDSControllerQ4& self, CommandCall& call);
  static int YccCropSet(CDSControllerQ4& self, CommandCall& call);
  static int ExtraCropSet(CDSControllerQ4& self, CommandCall& call);

  // Outputs (output_commands.cpp).
  static int OutputConfigSet(CDSControllerQ4& self, CommandCall& call);
  static int CaptureOutputConfigSet(CDSControllerQ4& self, CommandCall& call);
  static int YccOutputConfigSet(CDSControllerQ4& self, CommandCall& call);
  static int ChromaSampleOffsetSet(CDSControllerQ4& self, CommandCall& call);
  static int YccCaptureOutputConfigSet(CDSControllerQ4& self, CommandCall& call);
  static int OutputEnable(CDSControllerQ4& self, CommandCall& call);
  static int BesOutputValidRectGet(CDSControllerQ4& self, CommandCall& call);

  /// While streaming, an output change re-applies the channel's kept zoom.
  static void ZoomReapply(CDSControllerQ4& self, sDSCChannelInfo& info);

 private:
  static int StreamEnable(CDSControllerQ4& self, unsigned long channel, uint32_t output, bool on,
                          uint32_t sequence);
};

namespace q4_stream {
using C = CDSControllerQ4;
using S = Q4StreamCommands;
using wire::sCIspCmdChRect;
using wire::sCIspCmdChValue16;
using wire::sCIspCmdChValue32;
using wire::sCIspCmdChValue8;
}  // namespace q4_stream

inline constexpr auto kQ4StreamRows = [] {
  using namespace q4_stream;
  using namespace wire;
  return std::to_array<CommandRow<C>>({
      Row<sCIspCmdChDataFileLoad, C>(CISP_CMD_CH_DATA_FILE_LOAD, &S::DataFileLoad),
      // The entries follow the count, up to the record's end.
      Row<sCIspCmdChValue32, C>(CISP_CMD_CH_DATA_FILE_MULTIPLE_LOAD, &S::DataFileMultipleLoad),
      Row<sCIspCmdChValue8, C>(CISP_CMD_CH_SBS_ENABLE, &S::SbsEnable),
      Row<sCIspCmdChValue32, C>(CISP_CMD_CH_SLAVE_CAMERA_PROCESSING_CONFIG,
                                &S::SlaveCameraProcessingConfig),
      Row<sCIspCmdChValue8, C>(CISP_CMD_CH_MULTI_BIT_ENABLE_SET, &S::MultiBitEnableSet),
      Row<sCIspCmdChCaptureConfig, C>(CISP_CMD_CH_CAPTURE_CONFIG, &S::CaptureConfig),
      Row<sCIspCmdChValue32, C>(CISP_CMD_CH_CAMERA_PROCESSING_CONFIG, &S::CameraProcessingConfig),
      Row<sCIspCmdChManualControl, C>(CISP_CMD_CH_ISP_MANUAL_CONTROL_ENABLE,
                                      &S::ManualControlEnable,
                                      "[%s] CH = 0x%x Set mode %u, type %u. %s\n"),
      // Each control's values are checked against the record's length by the handler.
      Row<sCIspCmdChValue32, C>(CISP_CMD_CH_ISP_MANUAL_CONTROL_CONFIG, &S::ManualControlConfig),
      Row<sCIspCmdChRect, C>(CISP_CMD_CH_CROP_SET, &S::CropSet),
      Row<sCIspCmdChRect, C>(CISP_CMD_CH_SCALER_CROP_SET, &S::ScalerCropSet),
      Row<sCIspCmdChRect, C>(CISP_CMD_CH_CROP_SCL1_SET, &S::CropSet),
      Row<sCIspCmdChRect, C>(CISP_CMD_CH_SCALER_CROP_SCL1_SET, &S::ScalerCropSet),
      Row<sCIspCmdChValue8, C>(CISP_CMD_CH_PREVIEW_SCALER_SET, &S::PreviewScalerSet),
      Row<sCIspCmdChZoomFactorsGet, C>(CISP_CMD_CH_MAX_ZOOM_FACTOR_GET, &S::MaxZoomFactorGet,
                                       "[%s] CH = %d  Zoom factor [%d, %d], %s\n"),
      Row<sCIspCmdChZoomFactorSet, C>(CISP_CMD_CH_ZOOM_FACTOR_SET, &S::ZoomFactorSet),
      Row<sCIspCmdChZoomFactorsGet, C>(CISP_CMD_CH_CURRENT_ZOOM_FACTOR_GET,
                                       &S::CurrentZoomFactorGet),
      Row<sCIspCmdChValue16, C>(CISP_CMD_CH_CFOV_ENABLE, &S::CfovEnable),
      Row<sCIspCmdChZoomFactorsGet, C>(CISP_CMD_CH_MAX_SYNC_ZOOM_FACTOR_GET,
                                       &S::MaxSyncZoomFactorGet,
                                       "[%s] CH = %d  Sync Zoom factor [%d, %d], %s\n"),
      // The channel named in the word need not be the channel whose ratio is read.
      Row<sCIspCmdChZoomFactorsGet, C>(CISP_CMD_CH_MS_SWITCHOVER_ZOOM_FACTOR_GET,
                                       &S::SwitchoverZoomFactorGet),
      Row<sCIspCmdChCameraControlROISet, C>(CISP_CMD_CH_CAMERA_CONTROL_ROI_SET,
                                            &S::CameraControlROISet),
      Row<sCIspCmdChValue32, C>(CISP_CMD_CH_SECONDARY_SCALER_SOURCE_SET,
                                &S::SecondaryScalerSourceSet),
      Row<sCIspCmdChRect, C>(CISP_CMD_CH_FES_CROP_SET, &S::FesCropSet),
      Row<sCIspCmdChSize, C>(CISP_CMD_CH_FES_OUTPUT_SIZE_SET, &S::FesOutputSizeSet),
      Row<sCIspCmdChFESCropSizeGet, C>(CISP_CMD_CH_FES_CROP_SIZE_GET, &S::FesCropSizeGet),
      Row<sCIspCmdChValue8, C>(CISP_CMD_CH_FES_OUTPUT_SIZE_AUTO_ADJUST_ENABLE,
                               &S::FesAutoAdjustEnable),
      // The base layer reads the rest of the output record and checks its own length.
      Row<sCIspCmdChSize, C>(CISP_CMD_CH_OUTPUT_CONFIG_SET, &S::OutputConfigSet),
      // A 28-byte record configures all but the output's format and enable.
      WithLeastLength(Row<sCIspCmdChYccDmaOutConfigSet, C>(CISP_CMD_CH_YCC_DMAOUT_CONFIG_SET,
                                                           &S::YccOutputConfigSet),
                      offsetof(sCIspCmdChYccDmaOutConfigSet, compression)),
      Row<wire::sCIspControllerCmdHdrCh, C>(CISP_CMD_CH_CAPTURE_OUTPUT_CONFIG_SET,
                                            &S::CaptureOutputConfigSet),
      Row<sCIspCmdChSize, C>(CISP_CMD_CH_OUTPUT_CONFIG_SCL1_SET, &S::OutputConfigSet),
      Row<sCIspCmdChChromaSampleOffsetSet, C>(CISP_CMD_CH_SCALER_CHROMA_SAMPLE_OFFSET_SET,
                                              &S::ChromaSampleOffsetSet),
      Row<sCIspCmdChYccCaptureDmaOutConfigSet, C>(CISP_CMD_CH_YCC_CAPTURE_DMAOUT_CONFIG_SET,
                                                  &S::YccCaptureOutputConfigSet),
      Row<sCIspCmdChRect, C>(CISP_CMD_CH_YCC_DMAOUT_CROP_SET, &S::YccCropSet),
      Row<sCIspCmdChRect, C>(CISP_CMD_CH_YCC_CAPTURE_DMAOUT_CROP_SET, &S::ExtraCropSet),
      Row<sCIspCmdChOutputEnable, C>(CISP_CMD_CH_OUTPUT_ENABLE, &S::OutputEnable),
      Row<sCIspCmdChBESOutputValidRectGet, C>(CISP_CMD_CH_BES_OUTPUT_VALID_RECT_GET,
                                              &S::BesOutputValidRectGet),
      Row<sCIspCmdChValue8, C>(CISP_CMD_CH_VHDR_ENABLE, &S::VhdrEnable),
      Row<sCIspCmdChVisionResEnable, C>(CISP_CMD_CH_VISION_RES_ENABLE, &S::VisionResEnable),
      Row<sCIspCmdChVisionResCropSet, C>(CISP_CMD_CH_VISION_RES_CROP_SET, &S::VisionResCropSet),
      Row<sCIspCmdChVisionSizeSet, C>(CISP_CMD_CH_VISION_RES_SIZE_SET, &S::VisionResSizeSet),
      Row<sCIspCmdChValue8, C>(CISP_CMD_CH_VISION_RAWRESIZE_ENABLE, &S::VisionRawResizeEnable),
      Row<sCIspCmdChRect, C>(CISP_CMD_CH_VISION_RAWRESIZE_CROP_SET, &S::VisionRawResizeCropSet),
      Row<sCIspCmdChVisionSizeSet, C>(CISP_CMD_CH_VISION_RAWRESIZE_OUTPUT_SET,
                                      &S::VisionRawResizeOutputSet),
      // The output-buffer query of the base layer.
      Row<sCIspCmdOutputBufferInfoGet, C>(CISP_CMD_VELMO_BUFFER_INFO_SET_GET, &S::BufferInfoSetGet),
  });
}();

}  // namespace q6isp::controller
