// The lens controller's command processor: one row a code. A driver row runs only when the
// channel has a lens control driver (else the command is acknowledged without effect); the
// filter's own rows (reset, set-up, properties, the field calibration's power, the voltage
// switches, the channel flags, the moves, the AF driver's commands) do their own checks.
#include <array>
#include <cstdio>
#include <cstring>

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlAfDrv.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/filters/LensController/CLensControllerQ6.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "filters/LensController/CLensControllerQ6";

/// The chip whose board powers the module around the field calibration.
constexpr uint32_t kChipPoweredCalibration = 9;
// Passed to both the turn-on and the turn-off, so that the calibration releases exactly the
// supplies it asked for.
constexpr uint32_t kCalibrationPowerMask = 3;
constexpr TICKS kCalibrationPowerOnTicks = 20;
constexpr TICKS kCalibrationPowerOffTicks = 10;

// The cast checks nothing and the processor ignores the message length, so a row must name the
// very body type its code is posted with.
template <typename Body>
Body& As(void* body) {
  return *static_cast<Body*>(body);
}

using DriverStep = void (*)(CLensCtrlDrv& driver, void* body);

enum class Kind : uint8_t {
  kNoEffect,     ///< Accepted, nothing happens.
  kUnsupported,  ///< Logged, -1.
  kDriver,       ///< One driver operation; nothing without a driver.
  kFilter,       ///< The filter's own handling.
};

// `step` is set for `kDriver` rows only, and `DriverCommand` calls it without a null test. The
// four builders below keep kind and step in agreement.
struct Row {
  Kind kind;
  DriverStep step;
};

constexpr Row NoEffect() { return {Kind::kNoEffect, nullptr}; }
constexpr Row Unsupported() { return {Kind::kUnsupported, nullptr}; }
constexpr Row Filter() { return {Kind::kFilter, nullptr}; }
// The lambdas in the table capture nothing, so they convert to plain function pointers and the
// table can stay constexpr. The row's place in the table is its command code, so rows must not be
// moved or left out.
constexpr Row Driver(DriverStep step) { return {Kind::kDriver, step}; }

