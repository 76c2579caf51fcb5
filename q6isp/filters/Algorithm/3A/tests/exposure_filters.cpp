// The 3A test image's exposure filters, made and programmed as the processing graph and the
// command interface will: per channel the sensor's limits (configuration 0, then its update),
// the exposure tables 0 to 14 cleared to their built-in ones, and the exposure defaults.
#include <array>

#include "q6isp/filters/Algorithm/3A/CAEVelmo.h"
#include "q6isp/filters/Algorithm/3A/CAEVelmoIR.h"
#include "q6isp/filters/Algorithm/3A/tests/capture_stand_in.h"
#include "q6isp/filters/Algorithm/3A/tests/command_stand_in.h"
#include "q6isp/filters/Algorithm/3A/tests/synthetic_board.h"
#include "q6isp/filters/Algorithm/3A/tests/three_a_filters.h"

namespace test3a {

namespace {

constexpr bool kNow = true;
constexpr uint32_t kExposureTables = 15;
/// The command interface's exposure defaults.
constexpr uint32_t kStabilityToUnstable = 8;
constexpr uint16_t kEVMinusMin = 2083, kEVMinusMax = 7692;
constexpr uint8_t kConvergenceSpeed = 128;

void ProgramExposure(CAEBase& filter, size_t channel, const board::Sensor& sensor) {
  const auto configuration = static_cast<eContextSwitchConfiguration>(0);
  (void)filter.EITBoundariesSet(channel, configuration, &sensor.limits, kNow);
  (void)filter.EITBoundariesUpdate(channel, configuration, kNow);
  for (uint32_t table = 0; table < kExposureTables; ++table) {
    (void)filter.ExpGainTableSet(channel, static_cast<eCAETableType>(table), 0, nullptr, 0, kNow);
  }
  (void)filter.StabilityToUnstableSet(channel, kStabilityToUnstable, kNow);
  (void)filter.EVMinusMinMaxSet(channel, kEVMinusMin, kEVMinusMax, kNow);
  (void)filter.ConvergenceSpeedSet(channel, kConvergenceSpeed, kConvergenceSpeed, kNow);
}

}  // namespace

void CreateExposureFilters(CObject* parent, CaptureStandIn& capture, CommandStandIn& commands) {
  auto* ae = new CAEVelmo("AE", parent, kExposurePriority, kAEUseCaseRearAll);
  auto* infrared = new CAEVelmoIR("AEIR", parent, kInfraredPriority, board::kInfraredChannel,
                                  kAEUseCaseInfrared);

  for (uint32_t channel : board::kRearChannels) {
    capture.Attach(Filter::kAE, *ae, channel, CAEBase::kOutputPorts, CAEBase::kPools,
                   CAEVelmo::kResultSize);
    ProgramExposure(*ae, channel, board::kSensorS);
  }
  capture.Attach(Filter::kAEIR, *infrared, board::kInfraredChannel, CAEBase::kOutputPorts,
                 CAEBase::kPools, CAEVelmoIR::kResultSize);
  ProgramExposure(*infrared, board::kInfraredChannel, board::kSensorI);
  commands.Attach(Filter::kAE, *ae, ExposureRows(), {}, capture.InputOf(Filter::kAE, 0));
  commands.Attach(Filter::kAEIR, *infrared, ExposureRows(), {},
                  capture.InputOf(Filter::kAEIR, board::kInfraredChannel));
}

}  // namespace test3a
