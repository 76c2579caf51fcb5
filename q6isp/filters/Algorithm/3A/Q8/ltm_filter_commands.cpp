// The local tone-mapping filter's command set: the dispatch over codes 0 to 22 (5 refused) and one
// handler a code, each turning its payload into a driver call. Queries answer in their payload.
#include <algorithm>
#include <cstring>
#include <utility>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/filters/Algorithm/3A/Q8/CLTMQ8.h"

namespace {

using namespace ltm_args;
namespace driver_property = q6isp::ltm_driver_property;

/// The payload as its record; the copy is written back by the handlers that answer.
template <typename Record>
Record Read(const std::byte* payload, size_t size) {
  Record record{};
  std::memcpy(&record, payload, std::min(size, sizeof record));
  return record;
}

template <typename Record>
void Write(std::byte* payload, size_t size, const Record& record) {
  std::memcpy(payload, &record, std::min(size, sizeof record));
}

/// The configurator's LTM-selection word, when there is a configurator.
uint32_t* SelectionWord() {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  return configurator != nullptr ? &configurator->ltmSelection : nullptr;
}

}  // namespace

const std::array<CAFilterBase::Handler, kLTMLastCmd + 1> CLTM::kHandlers = {
    &Thunk<CLTM, &CLTM::CmdReset>,
    &Thunk<CLTM, &CLTM::CmdUpdateSuspend>,
    &Thunk<CLTM, &CLTM::CmdUpdateResume>,
    &Thunk<CLTM, &CLTM::CmdPropertyWrite>,
    &Thunk<CLTM, &CLTM::CmdPropertyRead>,
    nullptr,  // Code 5 is not accepted.
    &Thunk<CLTM, &CLTM::CmdInitParamsSet>,
    &Thunk<CLTM, &CLTM::CmdModeSet>,
    &Thunk<CLTM, &CLTM::CmdParamsConfigure>,
    &Thunk<CLTM, &CLTM::CmdParamsReset>,
    &Thunk<CLTM, &CLTM::CmdDeInit>,
    &Thunk<CLTM, &CLTM::CmdFilterStrengthSet>,
    &Thunk<CLTM, &CLTM::CmdFilterStrengthGet>,
    &Thunk<CLTM, &CLTM::CmdMSControlEnable>,
    &Thunk<CLTM, &CLTM::CmdEnableRGBToneCurve>,
    &Thunk<CLTM, &CLTM::CmdStartRGBToneCurve>,
    &Thunk<CLTM, &CLTM::CmdStopRGBToneCurve>,
    &Thunk<CLTM, &CLTM::CmdEnableHLGGammaCurve>,
    &Thunk<CLTM, &CLTM::CmdUpdateSuspendLtm>,
    &Thunk<CLTM, &CLTM::CmdUpdateResumeLtm>,
    &Thunk<CLTM, &CLTM::CmdUpdateStart>,
    &Thunk<CLTM, &CLTM::CmdUpdateStop>,
    &Thunk<CLTM, &CLTM::CmdNShotUpdate>,
};

int CLTM::CmdProcessor(int kind, size_t length, size_t replyCapacity, void* arguments) {
  if (kind < 0 || static_cast<uint32_t>(kind) > kLTMLastCmd ||
      (kLTMAcceptedCmds >> kind & 1) == 0) {
    return -1;
  }
  return RunOrDefer(kind, length, replyCapacity, arguments, kHandlers[static_cast<size_t>(kind)]);
}

void CLTM::CmdReset(std::byte*, size_t) { ResetInternalState(); }
void CLTM::CmdUpdateSuspend(std::byte*, size_t) { bUpdateSuspended = 1; }
void CLTM::CmdUpdateResume(std::byte*, size_t) { bUpdateSuspended = 0; }

void CLTM::CmdPropertyWrite(std::byte* payload, size_t size) {
  const auto property = Read<sAFCmdProperty>(payload, size);
  if (property.id == ltm_property::kDriverSelect) {
    // The slots are empty in this filter: an empty one never replaces the driver.
    q6isp::CLTMDrv* chosen = alternativeDrivers[property.value == 0 ? 0 : 1];
    if (chosen != nullptr) driver = chosen;
    if (uint32_t* word = SelectionWord()) *word = property.value;
    return;
  }
  if (driver != nullptr) driver->PropertyWrite(property.id, property.value);
  if (property.id == ltm_property::kAcknowledgeOnPost) {
    // A write still held (whose caller waits no longer) is answered now: only the newest is held.
    if (acknowledgeToken) CmdAcknowledge(std::exchange(acknowledgeToken, {}));
    acknowledgePending = 1;
    acknowledgeToken = CmdDeferringRequest();
  }
}

