// The lens-control package's steps: they play the channel controller and the host toward the lens
// controller "FlowQ8LensController" through its public setters (and, for the supply-voltage model
// alone, its virtual `DynamicVoltage`), and read back what the scenarios judge.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/filters/LensController/CLensControllerQ6.h"
#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/service/MotionService/sMotionDataMeta.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/lens_motion/lc_companion.h"
#include "q6isp/tests/lens_motion/lens_motion_graph.h"
#include "vrn/core/CFSM.h"

namespace {

/// The companion's states: the capture filter's focus at rest, or moving.
enum CompanionState : int { kCompanionAtRest, kCompanionMoving };

constexpr sCFSMElem kCompanionTable[] = {
    fsm::Begin("LcFocusCompanion"),
    fsm::State(kCompanionAtRest, "AtRest"),
    fsm::On(kCompanionMoving, "Move", kCompanionMoving, "Moving"),
    fsm::State(kCompanionMoving, "Moving"),
    fsm::On(kCompanionAtRest, "Settle", kCompanionAtRest, "AtRest"),
    fsm::End(),
};

}  // namespace

fsm::Machine* lens_motion::FocusCompanion() {
  static fsm::Machine* machine = nullptr;
  if (machine == nullptr && CFSM::instance != nullptr) {
    machine = CFSM::instance->Create(kCompanionTable, nullptr, kCompanionAtRest, 4, 0);
  }
  return machine;
}