// Reads write the driver's value into the first argument word.
constexpr std::array<Row, kLCCmdLast + 1> kRows = {
    /* 0 */ Filter(),
    /* 1 */ Filter(),
    /* 2 */ Filter(),
    /* 3 */ Filter(),
    /* 4 */ NoEffect(),
    /* 5 */ NoEffect(),
    /* 6 */ Unsupported(),
    /* 7 */ NoEffect(),
    /* 8 */ NoEffect(),
    /* 9 */ NoEffect(),
    /* 10 */ Driver([](CLensCtrlDrv& d, void* b) { d.OisModeSet(As<sLCCmdU32>(b).value); }),
    /* 11 */ Driver([](CLensCtrlDrv& d, void* b) {
      As<sLCCmdOisRunModeGet>(b).mode = d.OisModeGet();
    }),
    /* 12 */ Driver([](CLensCtrlDrv& d, void* b) {
      d.OisPositionSet(&As<sLCCmdOisPositionSet>(b));
    }),
    /* 13 */ Driver([](CLensCtrlDrv& d, void* b) {
      d.OisPositionGet(&As<sLCCmdOisPositionGet>(b));
    }),
    /* 14 */ Driver([](CLensCtrlDrv& d, void* b) { d.OisActuatorSet(&As<sLCCmdOisActuator>(b)); }),
    /* 15 */ Driver([](CLensCtrlDrv& d, void* b) { d.OisActuatorGet(&As<sLCCmdOisActuator>(b)); }),
    /* 16 */ Filter(),
    /* 17 */
    Driver(
        [](CLensCtrlDrv& d, void* b) { As<sLCCmdOisBoostModeGet>(b).mode = d.OisBoostModeGet(); }),
    /* 18 */ Driver([](CLensCtrlDrv& d, void* b) { d.OisAfeBiasOn(As<sLCCmdBool>(b).on != 0); }),
    /* 19 */
    Driver([](CLensCtrlDrv& d, void* b) {
      As<sLCCmdOisTemperatureGet>(b).temperature = d.OisTemperatureGet();
    }),
    /* 20 */ Driver([](CLensCtrlDrv& d, void* b) { d.OisEndstopGet(&As<sLCCmdOisEndstopGet>(b)); }),
    /* 21 */
    Driver([](CLensCtrlDrv& d, void* b) {
      // The word travels unsigned and is read back as signed: 0xFFFFFFFF reaches the driver as -1.
      d.OisActivePreviewLimitSet(static_cast<int32_t>(As<sLCCmdU32>(b).value));
    }),
    /* 22 */
    Driver([](CLensCtrlDrv& d, void* b) {
      // Starts at 0 and the status is dropped, so a reading the driver does not write is answered
      // as 0 instead of an indeterminate value.
      int temperature = 0;
      (void)d.LensTemperatureGet(&temperature);
      As<sLCCmdLensTemperatureGet>(b).temperature = temperature;
    }),
    /* 23 */ Driver([](CLensCtrlDrv& d, void* b) { d.ApsModeSet(As<sLCCmdU32>(b).value); }),
    /* 24 */
    Driver([](CLensCtrlDrv& d, void* b) {
      // The mode that was asked for; code 25 answers the one in use. The two can differ, as the
      // automatic mode 8 becomes 1 or 6.
      As<sLCCmdApsRunModeGet>(b).mode = d.ApsRequestedModeGet();
    }),
    /* 25 */
    Driver([](CLensCtrlDrv& d, void* b) { As<sLCCmdApsRunModeInUseGet>(b).mode = d.ApsModeGet(); }),
    /* 26 */ Driver([](CLensCtrlDrv& d, void* b) {
      d.ApsPositionSet(&As<sLCCmdApsPositionSet>(b));
    }),
    /* 27 */ Driver([](CLensCtrlDrv& d, void* b) {
      d.ApsPositionGet(&As<sLCCmdApsPositionGet>(b));
    }),
    /* 28 */ Driver([](CLensCtrlDrv& d, void* b) { d.ApsActuatorSet(&As<sLCCmdApsActuator>(b)); }),
    /* 29 */ Driver([](CLensCtrlDrv& d, void* b) { d.ApsActuatorGet(&As<sLCCmdApsActuator>(b)); }),
    /* 30 */
    Driver([](CLensCtrlDrv& d, void* b) {
      const auto& pwm = As<sLCCmdPWMMode>(b);
      d.PWMModeset(pwm.a, pwm.b);
    }),
    /* 31 */ Driver([](CLensCtrlDrv& d, void* b) { d.ApsAfeBiasOn(As<sLCCmdBool>(b).on != 0); }),
    /* 32 */
    Driver([](CLensCtrlDrv& d, void* b) {
      d.ApsDistanceSet(static_cast<int>(As<sLCCmdU32>(b).value));
    }),
    /* 33 */ Driver([](CLensCtrlDrv& d, void* b) {
      d.ApsDistanceGet(&As<sLCCmdApsDistanceGet>(b));
    }),
    /* 34 */ Driver([](CLensCtrlDrv& d, void* b) { d.ApsGetEFL(&As<sLCCmdApsGetEFL>(b)); }),
    /* 35 */
    Driver([](CLensCtrlDrv& d, void* b) {
      d.ApsFocusOffsetOverwrite(&As<sLCCmdApsFocusOffsetOverwrite>(b));
    }),
    /* 36 */ Driver([](CLensCtrlDrv& d, void* b) {
      d.ApsReCalSet(&As<sLCCmdAPSRecalibrationSet>(b));
    }),
    /* 37 */ Driver([](CLensCtrlDrv& d, void* b) { d.ApsRawOffset(&As<sLCCmdApsRawOffset>(b)); }),
    /* 38 */
    Driver([](CLensCtrlDrv& d, void* b) { d.AFSearchLimitsSet(&As<sLCCmdAFSearchLimitsSet>(b)); }),
    /* 39 */ Filter(),
    /* 40 */
    Driver([](CLensCtrlDrv& d, void* b) {
      // Storing a calibration needs only the driver. Running one, code 39, is a filter row because
      // it also handles module power and the neighbouring lens.
      d.ApsFieldCalibrationSet(&As<sLCCmdChApsFieldCalibration>(b));
    }),
    /* 41 */
    Driver([](CLensCtrlDrv& d, void* b) {
      // The enum has a fixed 32-bit base, so a word outside 0 to 2 passes through the cast
      // unchanged and reaches the driver as sent.
      d.APSClampingModeSet(static_cast<eLCAPSClampingMode>(As<sLCCmdU32>(b).value));
    }),
    /* 42 */
    Driver(
        [](CLensCtrlDrv& d, void* b) { d.APSClampingModeGet(&As<sLCCmdApsClampingModeGet>(b)); }),
    /* 43 */
    Driver(
        [](CLensCtrlDrv& d, void* b) { d.ApsOffsetCalParamSet(&As<sLCCmdChApsOffsetEstCal>(b)); }),
    /* 44 */
    Driver(
        [](CLensCtrlDrv& d, void* b) { d.ApsOffsetCalParamGet(&As<sLCCmdChApsOffsetEstCalP>(b)); }),
    /* 45 */
    Driver([](CLensCtrlDrv& d, void* b) {
      d.ApsStartupCalStatsGet(&As<sLCCmdChApsStartupCalStatsP>(b));
    }),
    /* 46 */
    Driver([](CLensCtrlDrv& d, void* b) {
      // Despite the final P of its name, this body holds no address: it is an alias of
      // `sLCCmdU32`, with the scheme at byte 16.
      d.ApsOffsetCorrModeSet(&As<sLCCmdChApsOffsetCorrScehmeP>(b));
    }),
    /* 47 */ Filter(),
    /* 48 */ Filter(),
    /* 49 */
    Driver([](CLensCtrlDrv& d, void* b) {
      // Codes 49 to 56 come in pairs: the odd code runs a calibration and carries the address of
      // the caller's record, the even one carries a record by value. Swapping the two body types
      // would make the driver take record bytes for an address.
      d.TlrIdentCalibration(&As<sLCCmdChTlrIdentCalibrationP>(b));
    }),
    /* 50 */
    Driver([](CLensCtrlDrv& d, void* b) {
      d.TlrIdentCalibrationSet(&As<sLCCmdChTlrIdentCalibration>(b));
    }),
    /* 51 */
    Driver([](CLensCtrlDrv& d, void* b) {
      d.AfIdentCalibration(&As<sLCCmdChAfIdentCalibrationP>(b));
    }),
    /* 52 */
    Driver([](CLensCtrlDrv& d, void* b) {
      d.AfIdentCalibrationSet(&As<sLCCmdChAfIdentCalibration>(b));
    }),
    /* 53 */
    Driver([](CLensCtrlDrv& d, void* b) {
      d.ApsTlrIntrCalibration(&As<sLCCmdChApsTlrIntrCalibrationP>(b));
    }),
    /* 54 */
    Driver([](CLensCtrlDrv& d, void* b) {
      d.ApsTlrIntrCalibrationSet(&As<sLCCmdChApsTlrIntrCalibration>(b));
    }),
    /* 55 */
    Driver([](CLensCtrlDrv& d, void* b) {
      d.TlrEndStopCalibration(&As<sLCCmdChTlrEndStopCalibrationP>(b));
    }),
    /* 56 */
    Driver([](CLensCtrlDrv& d, void* b) {
      d.TlrEndStopCalibrationSet(&As<sLCCmdChTlrEndStopCalibration>(b));
    }),
    /* 57 */ NoEffect(),
    /* 58 */ Unsupported(),
    /* 59 */ Filter(),
    /* 60 */ Filter(),
    /* 61 */ Filter(),
    /* 62 */ Filter(),
    /* 63 */ Filter(),
    /* 64 */ Filter(),
    /* 65 */ Filter(),
    /* 66 */
    Driver([](CLensCtrlDrv& d, void*) {
      // A recover command is accepted without effect while the safe mode count is zero.
      if (d.SafeModeCountGet() != 0) d.RecoverFromSafeMode();
    }),
    /* 67 */ Filter(),
    /* 68 */ Driver([](CLensCtrlDrv& d, void*) { d.Suspend(); }),
    /* 69 */ Filter(),
    /* 70 */ NoEffect(),
    /* 71 */ NoEffect(),
};
}  // namespace

