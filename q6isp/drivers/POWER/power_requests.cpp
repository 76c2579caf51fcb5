// What any task may ask of the power supply: the requests, each a command for the supply's task,
// and the queries, which read the task's tables as they stand. A position, rail group or device
// bit that does not exist is refused with a log before anything is posted or read.
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/POWER/power_requests";

/// Cmd's `wait` for a sender that waits until its command is handled, and for one that does not.
constexpr int kWaitForReply = -1;
constexpr int kPostOnly = 0;

/// The position whose rails power `position`: another one when the board's connectivity
/// redirects it.
unsigned long PoweringPosition(unsigned long position) {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  const sChannelConnectivity* connectivity =
      configurator != nullptr ? configurator->ConnectivitiesGet(position) : nullptr;
  if (connectivity == nullptr) return position;
  const uint32_t redirect = connectivity->powerRedirect;
  if ((redirect & kPowerRedirectMarker) != kPowerRedirectMarker) return position;
  return redirect & kPowerRedirectPositionMask;
}

}  // namespace

bool CPowerSupply::IsValidTarget(const char* operation, unsigned long position, ePowerRail group,
                                 bool allowAll) const {
  const unsigned groups = allowAll ? kRailGroups + 1 : kRailGroups;
  if (position < kPositions && group < groups) return true;
  VRN_ERROR("%s: %s: no camera position %lu rail %u\n", NameGet(), operation, position,
            static_cast<unsigned>(group));
  return false;
}

int CPowerSupply::WaitHWReady() { return Send(kCmdWaitHWReady, 0, 0, kWaitForReply); }

int CPowerSupply::Init() { return Send(kCmdInit, 0, 0, kWaitForReply); }

uint32_t CPowerSupply::Reset() {
  (void)Send(kCmdReset, 0, 0, kWaitForReply);
  return 0;
}

int CPowerSupply::TurnOnAllRail() { return Send(kCmdTurnOnAllRail, 0, 0, kPostOnly); }

int CPowerSupply::TurnOffAllRail() { return Send(kCmdTurnOffAllRail, 0, 0, kWaitForReply); }

int CPowerSupply::TurnOffSelRail(uint32_t positionMask, unsigned long count) {
  return Send(kCmdTurnOffSelRail, positionMask, count, kWaitForReply);
}

uint32_t CPowerSupply::TurnOnPower(unsigned long position, ePowerRail group) {
  if (!IsValidTarget("TurnOnPower", position, group, true)) return 0;
  const unsigned long powering = PoweringPosition(position);
  if (!IsValidTarget("TurnOnPower", powering, group, true)) return 0;
  (void)Send(kCmdTurnOnPower, powering, group, kWaitForReply);
  return 1;
}

uint32_t CPowerSupply::TurnOffPower(unsigned long position, ePowerRail group) {
  if (!IsValidTarget("TurnOffPower", position, group, true)) return 0;
  (void)Send(kCmdTurnOffPower, position, group, kWaitForReply);
  return 1;
}

uint32_t CPowerSupply::TurnOnDevicePower(uint32_t mask) {
  (void)Send(kCmdTurnOnDevicePower, mask, 0, kPostOnly);
  return 1;
}

uint32_t CPowerSupply::TurnOffDevicePower(uint32_t mask) {
  (void)Send(kCmdTurnOffDevicePower, mask, 0, kPostOnly);
  return 1;
}

bool CPowerSupply::IsPowerOn(unsigned long position, ePowerRail group) {
  if (!IsValidTarget("IsPowerOn", position, group, true)) return false;
  if (group != kPowerRailAll) return railOn[position][group] != 0;
  for (const uint8_t flag : railOn[position]) {
    if (flag == 0) return false;
  }
  return true;
}

uint64_t CPowerSupply::GetPowerOnTimeCode(uint32_t deviceBit) {
  if (deviceBit < kDeviceBits) return powerOnTimeCodes[deviceBit];
  VRN_ERROR("%s: %s: no device bit %u\n", NameGet(), "GetPowerOnTimeCode", deviceBit);
  return kNotPowered;
}

uint32_t CPowerSupply::RegisterDevice(CDeviceDriverPeripheral* device, unsigned long position,
                                      ePowerRail group) {
  if (!IsValidTarget("RegisterDevice", position, group, false)) return 0;
  registeredDevices[position][group] = device;
  return 1;
}

namespace {

int NotSupported(const CObject& supply, const char* operation) {
  CLogger::Log("%s: %s Not Supported\n", supply.NameGet(), operation);
  return 0;
}

}  // namespace

int CPowerSupply::GetState(uint32_t*) { return NotSupported(*this, "GetState"); }

int CPowerSupply::GetBoardInfo(uint32_t*, uint32_t*) { return NotSupported(*this, "GetBoardInfo"); }

int CPowerSupply::MiscOutputSet(ePowerOutputSrc, float, int, unsigned long) {
  return NotSupported(*this, "MiscOutputSet");
}

int CPowerSupply::MiscOutputParamGet(uint32_t, void*) {
  return NotSupported(*this, "MiscOutputParamGet");
}

uint16_t CPowerSupply::ManualConversionRead(uint16_t, uint16_t) {
  return static_cast<uint16_t>(NotSupported(*this, "ManualConversionRead"));
}

int CPowerSupply::GetPowerRail(unsigned long, ePowerRail, void**) {
  return NotSupported(*this, "GetPowerRail");
}