void CLTM::CmdPropertyRead(std::byte* payload, size_t size) {
  auto property = Read<sAFCmdProperty>(payload, size);
  if (property.id == ltm_property::kDriverSelect) {
    if (const uint32_t* word = SelectionWord()) property.value = *word;
  } else if (driver != nullptr) {
    uint32_t value = property.value;
    driver->PropertyRead(property.id, &value);
    property.value = value;
  }
  Write(payload, size, property);
}

void CLTM::CmdInitParamsSet(std::byte* payload, size_t size) {
  const auto params = Read<InitParams>(payload, size);
  if (driver != nullptr) (void)driver->InitParamsSet(params.width, params.height, params.mode);
}

void CLTM::CmdModeSet(std::byte* payload, size_t size) {
  if (driver != nullptr) driver->SetMode(Read<Mode>(payload, size).mode);
}

void CLTM::CmdParamsConfigure(std::byte* payload, size_t size) {
  const auto configure = Read<Configure>(payload, size);
  if (driver != nullptr) (void)driver->Configure(&configure.params);
}

void CLTM::CmdParamsReset(std::byte* payload, size_t size) {
  const auto params = Read<Size>(payload, size);
  if (driver != nullptr) (void)driver->ResetParams(params.width, params.height);
}

void CLTM::CmdDeInit(std::byte*, size_t) {
  if (driver != nullptr) driver->DeInit();
}

void CLTM::CmdFilterStrengthSet(std::byte* payload, size_t size) {
  const auto strength = Read<Strength>(payload, size);
  if (driver != nullptr) driver->SetIIRStrength(strength.strength & 0xFFFF);
}

void CLTM::CmdFilterStrengthGet(std::byte* payload, size_t size) {
  auto strength = Read<Strength>(payload, size);
  strength.strength = driver != nullptr ? driver->GetIIRStrength() : 0;
  Write(payload, size, strength);
}

void CLTM::CmdMSControlEnable(std::byte* payload, size_t size) {
  msControlEnabled = Read<Flag>(payload, size).flag;
}

void CLTM::CmdEnableRGBToneCurve(std::byte* payload, size_t size) {
  rgbToneCurveEnabled = Read<Flag>(payload, size).flag;
  if (driver != nullptr) driver->genRGBToneCurve = rgbToneCurveEnabled != 0;
}

void CLTM::CmdStartRGBToneCurve(std::byte*, size_t) {
  if (driver != nullptr) driver->rgbToneCurveState = 1;
}

void CLTM::CmdStopRGBToneCurve(std::byte*, size_t) {
  if (driver != nullptr) driver->rgbToneCurveState = 0;
}

void CLTM::CmdEnableHLGGammaCurve(std::byte* payload, size_t size) {
  if (driver != nullptr)
    driver->PropertyWrite(driver_property::kHlgEnable, Read<Flag>(payload, size).flag);
}

void CLTM::CmdUpdateSuspendLtm(std::byte*, size_t) {
  if (driver != nullptr) driver->PropertyWrite(driver_property::kUpdateSuspend, 0);
}

void CLTM::CmdUpdateResumeLtm(std::byte*, size_t) {
  if (driver != nullptr) driver->PropertyWrite(driver_property::kUpdateResume, 0);
}

void CLTM::CmdUpdateStart(std::byte*, size_t) {
  if (driver != nullptr) driver->PropertyWrite(driver_property::kUpdateStart, 0);
}

void CLTM::CmdUpdateStop(std::byte*, size_t) {
  if (driver != nullptr) driver->PropertyWrite(driver_property::kUpdateStop, 0);
}

void CLTM::CmdNShotUpdate(std::byte* payload, size_t size) {
  if (driver != nullptr)
    driver->PropertyWrite(driver_property::kNShotUpdate, Read<Count>(payload, size).count);
}