// The checks run in a fixed order: the code, then rows without effect, then the channel, and only
// then the handler. Unknown codes, unsupported codes and bad channels give -1; everything that
// reaches a handler gives 0.
int CLensControllerQ6::CmdProcessor(int kind, size_t /*length*/, size_t /*reply_capacity*/,
                                    void* arguments) {
  const auto code = static_cast<uint32_t>(kind);
  // The range test must come first, as it guards the table index. A negative `kind` turns into a
  // huge unsigned code and is refused here too: -1 becomes 4294967295.
  if (code > kLCCmdLast || kRows[code].kind == Kind::kUnsupported) {
    CLogger::Print("%s: %s: Unsupported command %zu\n", NameGet(), "CmdProcessorCommon",
                   static_cast<size_t>(code));
    return -1;
  }
  const Row& row = kRows[code];
  // Returns before `arguments` is read, so these codes are acknowledged whatever their channel
  // word holds.
  if (row.kind == Kind::kNoEffect) return 0;
  const uint64_t channel = static_cast<const sLCCmdHead*>(arguments)->channel;
  // The filter's own commands 47 and 48 apply to the whole filter, whatever the channel word.
  const bool filterWide =
      code == kLCCmdDynamicVoltageEnable || code == kLCCmdDynamicVoltageMarginSet;
  // The handlers index `ch` with this value unchecked, so this test is what keeps them in range.
  // Codes 47 and 48 skip it and may arrive with any channel word.
  if (!filterWide && channel >= kChannels) {
    VRN_ERROR("%s: %s: command %u for channel %llu refused\n", NameGet(), "CmdProcessor", code,
              static_cast<unsigned long long>(channel));
    return -1;
  }
  if (row.kind == Kind::kFilter) return FilterCommand(code, channel, arguments);
  return DriverCommand(code, channel, arguments);
}

