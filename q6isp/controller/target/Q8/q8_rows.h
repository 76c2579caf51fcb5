// The current generation's one table of channel commands: face identification and attention,
// visual-inertial odometry, the depth outputs, key points, local tone-mapping updates, the HR
// family, the AI camera, the generic general-process request, the main-slave exposure ratio and
// the old multi-camera enable. Every other id goes to the two-channel layer.
#pragma once

#include <array>

#include "q6isp/controller/command_rows.h"
#include "q6isp/controller/target/row_length.h"
#include "q6isp/wire/general_process_commands.h"
#include "q6isp/wire/q8_channel_commands.h"
#include "q6isp/wire/stream_commands.h"
#include "q6isp/wire/vio.h"

class CDSControllerQ8;
struct sDSCChannelInfo;

namespace q6isp::controller {

struct Q8ChannelCommands {
  // Sessions and exposure (q8_session_commands.cpp).
  static int MultiCamEnable(CDSControllerQ8& self, CommandCall& call);
  static int AEMasterSlaveRatioSet(CDSControllerQ8& self, CommandCall& call);
  static int HREnable(CDSControllerQ8& self, CommandCall& call);
  static int AiCamLog(CDSControllerQ8& self, CommandCall& call);
  static int AiCamOutputSizeGet(CDSControllerQ8& self, CommandCall& call);
  static int LtmUpdate(CDSControllerQ8& self, CommandCall& call);
  static int LtmMetaDataConfig(CDSControllerQ8& self, CommandCall& call);
  static int LtmStaticClutEnable(CDSControllerQ8& self, CommandCall& call);
  static int LtmNShotUpdate(CDSControllerQ8& self, CommandCall& call);

  // Face identification and attention (q8_face_commands.cpp).
  static int QVNStart(CDSControllerQ8& self, CommandCall& call);
  static int QVNStop(CDSControllerQ8& self, CommandCall& call);
  static int QVNAlgoArgsSet(CDSControllerQ8& self, CommandCall& call);
  static int FDAlgoArgsSet(CDSControllerQ8& self, CommandCall& call);
  static int AttnEnable(CDSControllerQ8& self, CommandCall& call);
  static int AttnOnlineCustom(CDSControllerQ8& self, CommandCall& call);

  // Visual-inertial odometry (q8_vio_commands.cpp).
  static int VioSetConfig(CDSControllerQ8& self, CommandCall& call);
  static int VioSetBlobSize(CDSControllerQ8& self, CommandCall& call);
  static int VioSetMetaReserve(CDSControllerQ8& self, CommandCall& call);
  static int VioGetOutputSize(CDSControllerQ8& self, CommandCall& call);
  static int VioSetRunTimeParam(CDSControllerQ8& self, CommandCall& call);
  static int VioSetEnable(CDSControllerQ8& self, CommandCall& call);
  static int VioInputConfigGet(CDSControllerQ8& self, CommandCall& call);
  static int VioDownScaleFactorSet(CDSControllerQ8& self, CommandCall& call);

  // Depth, key points and body detection (q8_depth_commands.cpp).
  static int PDEOutputEnable(CDSControllerQ8& self, CommandCall& call);
  static int PDECropSet(CDSControllerQ8& self, CommandCall& call);
  static int PDEOutputSizeSet(CDSControllerQ8& self, CommandCall& call);
  static int BodyDetectionControl(CDSControllerQ8& self, CommandCall& call);
  static int KeyPointConfigSet(CDSControllerQ8& self, CommandCall& call);
  static int KeyPointEnableSet(CDSControllerQ8& self, CommandCall& call);
  static int KeyPointConfigGet(CDSControllerQ8& self, CommandCall& call);
  static int KeyPointEnableGet(CDSControllerQ8& self, CommandCall& call);
  static int PDECalDataGet(CDSControllerQ8& self, CommandCall& call);
  static int PDEOutputConfig(CDSControllerQ8& self, CommandCall& call);
  static int PDECalDataSet(CDSControllerQ8& self, CommandCall& call);

  // The generic general-process request (q8_general_request.cpp).
  static int GeneralProcessGenericRequest(CDSControllerQ8& self, CommandCall& call);

