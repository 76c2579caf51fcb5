// The base families' steps: a channel's module rails as the board's power supply switches them,
// the lens controller's own answer to a calibration read, and what the channel record keeps.
#include <cstring>

#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/channel_info.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/filters/LensController/CLensController.h"
#include "q6isp/filters/LensController/lens_calibration_records.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/isp_channels/channels_controller.h"

namespace {

constexpr uint64_t kNone = ~uint64_t{0};

sDSCChannelInfo* InfoOf(uint64_t channel) {
  CDSControllerBase* controller = channels_test::ChannelController();
  return controller != nullptr ? controller->ChannelInfoGet(channel) : nullptr;
}

/// "fbrail" a = channel, b = rail (ePowerRail), c = 1 on, 0 off, 2 ask: 1 when the rail is on.
uint64_t Rail(uint64_t channel, uint64_t rail, uint64_t what) {
  CPowerSupply* supply = CPowerSupply::instance;
  if (supply == nullptr) return kNone;
  const auto group = static_cast<ePowerRail>(rail);
  if (what == 1) (void)supply->TurnOnPower(channel, group);
  if (what == 0) (void)supply->TurnOffPower(channel, group);
  return supply->IsPowerOn(channel, group) ? 1 : 0;
}

/// "fbtlr" a = channel, b = byte offset: eight bytes of the lens controller's own end-stop
/// calibration record, read without powering anything.
uint64_t EndStopRecord(uint64_t channel, uint64_t offset, uint64_t) {
  CDSControllerBase* controller = channels_test::ChannelController();
  if (controller == nullptr || controller->lensController == nullptr) return kNone;
  sLCTlrEndStopCalibration record{};
  (void)controller->lensController->TlrEndStopCalibration(channel, &record);
  uint64_t word = 0;
  if (offset < sizeof(record)) {
    std::memcpy(&word, reinterpret_cast<const std::byte*>(&record) + offset,
                sizeof(record) - offset < sizeof(word) ? sizeof(record) - offset : sizeof(word));
  }
  return word;
}

/// "fbgroup" a = channel: the camera-group maxima of the channel record, slaves in the low word
/// and frame histories in the high word.
uint64_t GroupMaxima(uint64_t channel, uint64_t, uint64_t) {
  const sDSCChannelInfo* info = InfoOf(channel);
  if (info == nullptr) return kNone;
  return uint64_t{info->commands.maxActiveSlaveCams} | uint64_t{info->commands.maxActiveChronels}
                                                           << 32;
}

/// "fbsession" a = channel, b = group (255: none), c = the group's channel mask: puts the channel
/// in a session group, as a session's creation would.
uint64_t Session(uint64_t channel, uint64_t group, uint64_t mask) {
  return channels_test::PutInSessionGroup(channel, group, mask) == nullptr ? kNone : 0;
}

/// "fbnative" a = channel, b = native focus minimum, c = maximum: the channel record's native
/// focus limits, as the channel's set-up takes them from the module.
uint64_t NativeLimits(uint64_t channel, uint64_t low, uint64_t high) {
  sDSCChannelInfo* info = InfoOf(channel);
  if (info == nullptr) return kNone;
  info->config.nativeFocusMin = static_cast<uint16_t>(low);
  info->config.nativeFocusMax = static_cast<uint16_t>(high);
  return 0;
}

constexpr DrvStep kRows[] = {
    {"fbnative", &NativeLimits}, {"fbrail", &Rail},       {"fbtlr", &EndStopRecord},
    {"fbgroup", &GroupMaxima},   {"fbsession", &Session},
};

}  // namespace

DRV_STEPS(fb, kRows);