// Expects a `kDriver` code and a checked channel. The steps return nothing, so a driver's failure
// does not show in the result.
int CLensControllerQ6::DriverCommand(uint32_t code, size_t channel, void* body) {
  CLensCtrlDrv* driver = ch[channel].lensCtrlDrv;
  // A getter's body stays as it was sent in this case, although the command still reports 0.
  if (driver == nullptr) return 0;
  kRows[code].step(*driver, body);
  return 0;
}

// Each case makes its own null checks, and the result is 0 even when a case finds nothing to act
// on.
int CLensControllerQ6::FilterCommand(uint32_t code, size_t channel, void* body) {
  // Only the two filter-wide commands can come with a channel out of range. Channel 0 then merely
  // keeps the reference valid; their cases use neither `s` nor `driver`.
  ChannelState& s = ch[channel < kChannels ? channel : 0];
  CLensCtrlDrv* driver = s.lensCtrlDrv;
  switch (code) {
    case kLCCmdReset:
      CmdReset(channel);
      break;
    case kLCCmdSetupLensDevice:
      CmdSetupLensDeviceByChannel(channel, As<sLCCmdSetupLensDevice>(body));
      break;
    case kLCCmdPropertyWrite:
      if (driver != nullptr) CmdPropertyWrite(channel, As<sLCCmdProperty>(body));
      break;
    case kLCCmdPropertyRead:
      if (driver != nullptr) CmdPropertyRead(channel, As<sLCCmdProperty>(body));
      break;
    case kLCCmdOisBoostModeSet: {
      const uint32_t mode = As<sLCCmdU32>(body).value;
      if (driver != nullptr) driver->OisBoostModeSet(mode);
      // The supply output follows the mode even when the channel has no driver, so the two parts
      // of this command are tested separately.
      if (CPowerSupply::instance != nullptr) {
        (void)CPowerSupply::instance->MiscOutputSet(kPowerOutputLensBoost, 0.0F,
                                                    static_cast<int>(mode), ~0UL);
      }
      break;
    }
    case kLCCmdApsFieldCalibration:
      // This test is required: `CmdApsFieldCalibration` uses the driver without checking it again.
      if (driver != nullptr)
        CmdApsFieldCalibration(channel, &As<sLCCmdChApsFieldCalibrationP>(body));
      break;
    case kLCCmdDynamicVoltageEnable:
      dv.dvEnabled = As<sLCCmdBool>(body).on;
      break;
    case kLCCmdDynamicVoltageMarginSet:
      // Signed, and divided as a float to keep the fraction: 64 gives 0.25 V, -64 gives -0.25 V.
      dv.dvMargin = static_cast<float>(As<sLCCmdDynamicVoltageMargin>(body).margin) / 256.0F;
      break;
    case kLCCmdChannelPrepareToStop:
      // The test covers the whole filter, not this channel: with no channel started nothing is
      // signalled.
      if (startedChannels != 0) os::Signal(s.prepareToStopSem);
      break;
    case kLCCmdApsMotionProcessStart:
      s.apsMotionEnabled = As<sLCCmdBool>(body).on;
      break;
    case kLCCmdOisMotionProcessStart:
      s.oisMotionEnabled = As<sLCCmdBool>(body).on;
      break;
    case kLCCmdMoveToPosition:
      // The target is not in this body; it waits in `pendingMove`.
      CmdMoveToPosition(channel);
      break;
    case kLCCmdPflDacFitGet: {
      // Leaves before the answer is cleared, so without a driver or sensor the caller's bytes stay
      // as they were.
      if (driver == nullptr || driver->ImageSensorGet() == nullptr) break;
      auto* fit =
          reinterpret_cast<sLCPflDacGet*>(static_cast<std::byte*>(body) + sizeof(sLCCmdHead));
      *fit = {};
      // Only the first word carries a value; the other two stay zero from the clearing above.
      fit->word[0] = driver->ImageSensorGet()->DacFromPFL();
      break;
    }
    case kLCCmdEnableAFRingingControlSet:
      if (driver == nullptr) {
        CLogger::Print("LC_CMD_AF_RINGING_CONTROL_SET pCtrlDrvArray = null\n");
        break;
      }
      (void)driver->EnableAFRingingControlSet(As<sLCCmdBool>(body).on);
      break;
    case kLCCmdEnableAFRingingControlGet:
      if (driver == nullptr) {
        CLogger::Print("LC_CMD_AF_RINGING_CONTROL_GET pCtrlDrvArray = null\n");
        break;
      }
      (void)driver->EnableAFRingingControlGet(&As<sLCCmdBool>(body).on);
      break;
    case kLCCmdFocusPositionSet:
      // There is no AF driver on a channel set up with a companion; the command is then accepted
      // without effect.
      if (s.afDrv != nullptr) {
        const auto& move = As<sLCCmdFocusPositionSet>(body);
        (void)s.afDrv->FocusPositionSet(move.position, move.value);
      }
      break;
    case kLCCmdFocusGravityZOverride:
      if (s.afDrv != nullptr) {
        const auto& gravity = As<sLCCmdFocusGravityZOverride>(body);
        (void)s.afDrv->FocusGravityZOverride(gravity.enable, gravity.value);
      }
      break;
    // Every `Filter()` row has a case above. A new one without a case would end here and be
    // acknowledged as if it had worked.
    default:
      break;
  }
  return 0;
}

