// The 3A test image's filters, made and programmed as the processing graph and the command
// interface will: per exposure channel the sensor's limits (configuration 0, then its update),
// the exposure tables 0 to 14 cleared to their built-in ones, and the exposure defaults; per
// white-balance channel the unit calibration biases, one pre-flash frame of each kind, the gains
// under flash and C0, the statistics' colour-conversion and histogram set-up.
#include "q6isp/filters/Algorithm/3A/tests/three_a_filters.h"

#include <array>

#include "q6isp/filters/Algorithm/3A/CAEVelmo.h"
#include "q6isp/filters/Algorithm/3A/CAEVelmoIR.h"
#include "q6isp/filters/Algorithm/3A/CAWBVelmo.h"
#include "q6isp/filters/Algorithm/3A/tests/capture_stand_in.h"
#include "q6isp/filters/Algorithm/3A/tests/command_stand_in.h"
#include "q6isp/filters/Algorithm/3A/tests/synthetic_board.h"
#include "vrn/core/CLogger.h"

namespace test3a {

namespace {

// Handed to the setters that take an apply-now flag; the calibration biases, CSCConfigUpdate and
// ColorHistConfigUpdate have no such argument.
constexpr bool kNow = true;
constexpr uint32_t kExposureTables = 15;
constexpr uint16_t kUnityBias[4] = {16384, 16384, 16384, 16384};
constexpr sBTRGB16 kGainsUnderFlash{6816, 4096, 6464};
/// The command interface's exposure defaults.
constexpr uint32_t kStabilityToUnstable = 8;
constexpr uint16_t kEVMinusMin = 2083, kEVMinusMax = 7692;
constexpr uint8_t kConvergenceSpeed = 128;

// Stores the limits under configuration 0 and then updates that same configuration, so the two
// calls must name the same one and keep this order. The results are dropped: a refused setting
// does not stop the ones after it.
void ProgramExposure(CAEBase& filter, size_t channel, const board::Sensor& sensor) {
  const auto configuration = static_cast<eContextSwitchConfiguration>(0);
  (void)filter.EITBoundariesSet(channel, configuration, &sensor.limits, kNow);
  (void)filter.EITBoundariesUpdate(channel, configuration, kNow);
  // Ids run from 0 to 14. Each goes in with a null table and a count of 0, which selects the
  // built-in table instead of supplying one.
  for (uint32_t table = 0; table < kExposureTables; ++table) {
    (void)filter.ExpGainTableSet(channel, static_cast<eCAETableType>(table), 0, nullptr, 0, kNow);
  }
  (void)filter.StabilityToUnstableSet(channel, kStabilityToUnstable, kNow);
  (void)filter.EVMinusMinMaxSet(channel, kEVMinusMin, kEVMinusMax, kNow);
  (void)filter.ConvergenceSpeedSet(channel, kConvergenceSpeed, kConvergenceSpeed, kNow);
}

// Runs once for each white-balance channel, on the one filter they share.
void ProgramWhiteBalance(CAWBVelmo& filter, size_t channel) {
  (void)filter.SensorCalBiasSet(channel, kUnityBias);
  // k walks all of the filter's channels, not just the one being programmed, and ChannelInMF picks
  // those to set. The loop therefore repeats on every call, but it writes the same biases each
  // time, so the repeats change nothing.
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

void CreateFilters(CObject* parent, CaptureStandIn& capture, CommandStandIn& commands) {
  auto* ae = new CAEVelmo("AE", parent, kExposurePriority, kAEUseCaseRearAll);
  auto* infrared = new CAEVelmoIR("AEIR", parent, kInfraredPriority, board::kInfraredChannel,
                                  kAEUseCaseInfrared);
  auto* awb = new CAWBVelmo("AWBBRGB", parent, kWhiteBalancePriority, kAWBUseCaseRearAll);

  // One filter serves channels 0, 1, 4 and 5, so it is attached four times, each time under
  // another channel, and each channel gets sensor S's limits.
  for (uint32_t channel : board::kRearChannels) {
    capture.Attach(Filter::kAE, *ae, channel, CAEBase::kOutputPorts, CAEBase::kPools,
                   CAEVelmo::kResultSize);
    ProgramExposure(*ae, channel, board::kSensorS);
  }
  capture.Attach(Filter::kAEIR, *infrared, board::kInfraredChannel, CAEBase::kOutputPorts,
                 CAEBase::kPools, CAEVelmoIR::kResultSize);
  ProgramExposure(*infrared, board::kInfraredChannel, board::kSensorI);
  for (uint32_t channel : board::kWhiteBalanceChannels) {
    capture.Attach(Filter::kAWBBRGB, *awb, channel, CAWBBase::kOutputPorts, CAWBBase::kPools,
                   sizeof(q6isp::sAWBMetaData));
    ProgramWhiteBalance(*awb, channel);
  }
  // Takes no channel, so it is set once, outside the loop.
  capture.SlaveSettingSet(&CAWBVelmo::SetStatsSlaveCameraAWBSetting);

  // Has to follow the capture attachments, because InputOf looks up an input by filter and
  // channel. The empty list stands where the white-balance filter passes its own extra rows.
  commands.Attach(Filter::kAE, *ae, ExposureRows(), {}, capture.InputOf(Filter::kAE, 0));
  commands.Attach(Filter::kAEIR, *infrared, ExposureRows(), {},
                  capture.InputOf(Filter::kAEIR, board::kInfraredChannel));
  // Two tables go in: the rows common to CAWBBase filters and those that need a CAWBVelmo. Channel
  // 0's input stands for the whole filter.
  commands.Attach(Filter::kAWBBRGB, *awb, WhiteBalanceRows(), WhiteBalanceFilterRows(),
                  capture.InputOf(Filter::kAWBBRGB, 0));
  // The text equals kFiltersUp in wire.h; change both together.
  CLogger::Log("3ATest: filters AE, AEIR and AWBBRGB up\n");
}

}  // namespace test3a