namespace {

CLensControllerQ8& Lens() {
  return *static_cast<CLensControllerQ8*>(
      lens_motion::LensMotionGraph::Filter("FlowQ8LensController"));
}

/// A focus actuator without a position sensor that follows every move at once, and keeps the
/// last gravity it was told.
class PlainFocusActuator final : public CAutoFocusDevice {
 public:
  explicit PlainFocusActuator(CObject* parent)
      : CAutoFocusDevice("LcFocusActuator", parent, nullptr, 0) {}
  int MoveToPosition(unsigned short position) override {
    currentPosition = position;
    return 0;
  }
  int UpdateZGravity(float gravity, bool write) override {
    ++gravityUpdates;
    lastGravity = gravity;
    lastWrite = write;
    return 0;
  }
  uint32_t gravityUpdates = 0;
  float lastGravity = 0.0F;
  bool lastWrite = false;
};

/// The channel's plain focus actuator, made at the first call; null for no such channel.
PlainFocusActuator* ActuatorOf(uint64_t channel) {
  static PlainFocusActuator* actuators[CLensController::kChannels] = {};
  if (channel >= CLensController::kChannels) return nullptr;
  if (actuators[channel] == nullptr) {
    actuators[channel] = new PlainFocusActuator(lens_motion::Graph());
  }
  return actuators[channel];
}

/// a: channel, b: 1 for a plain focus actuator. Creates the channel's lens control driver with the
/// capture filter's focus state machine as its companion, so without an AF driver of its own.
uint64_t SetupStep(uint64_t channel, uint64_t withFocus, uint64_t) {
  CAutoFocusDevice* focus = withFocus != 0 ? ActuatorOf(channel) : nullptr;
  if (withFocus != 0 && focus == nullptr) return ~0ull;
  return static_cast<uint64_t>(Lens().SetupLensDeviceByChannel(channel, focus, nullptr, nullptr,
                                                               lens_motion::FocusCompanion()));
}

/// a: channel. Creates the channel's lens control driver and its AF driver on a plain focus
/// actuator.
uint64_t SetupFocusStep(uint64_t channel, uint64_t, uint64_t) {
  PlainFocusActuator* focus = ActuatorOf(channel);
  if (focus == nullptr) return ~0ull;
  return static_cast<uint64_t>(
      Lens().SetupLensDeviceByChannel(channel, focus, nullptr, nullptr, nullptr));
}

/// a: channel, b: the companion's state (0 at rest, 1 moving), c: the channel's APS run mode. One
/// decoded motion record with gravity z = -0.5 g through the channel's driver; answers the plain
/// focus actuator's gravity updates in bits 32-63, the last write flag in bit 16 and the last
/// gravity in thousandths of a g (s16) below.
uint64_t CompanionGravityStep(uint64_t channel, uint64_t state, uint64_t mode) {
  CLensCtrlDrv* driver = Lens().LensCtrlDrvGet(channel);
  PlainFocusActuator* focus = ActuatorOf(channel);
  fsm::Machine* companion = lens_motion::FocusCompanion();
  if (driver == nullptr || focus == nullptr || companion == nullptr ||
      CLensService::instance == nullptr || !CFSM::Force(companion, static_cast<int>(state))) {
    return ~0ull;
  }
  CLensService::instance->SetApsRunMode(static_cast<uint32_t>(channel),
                                        static_cast<eLCAbsolutePositionSystemMode>(mode));
  sMotionDataMeta sample{};
  sample.packType = kMotionPackDecoded;
  sample.ispTimeCode = IspTimeCodeGet();
  sample.predictedAttitude = {1, 0, 0, 0};
  sample.attitude = sample.predictedAttitude;
  sample.gravity[2] = -0.5F;
  driver->MotionDataProcess(&sample, false, false);
  const auto milli = static_cast<int16_t>(std::lround(focus->lastGravity * 1000.0F));
  return uint64_t{focus->gravityUpdates} << 32 | uint64_t{focus->lastWrite} << 16 |
         static_cast<uint16_t>(milli);
}

/// a: 1 takes every free ISP timer, 0 gives them back. Answers how many are held.
uint64_t TimersStep(uint64_t take, uint64_t, uint64_t) {
  static CISPTimer* held[16] = {};
  static size_t count = 0;
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  if (configurator == nullptr) return ~0ull;
  if (take != 0) {
    while (count < std::size(held)) {
      CISPTimer* timer = configurator->ISPTimerGet();
      if (timer == nullptr) break;
      held[count++] = timer;
    }
  } else {
    while (count > 0) configurator->ISPTimerReturn(held[--count]);
  }
  return count;
}

/// a: channel. The channel controller starts (1) or stops (0) the channel.
uint64_t ChannelStep(uint64_t channel, uint64_t start, uint64_t) {
  const int result =
      start != 0 ? Lens().ChannelStart(channel) : Lens().ChannelStop(channel, os::kForever);
  return static_cast<uint64_t>(static_cast<uint32_t>(result));
}

/// a: on. Code 47.
uint64_t DvEnableStep(uint64_t on, uint64_t, uint64_t) {
  return static_cast<uint64_t>(Lens().DynamicVoltageEnable(on != 0));
}

/// a: margin, 1/256 V (s16). Code 48.
uint64_t DvMarginStep(uint64_t margin, uint64_t, uint64_t) {
  return static_cast<uint64_t>(Lens().DynamicVoltageMarginSet(static_cast<int16_t>(margin)));
}

sDynamicVoltageCurrent CurrentOf(uint64_t packed) {
  return {{static_cast<int16_t>(packed & 0xFFFF), static_cast<int16_t>((packed >> 16) & 0xFFFF),
           static_cast<int16_t>((packed >> 32) & 0xFFFF)}};
}

/// a, b: channel 0's and 1's three currents, 16 bits each from bit 0; c: temperature as f32 bits.
/// Evaluates the model once with the filter's margin.
uint64_t DvEvaluateStep(uint64_t a, uint64_t b, uint64_t c) {
  const float temperature = std::bit_cast<float>(static_cast<uint32_t>(c));
  Lens().DynamicVoltage(CurrentOf(a), CurrentOf(b), temperature,
                        Lens().DynamicVoltageStateGet().dvMargin, 0);
  return Lens().DynamicVoltageStateGet().dvLastCode;
}

/// The model's state: enabled in bit 32, the last code below; the margin as f32 bits (b = 1).
uint64_t DvStateStep(uint64_t what, uint64_t, uint64_t) {
  const sDynamicVoltageState& dv = Lens().DynamicVoltageStateGet();
  if (what == 1) return std::bit_cast<uint32_t>(dv.dvMargin);
  return uint64_t{dv.dvEnabled} << 32 | dv.dvLastCode;
}

/// The ticks run since the filter was made.

uint64_t TickStep(uint64_t, uint64_t, uint64_t) { return Lens().TickCountGet(); }

/// a: code, b: channel. Posts a command with only its head, as a setter would.
uint64_t CommandStep(uint64_t code, uint64_t channel, uint64_t) {
  uint32_t value = 0;
  // Property reads answer through their record; every other code only through its effect.
  if (code == kLCCmdPropertyRead)
    return Lens().PropertyRead(channel, static_cast<uint32_t>(channel >> 32), &value) == 0 ? value
                                                                                           : ~0ull;
  return static_cast<uint64_t>(Lens().SpecialFn(0, 0, 0, code == kLCCmdPass71 ? 1 : 2));
}

/// a: channel, b: field, c: on. The caller-task metadata switch.
uint64_t MetaEnableStep(uint64_t channel, uint64_t field, uint64_t on) {
  Lens().HostMetaDataEnable(channel, static_cast<eCISPMetaDataField>(field), on != 0);
  return 0;
}

/// a: channel, b: position. The move that does not wait; answers before the task runs it.
uint64_t MoveStep(uint64_t channel, uint64_t position, uint64_t) {
  return static_cast<uint64_t>(Lens().MoveToPosition(channel, static_cast<uint16_t>(position)));
}

/// a: channel, b: property, c: value. Code 2.
uint64_t PropertyWriteStep(uint64_t channel, uint64_t property, uint64_t value) {
  return static_cast<uint64_t>(
      Lens().PropertyWrite(channel, static_cast<uint32_t>(property), static_cast<uint32_t>(value)));
}

/// a: channel, b: property. Code 3: the value, or all ones when the read returned nothing.
uint64_t PropertyReadStep(uint64_t channel, uint64_t property, uint64_t) {
  uint32_t value = 0xFFFFFFFF;
  (void)Lens().PropertyRead(channel, static_cast<uint32_t>(property), &value);
  return value;
}

/// a: channel. Code 11 (the stabiliser's run mode).
uint64_t OisModeStep(uint64_t channel, uint64_t, uint64_t) {
  sLCCmdOisRunModeGet out{};
  out.mode = 0xFFFFFFFF;
  (void)Lens().OisRunModeGet(channel, &out);
  return out.mode;
}

/// a: channel, b: the script's host address, c: its size in bits 0-31 and append in bit 32.
uint64_t ScriptLoadStep(uint64_t channel, uint64_t address, uint64_t c) {
  CLensCtrlDrv* driver = Lens().LensCtrlDrvGet(channel);
  if (driver == nullptr) return ~0ull;
  return static_cast<uint64_t>(static_cast<uint32_t>(driver->CmdAFTestScriptSet(
      channel, static_cast<uint32_t>(c), address, ((c >> 32) & 1) != 0)));
}

/// a: channel, b: value, c: write. The script property 1840.
uint64_t ScriptPropertyStep(uint64_t channel, uint64_t value, uint64_t write) {
  CLensCtrlDrv* driver = Lens().LensCtrlDrvGet(channel);
  if (driver == nullptr) return ~0ull;
  return static_cast<uint64_t>(static_cast<uint32_t>(
      driver->PropertyAccess(1840, static_cast<uint32_t>(value), write != 0)));
}

/// a: channel, b: size. Code 36 with a recalibration record of `size` bytes.
uint64_t RecalibrationStep(uint64_t channel, uint64_t size, uint64_t) {
  static const uint8_t record[64] = {};
  return static_cast<uint64_t>(Lens().ApsReCalSet(channel, record, size));
}

/// A host record of 4,096 bytes, its directory placing the motion statistics (section 49) at `a`
/// and the top section at `b`; the channel's frame is latched and reported into it. Answers the
/// section's version word (or 0xFFFF when the section would not fit and was left as it was) in
/// bits 0-15, the top section's frame-valid word in bits 16-31 (0xFFFF likewise), and the last
/// byte of the record in bits 32-39.
uint64_t HostRecordStep(uint64_t channel, uint64_t motionAt, uint64_t topAt) {
  static std::byte record[4096];
  std::memset(record, 0xFF, sizeof record);
  auto& header = *reinterpret_cast<q6isp::wire::sCIspMetaDataShared*>(record);
  std::memset(&header, 0, sizeof header);
  header.sectionOffset[q6isp::wire::kSectionMotionStats] = static_cast<uint32_t>(motionAt);
  header.sectionOffset[q6isp::wire::kSectionInput] = static_cast<uint32_t>(topAt);
  CLensCtrlDrv* driver = Lens().LensCtrlDrvGet(channel);
  if (driver == nullptr) return ~0ull;
  driver->NewFrame(nullptr);
  driver->ProcessRVSync();
  driver->ProcessFVSync();
  (void)driver->UpdateHostMetaData(&header, 0, sizeof record);
  const auto word16 = [&](uint64_t at) -> uint64_t {
    if (at + 2 > sizeof record) return 0xFFFF;
    uint16_t value = 0;
    std::memcpy(&value, record + at, sizeof value);
    return value;
  };
  return word16(motionAt) | word16(topAt + 420) << 16 |
         uint64_t{static_cast<uint8_t>(record[sizeof record - 1])} << 32;
}

/// The bytes of `record` that are not zero.
template <typename Record>
uint64_t NonZeroBytes(const Record& record) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  uint64_t count = 0;
  for (size_t i = 0; i < sizeof record; ++i) count += bytes[i] != 0 ? 1 : 0;
  return count;
}