// Stops and restarts the driver in place, without making a new one. The log line is written with
// or without a driver, and the command reports 0.
void CLensControllerQ6::CmdReset(size_t channel) {
  if (CLensCtrlDrv* driver = ch[channel].lensCtrlDrv) {
    (void)driver->Stop();
    (void)driver->Start(false);
  }
  CLogger::Print("%s: %s: Reset unsupported!\n", NameGet(), "CmdProcessor");
}

// The channel comes from the head, which the processor has checked, and not from the body's own
// `channel` field.
void CLensControllerQ6::CmdSetupLensDeviceByChannel(size_t channel,
                                                    const sLCCmdSetupLensDevice& body) {
  // Large enough for the longer prefix: 9 characters, at most 20 digits and the terminator make
  // 30.
  char name[32];
  snprintf(name, sizeof(name), "LensDrv%zu", channel);
  ChannelState& s = ch[channel];
  s.lensCtrlDrv = new CLensCtrlDrv(name, this, body.afDevice, body.oisDevice, body.imageSensor,
                                   body.companion, {s.i2cEventSem, s.modeSwitchSem},
                                   static_cast<uint32_t>(channel), 0, nullptr);
  // Runs after the lens driver is made, because the AF driver is handed its pointer.
  if (body.companion == nullptr) {
    snprintf(name, sizeof(name), "LensAfDrv%zu", channel);
    s.afDrv =
        new CLensCtrlAfDrv(name, this, static_cast<uint32_t>(channel), s.lensCtrlDrv, s.afDrvSem);
  }
}

