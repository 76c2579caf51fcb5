// The 3A test image's white-balance filter, made and programmed as the processing graph and the
// command interface will: per channel the unit calibration biases, one pre-flash frame of each
// kind, the gains under flash and C0, the statistics' colour-conversion and histogram set-up.
// Algorithm control's slave setting is the filter's own.
#include <array>

#include "q6isp/filters/Algorithm/3A/CAWBVelmo.h"
#include "q6isp/filters/Algorithm/3A/tests/capture_stand_in.h"
#include "q6isp/filters/Algorithm/3A/tests/command_stand_in.h"
#include "q6isp/filters/Algorithm/3A/tests/synthetic_board.h"
#include "q6isp/filters/Algorithm/3A/tests/three_a_filters.h"

namespace test3a {

namespace {

constexpr bool kNow = true;
constexpr uint16_t kUnityBias[4] = {16384, 16384, 16384, 16384};
constexpr sBTRGB16 kGainsUnderFlash{6816, 4096, 6464};

void ProgramWhiteBalance(CAWBVelmo& filter, size_t channel) {
  (void)filter.SensorCalBiasSet(channel, kUnityBias);
  for (size_t k = 0; k < filter.ChannelCountGet(); ++k) {
    if (filter.ChannelInMF(k)) (void)filter.SensorCalBiasChannelSet(k, kUnityBias);
  }
  (void)filter.PreflashRunCntSet(channel, 1, 1, kNow);
  (void)filter.GainsUnderFlashSet(channel, &kGainsUnderFlash, kNow);
  const q6isp::sFEStatCSCConfig csc = board::CscC0();
  const q6isp::sFEStatColorHistConfig histogram = board::ColorHistC0();
  (void)filter.CSCConfigUpdate(channel, &csc);
  (void)filter.ColorHistConfigUpdate(channel, &histogram);
}

}  // namespace

void CreateWhiteBalanceFilter(CObject* parent, CaptureStandIn& capture, CommandStandIn& commands) {
  auto* awb = new CAWBVelmo("AWBBRGB", parent, kWhiteBalancePriority, kAWBUseCaseRearAll);
  for (uint32_t channel : board::kWhiteBalanceChannels) {
    capture.Attach(Filter::kAWBBRGB, *awb, channel, CAWBBase::kOutputPorts, CAWBBase::kPools,
                   sizeof(q6isp::sAWBMetaData));
    ProgramWhiteBalance(*awb, channel);
  }
  capture.SlaveSettingSet(&CAWBVelmo::SetStatsSlaveCameraAWBSetting);
  commands.Attach(Filter::kAWBBRGB, *awb, WhiteBalanceRows(), WhiteBalanceFilterRows(),
                  capture.InputOf(Filter::kAWBBRGB, 0));
}

}  // namespace test3a