/// a: channel, b: the code (49, 51, 53 or 55). A calibration getter handed a record full of
/// 0xA5; answers how many of its bytes are not zero afterwards.
uint64_t CalibrationGetStep(uint64_t channel, uint64_t code, uint64_t) {
  const auto run = [&](auto record, auto getter) {
    std::memset(&record, 0xA5, sizeof record);
    (void)(Lens().*getter)(channel, &record);
    return NonZeroBytes(record);
  };
  switch (code) {
    case kLCCmdTlrIdentCalibration:
      return run(sLCTlrIdentCalibration{}, &CLensController::TlrIdentCalibration);
    case kLCCmdAfIdentCalibration:
      return run(sLCAfIdentCalibration{}, &CLensController::AfIdentCalibration);
    case kLCCmdApsTlrIntrCalibration:
      return run(sLCApsTlrIntrCalibration{}, &CLensController::ApsTlrIntrCalibration);
    case kLCCmdTlrEndStopCalibration:
      return run(sLCTlrEndStopCalibration{}, &CLensController::TlrEndStopCalibration);
    default:
      return ~0ull;
  }
}

/// a: channel. The focus logs (sections 25 and 56) of one frame in a host record that holds
/// both, each filled with 0xFF first: the APS log's version and count in bits 0-15 and 16-31,
/// the reduced log's in bits 32-47 and 48-63.
uint64_t FocusLogsStep(uint64_t channel, uint64_t, uint64_t) {
  using namespace q6isp::wire;
  CLensCtrlDrv* driver = Lens().LensCtrlDrvGet(channel);
  if (driver == nullptr) return ~0ull;
  static std::byte record[72 * 1024];
  constexpr uint32_t kApsAt = 1024;
  constexpr uint32_t kReducedAt = kApsAt + sizeof(sApsLogSection);
  std::memset(record, 0xFF, sizeof record);
  auto& header = *reinterpret_cast<sCIspMetaDataShared*>(record);
  std::memset(&header, 0, sizeof header);
  header.sectionOffset[kSectionApsLog] = kApsAt;
  header.sectionOffset[kSectionApsReducedLog] = kReducedAt;
  driver->ProcessRVSync();
  driver->ProcessFVSync();
  (void)driver->UpdateHostMetaData(&header, IspTimeCodeGet(), sizeof record);
  const auto& aps = *reinterpret_cast<const sApsLogSection*>(record + kApsAt);
  const auto& reduced = *reinterpret_cast<const sApsReducedLogSection*>(record + kReducedAt);
  return uint64_t{aps.version} | uint64_t{aps.count} << 16 | uint64_t{reduced.version} << 32 |
         uint64_t{reduced.count} << 48;
}

constexpr DrvStep kRows[] = {
    {"lcflogs", &FocusLogsStep},     {"lccalget", &CalibrationGetStep},
    {"lcsetaf", &SetupFocusStep},    {"lctimers", &TimersStep},
    {"lcrecal", &RecalibrationStep}, {"lchost", &HostRecordStep},
    {"lcscript", &ScriptLoadStep},   {"lcscrprp", &ScriptPropertyStep},
    {"lcsetup", &SetupStep},         {"lcchan", &ChannelStep},
    {"lcdvon", &DvEnableStep},       {"lcdvmar", &DvMarginStep},
    {"lcdveval", &DvEvaluateStep},   {"lcdvst", &DvStateStep},
    {"lcticks", &TickStep},          {"lcpass", &CommandStep},
    {"lcmeta", &MetaEnableStep},     {"lcmove", &MoveStep},
    {"lcpwr", &PropertyWriteStep},   {"lcprd", &PropertyReadStep},
    {"lcoismd", &OisModeStep},       {"lccmpgr", &CompanionGravityStep},
};

}  // namespace

DRV_STEPS(lc, kRows);