// Wraps the driver's calibration in its surroundings: power first, then for channel 1 the
// neighbour's position and offset, and afterwards both undone in reverse. The channel must have a
// driver.
void CLensControllerQ6::CmdApsFieldCalibration(size_t channel, sLCCmdChApsFieldCalibrationP* body) {
  // Decided once, so that the turn-off below always matches the turn-on.
  const bool powered = ChipIDGet() == kChipPoweredCalibration && CPowerSupply::instance != nullptr;
  if (powered) {
    (void)CPowerSupply::instance->TurnOnDevicePower(kCalibrationPowerMask);
    // The delay comes before the first use of the driver, giving the supplies time to come up.
    KS_delay(0, kCalibrationPowerOnTicks);
  }
  CLensCtrlDrv* driver = ch[channel].lensCtrlDrv;
  CAutoFocusDevice* focus = driver->AfDeviceGet();
  // Only channel 1 takes a neighbour into account, and that neighbour is always channel 0.
  if (channel == 1) {
    CLensCtrlDrv* wide = ch[0].lensCtrlDrv;
    // Stays at 0, 0 when channel 0 has no driver or no stabiliser; the driver is still told, which
    // replaces any earlier position.
    sLCOISPosition adjacent{};
    if (wide != nullptr && wide->HasOis()) {
      // Both axes come in one word, x in the low half and y in the high half, each signed.
      // 0xFFFFFF0000000200 gives x = 512 (2 um) and y = -256 (-1 um).
      const uint64_t position = wide->GetLensPosition();
      adjacent = {static_cast<int32_t>(position & 0xFFFFFFFF),
                  static_cast<int32_t>(position >> 32)};
      if (focus != nullptr && wide->AfDeviceGet() != nullptr) {
        focus->OisInterOffsetSet(wide->AfDeviceGet()->OisInterOffsetGet());
      }
    }
    driver->SetAdjacentLensPosition(adjacent);
  }
  driver->ApsFieldCalibration(body);
  // The borrowed offset is for this calibration only. It is set to zero even if none was copied
  // above.
  if (channel == 1 && focus != nullptr) focus->OisInterOffsetSet(0.0F);
  if (powered) {
    (void)CPowerSupply::instance->TurnOffDevicePower(kCalibrationPowerMask);
    KS_delay(0, kCalibrationPowerOffTicks);
  }
}

void CLensControllerQ6::CmdMoveToPosition(size_t channel) {
  // Taking and clearing the word is one atomic step, so a move is carried out once, and one stored
  // just after this stays for the next command.
  const uint64_t move = pendingMove[channel].exchange(0);
  // Two commands after a single stored move end here the second time, as the word is already 0.
  if ((move & kMovePending) == 0) return;
  CLensCtrlDrv* driver = ch[channel].lensCtrlDrv;
  // The word has been taken by now, so a move for a channel without a driver is dropped and not
  // kept for later.
  if (driver == nullptr) return;
  // Bits 0 to 15 are the position, 16 to 31 the second position, bit 32 tells whether the second
  // counts. Low bits 0x100200010 give position 16, second position 32 and `hasSecond` 1.
  sLCCmdMoveToPosition body{.head = {.channel = channel},
                            .position = static_cast<uint16_t>(move & 0xFFFF),
                            .secondPosition = static_cast<uint16_t>((move >> 16) & 0xFFFF),
                            .hasSecond = static_cast<uint8_t>((move >> 32) & 1)};
  driver->MoveToPosition(&body);
}