 private:
  class GenericRequest;
  static int PyramidRequest(CDSControllerQ8& self, sDSCChannelInfo& info, uint32_t channel);
};

namespace q8_rows {
using C = CDSControllerQ8;
using Q = Q8ChannelCommands;
consteval auto Done(uint16_t id) { return FixedRow<C, kDone>(id); }
consteval auto Failed(uint16_t id) { return FixedRow<C, kFailed>(id); }
}  // namespace q8_rows

inline constexpr auto kQ8Rows = [] {
  using namespace q8_rows;
  using namespace wire;
  return JoinSortedRows<C>(std::to_array<CommandRow<C>>({
      Row<sCIspCmdChValue8, C>(CISP_CMD_CH_MULTI_CAM_ENABLE, &Q::MultiCamEnable),
      Row<sCIspCmdChGeneralProcessGenericRequest, C>(CISP_CMD_CH_GENERAL_PROCESS_GENERIC_REQUEST,
                                                     &Q::GeneralProcessGenericRequest),
      Row<sCIspCmdChValue32, C>(CISP_CMD_CH_AE_MS_RATIO_SET, &Q::AEMasterSlaveRatioSet,
                                "[%s] CH = 0x%x   AE M/S ratio [%6.4f]->[%6.4f] %s\n"),
      Row<sCIspControllerCmdHdrCh, C>(CISP_CMD_CH_AICAM_ENABLE, &Q::AiCamLog),
      Row<sCIspControllerCmdHdrCh, C>(CISP_CMD_CH_AICAM_DISABLE, &Q::AiCamLog),
      Row<sCIspControllerCmdHdrCh, C>(CISP_CMD_CH_AICAM_START, &Q::AiCamLog),
      Row<sCIspControllerCmdHdrCh, C>(CISP_CMD_CH_AICAM_STOP, &Q::AiCamLog),
      Row<sCIspCmdChAiCamOutputSizeGet, C>(CISP_CMD_CH_AICAM_GET_OUTPUT_SIZE,
                                           &Q::AiCamOutputSizeGet),
      Done(CISP_CMD_CH_HR_START),
      Done(CISP_CMD_CH_HR_STOP),
      Done(CISP_CMD_CH_HR_UPDATE_SUSPEND),
      Done(CISP_CMD_CH_HR_UPDATE_RESUME),
      Failed(CISP_CMD_CH_HR_PARAMS_SET),
      Row<sCIspCmdChHREnable, C>(CISP_CMD_CH_HR_ENABLE, &Q::HREnable,
                                 "[%s] CH = 0x%x   HR Enable  %u usecase %d %s\n"),
      Row<sCIspControllerCmdHdrCh, C>(CISP_CMD_CH_LTM_UPDATE_SUSPEND, &Q::LtmUpdate),
      Row<sCIspControllerCmdHdrCh, C>(CISP_CMD_CH_LTM_UPDATE_RESUME, &Q::LtmUpdate),
      Row<sCIspCmdChValue8, C>(CISP_CMD_CH_LTM_META_DATA_CONFIG, &Q::LtmMetaDataConfig),
      Row<sCIspCmdChValue8, C>(CISP_CMD_CH_LTM_STATIC_CLUT_ENABLE, &Q::LtmStaticClutEnable),
      Row<sCIspCmdChValue16, C>(CISP_CMD_CH_LTM_N_SHOT_UPDATE, &Q::LtmNShotUpdate),
      Row<sCIspControllerCmdHdrCh, C>(CISP_CMD_CH_LTM_UPDATE_START, &Q::LtmUpdate),
      Row<sCIspControllerCmdHdrCh, C>(CISP_CMD_CH_LTM_UPDATE_STOP, &Q::LtmUpdate),
      Row<sCIspCmdChQVNStart, C>(CISP_CMD_CH_QVN_START, &Q::QVNStart),
      Row<sCIspControllerCmdHdrCh, C>(CISP_CMD_CH_QVN_STOP, &Q::QVNStop),
      Row<sCIspCmdChValue16, C>(CISP_CMD_CH_QVN_ALGO_ARGS_SET, &Q::QVNAlgoArgsSet),
      Row<sCIspCmdChValue16, C>(CISP_CMD_CH_FD_ALGO_ARGS_SET, &Q::FDAlgoArgsSet),
      Done(CISP_CMD_CH_QVN_ENABLE),
      Row<sCIspCmdChAttnEnable, C>(CISP_CMD_CH_ATTN_ENABLE, &Q::AttnEnable),
      // The custom block is read only when enabled; the handler checks the length then.
      WithLeastLength(
          Row<sCIspCmdChAttnOnlineCustom, C>(CISP_CMD_CH_ATTN_ONLINE_CUSTOM, &Q::AttnOnlineCustom),
          offsetof(sCIspCmdChAttnOnlineCustom, custom)),
      // The list follows, `size` bytes up to the record's end.
      WithLeastLength(Row<sCIspCmdChVioSetConfig, C>(CISP_CMD_CH_VIO_SET_CONFIG, &Q::VioSetConfig),
                      offsetof(sCIspCmdChVioSetConfig, data)),
      Row<sCIspCmdChVioSetBlobSize, C>(CISP_CMD_CH_VIO_SET_BLOB_SIZE, &Q::VioSetBlobSize),
      Row<sCIspCmdChVioSetMetaReserve, C>(CISP_CMD_CH_VIO_SET_META_RESERVE, &Q::VioSetMetaReserve),
      Row<sCIspCmdChVioGetOutputSize, C>(CISP_CMD_CH_VIO_GET_OUTPUT_SIZE, &Q::VioGetOutputSize),
      Row<sCIspCmdChVioRunTimeParam, C>(CISP_CMD_CH_VIO_SET_RUN_TIME_PARAM, &Q::VioSetRunTimeParam),
      Row<sCIspCmdChVioSetEnable, C>(CISP_CMD_CH_VIO_SET_ENABLE, &Q::VioSetEnable),
      Row<sCIspCmdChVioInputConfigGet, C>(CISP_CMD_CH_VIO_INPUT_CONFIG_GET, &Q::VioInputConfigGet),
      Row<sCIspCmdChVioDownScaleFactorSet, C>(CISP_CMD_CH_VIO_DOWN_SCALE_FACTOR_SET,
                                              &Q::VioDownScaleFactorSet),
      Row<sCIspCmdChPDEOutputEnable, C>(CISP_CMD_CH_PDE_OUTPUT_ENABLE, &Q::PDEOutputEnable,
                                        "[%s] CH = 0x%x  enable preview %d still %d %s\n"),
      Row<sCIspCmdChRect, C>(CISP_CMD_CH_PDE_CROP_SET, &Q::PDECropSet),
      Row<sCIspCmdChSizeSet16, C>(CISP_CMD_CH_PDE_OUTPUT_SIZE_SET, &Q::PDEOutputSizeSet),
      Row<sCIspCmdChValue32, C>(CISP_CMD_CH_BODY_DETECITON_CONTROL, &Q::BodyDetectionControl),
      Row<sCIspCmdChKeyPointConfig, C>(CISP_CMD_CH_KEYPOINT_CONFIG_SET, &Q::KeyPointConfigSet),
      Row<sCIspCmdChValue8, C>(CISP_CMD_CH_KEYPOINT_ENABLE_SET, &Q::KeyPointEnableSet),
      Row<sCIspCmdChKeyPointConfig, C>(CISP_CMD_CH_KEYPOINT_CONFIG_GET, &Q::KeyPointConfigGet,
                                       "[%s] CH = 0x%x   Keypoint Config Get %u, %u, %u, %u %s\n"),
      Row<sCIspCmdChValue8, C>(CISP_CMD_CH_KEYPOINT_ENABLE_GET, &Q::KeyPointEnableGet,
                               "[%s] CH = 0x%x   Keypoint Enable Get %u %s\n"),
      Row<sCIspCmdChPDECalData, C>(CISP_CMD_CH_PDE_CALDATA_GET, &Q::PDECalDataGet),
      Row<sCIspCmdChPDEOutputConfig, C>(CISP_CMD_CH_PDE_OUTPUT_CONFIG, &Q::PDEOutputConfig),
      Row<sCIspCmdChPDECalData, C>(CISP_CMD_CH_PDE_CALDATA_SET, &Q::PDECalDataSet),
  }));
}();
static_assert(RowsSortedUnique(kQ8Rows), "a Q8 id has two rows");

}  // namespace q6isp::controller
