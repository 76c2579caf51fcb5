// Steps over the AD584x closed-loop drivers: probe, the module's calibration records (SYNTHETIC,
// generated from the rig module's physics, each the inverse of the other), start, position and
// temperature reads, focus and stabiliser moves. One driver at a time.
#include <cmath>
#include <cstdint>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FOCUS/ad584x/CAutoFocusAD5844.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/drivers/ad584x_calibration.h"
#include "rtxc/rtxc.h"
#include "rtxc/tables.h"
#include "vrn/rtxc/rtxc_port.h"

namespace {

CAutoFocusAD5844* driver = nullptr;

drv_test::RecordChanges changes;

int64_t Signed(uint64_t v) { return static_cast<int64_t>(v); }
uint64_t Pack(int32_t hi, int32_t lo) {
  return uint64_t{static_cast<uint32_t>(hi)} << 32 | static_cast<uint32_t>(lo);
}

/// a: bus index; b: 1 for the AD5843. IDGet of the driver found, 0 for none.
uint64_t ProbeStep(uint64_t bus, uint64_t which, uint64_t) {
  delete driver;
  driver = nullptr;
  CSMBusController* controller =
      CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus));
  CAutoFocusDevice* found =
      which == 1   ? CAutoFocusAD5843::IsAttached(controller, "AFDrv", nullptr, nullptr, 0)
      : which == 2 ? CAutoFocusAD5842::IsAttached(controller, "AFDrv", nullptr, nullptr, 0)
                   : CAutoFocusAD5844::IsAttached(controller, "AFDrv", nullptr, nullptr, 0);
  driver = static_cast<CAutoFocusAD5844*>(found);
  return driver != nullptr ? driver->IDGet() : 0;
}

/// An AD5844 built on the dummy bus: Start's result.
uint64_t DummyStep(uint64_t, uint64_t, uint64_t) {
  delete driver;
  driver = new CAutoFocusAD5844("AFDrv", nullptr, CSystemConfigurator::instance->DummyInstanceGet(),
                                0x3C, false);
  return static_cast<uint32_t>(driver->Start());
}

/// An AD5844 whose stabiliser drive sum is limited, as a module's settings may limit it.
class CLimitedAD5844 final : public CAutoFocusAD5844 {
 public:
  CLimitedAD5844(CSMBusController* bus, int32_t limit)
      : CAutoFocusAD5844("AFDrv", nullptr, bus, 0x1C, true) {
    tilvarDriveLimit = limit;
  }
};

/// a: bus index, b: the drive-sum limit. An AD5844 strapped at 0x1C with that limit.
uint64_t LimitedStep(uint64_t bus, uint64_t limit, uint64_t) {
  delete driver;
  driver =
      new CLimitedAD5844(CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus)),
                         static_cast<int32_t>(limit));
  return driver->IDGet();
}

uint64_t OisCalStep(uint64_t, uint64_t, uint64_t) {
  const q6isp::sOisCalData record = drv_test::StabiliserCalibration(changes);
  driver->OisCalibrationDataSet(&record);
  return driver->FrameAddressGet();
}

uint64_t ApsCalStep(uint64_t, uint64_t, uint64_t) {
  const q6isp::sApsCalData record = drv_test::FocusCalibration(changes);
  driver->APSCalibrationDataSet(&record);
  driver->TemperatureSet(25.0f);
  return 0;
}

uint64_t StartStep(uint64_t, uint64_t, uint64_t) { return static_cast<uint32_t>(driver->Start()); }

/// The estimate read from the chip (Q8 µm).
uint64_t PositionStep(uint64_t, uint64_t, uint64_t) {
  int z = 0;
  driver->APSDeltaGetPosition(&z, 0, 0, 0.0f, true, false);
  return static_cast<uint32_t>(z);
}

/// a: calls of the estimate without a read. The last position (Q8 µm).
uint64_t DecodeStep(uint64_t calls, uint64_t, uint64_t) {
  int z = 0;
  for (uint64_t i = 0; i < calls; ++i) driver->APSDeltaGetPosition(&z, 0, 0, 0.0f, false, false);
  return static_cast<uint32_t>(z);
}

/// The coil value and temperature that the last coil read gave, packed.
uint64_t CoilStep(uint64_t, uint64_t, uint64_t) {
  int value = 0, temperature = 0;
  driver->ApsGetCoilTemp(&value, &temperature);
  return Pack(value, temperature);
}

/// a: signed drive.
uint64_t DriveStep(uint64_t drive, uint64_t, uint64_t) {
  driver->ApsSetRawActuatorValue(static_cast<short>(Signed(drive)));
  return 0;
}

/// The lens temperature of a frame read now, m°C.
uint64_t TemperatureStep(uint64_t, uint64_t, uint64_t) {
  (void)driver->OisGetRawSensorMeasurement(nullptr, nullptr, true, nullptr, nullptr);
  return static_cast<uint32_t>(std::lround(driver->GetLensTemperture() * 1000.0f));
}

uint64_t ThermalStep(uint64_t, uint64_t, uint64_t) {
  return static_cast<uint32_t>(driver->GetThermalShutdownStatus(nullptr));
}

/// a: gravity × 256, signed.
uint64_t GravityStep(uint64_t g, uint64_t, uint64_t) {
  return static_cast<uint32_t>(
      driver->UpdateZGravity(static_cast<float>(Signed(g)) / 256.0f, true));
}

/// a: target (Q8 µm). The drive value reported.
uint64_t OpenLoopStep(uint64_t z, uint64_t, uint64_t) {
  int out = 0;
  driver->APSMoveToPositionOL(static_cast<int>(Signed(z)), &out);
  short drive = 0;
  driver->APSGetRawActuatorValue(&drive);
  return static_cast<uint32_t>(drive);
}

/// a, b: the stabiliser target (Q8 µm). The raw drives packed.
uint64_t OisMoveStep(uint64_t x, uint64_t y, uint64_t) {
  int lx = 0, ly = 0;
  (void)driver->OisMoveToPosition(static_cast<int>(Signed(x)), static_cast<int>(Signed(y)), &lx,
                                  &ly);
  short rx = 0, ry = 0;
  driver->OisGetRawActuatorValue(&rx, &ry);
  return Pack(rx, ry);
}

/// The frame read started, waited for, and decoded: the position packed (Q8 µm).
uint64_t OisReadStep(uint64_t, uint64_t, uint64_t) {
  driver->OisTriggerPositionRead();
  if (KS_waitt(driver->AsyncSemaphoreGet(), 100) != RC_GOOD) return ~uint64_t{0};
  int x = 0, y = 0;
  (void)driver->OisGetPosition(&x, &y, false);
  return Pack(x, y);
}

/// The focus loop's parameters with both notches enabled, then a reset that writes them.
uint64_t NotchStep(uint64_t, uint64_t, uint64_t) {
  sInnerLoopParams params{};
  params.gain = 5.0f;
  params.second = 1.25f;
  params.notch1 = {1, {0.5f, -0.25f, 1.0f, -1.0f}};
  params.notch2 = {1, {0.125f, 0.0f, -2.0f, 3.0f}};
  driver->ApsInnerLoopParamSet(&params);
  return driver->Reset();
}

/// b: term << 32 | value × 1000 (signed): terms 0-4 the wide set's c1..c5 at height N, 5 the same
/// at height M (value unused), 6 its constant term at M.
void StabiliserInteractionChange(int64_t packed) {
  const auto term = static_cast<size_t>(static_cast<uint64_t>(packed) >> 32);
  const float value = static_cast<float>(static_cast<int32_t>(packed & 0xFFFFFFFF)) / 1000.0f;
  if (term < changes.oisInteraction.size()) {
    changes.oisInteraction[term] = value;
  } else if (term == 5) {
    changes.oisInteractionAtM = true;
  } else {
    changes.oisInteractionC0M = value;
  }
}

/// a: which change (0 macro distance in mm, 1 mcupPeak, 2 infdPeak, 3 stabiliser flags, 4 focus
/// actuator id, 5 module id, 6 resonance in Hz, 7 higher precision × 1000, 8 micronsToB, 9 all
/// back, 10 module build, 11 calibration option, 12 stored image distance, 13 stored position, 14
/// parallel coils, 16 stabiliser interaction, 17 the byte after the
/// calibration option, 18 Hall spin modes), with micronsToB 1 standing for 0,
/// b: its value (signed where it can be).
uint64_t ChangeStep(uint64_t which, uint64_t value, uint64_t) {
  const auto v = Signed(value);
  // From 100 on, a further field of the focus record (drv_test::FocusField 0, 1, ...).
  if (which >= 100 && which - 100 < drv_test::kFocusFieldCount) {
    changes.focusFields[which - 100] = v;
    changes.focusFieldSet[which - 100] = true;
    return 0;
  }
  switch (which) {
    case 0:
      changes.macroLimitDistance = static_cast<float>(v);
      break;
    case 1:
      changes.mcupPeak = static_cast<uint16_t>(v);
      break;
    case 2:
      changes.infdPeak = static_cast<uint16_t>(v);
      break;
    case 3:
      changes.oisFlags = static_cast<uint8_t>(v);
      break;
    case 4:
      changes.focusActuatorId = static_cast<uint8_t>(v);
      break;
    case 5:
      changes.cameraModule = static_cast<uint8_t>(v);
      break;
    case 6:
      changes.afResFrequency = static_cast<float>(v);
      break;
    case 7:
      changes.vcmHigherPrecision = static_cast<float>(v) / 1000.0f;
      changes.precisionGiven = true;
      break;
    case 8:
      changes.micronsToB = static_cast<int16_t>(v);
      break;
    case 10:
      changes.cameraBuild = static_cast<uint8_t>(v);
      break;
    case 11:
      changes.apsOption = static_cast<uint8_t>(v);
      break;
    case 12:
      changes.storedImageDistance = static_cast<int32_t>(v);
      break;
    case 13:
      changes.storedPosition = static_cast<int32_t>(v);
      break;
    case 14:
      changes.parallelCoils = v != 0;
      break;
    case 16:
      StabiliserInteractionChange(v);
      break;
    case 17:
      changes.optionByte2 = static_cast<uint8_t>(v);
      break;
    case 18:
      changes.hallSpinMode = static_cast<uint8_t>(v);
      break;
    case 19:
      changes.sensorSign = static_cast<uint8_t>(v);
      break;
    default:
      changes = {};
  }
  return 0;
}

/// a, b: the stabiliser position (Q8 µm); c: write the gradients. The focus sensor's offset that
/// the position causes (Q8).
uint64_t InteractionStep(uint64_t x, uint64_t y, uint64_t write) {
  const float offset = driver->ApsDeltaGetOisPositionInterOffset(
      static_cast<float>(Signed(x)) / 256.0f, static_cast<float>(Signed(y)) / 256.0f, write != 0);
  return static_cast<uint32_t>(std::lround(offset * 256.0f));
}

/// The stabiliser's inner loop. a: 0 enable, 1 close, 2 settled; b: the argument. The result.
uint64_t InnerLoopStep(uint64_t which, uint64_t argument, uint64_t) {
  switch (which) {
    case 0:
      return static_cast<uint32_t>(driver->OisInnerLoopEnable(argument != 0));
    case 1:
      return static_cast<uint32_t>(driver->OisInnerLoopClose(argument != 0));
    default:
      return static_cast<uint32_t>(driver->OisInnerLoopSettled(static_cast<unsigned>(argument)));
  }
}

/// a: 0 InfinityToStandby, 1 StandbyToInfinity. The result << 32 | the delay.
uint64_t ParkStep(uint64_t wake, uint64_t, uint64_t) {
  unsigned delay = 0;
  const int result =
      wake != 0 ? driver->StandbyToInfinity(&delay) : driver->InfinityToStandby(&delay);
  return Pack(result, static_cast<int32_t>(delay));
}

/// a, b: the plain focus limits.
uint64_t FocusLimitsStep(uint64_t inf, uint64_t mac, uint64_t) {
  driver->FocusLimitsSet(static_cast<unsigned short>(inf), static_cast<unsigned short>(mac));
  return 0;
}

/// a: the logical position 0..255.
uint64_t LogicalStep(uint64_t p, uint64_t, uint64_t) {
  return static_cast<uint32_t>(driver->MoveToPosition(static_cast<unsigned short>(p)));
}

/// Active, then the ringing control a: on (1) or off (0).
uint64_t RingingStep(uint64_t on, uint64_t, uint64_t) {
  (void)driver->Standby(false);
  return static_cast<uint32_t>(driver->ARCOnOff(on != 0));
}

/// a: lens position (Q8 µm): its image distance (Q16 mm).
uint64_t OpticalStep(uint64_t z, uint64_t, uint64_t) {
  return static_cast<uint32_t>(driver->APSGetOpticalFocusPosition(static_cast<int>(Signed(z))));
}

/// a, b: a raw bottom-stop reading at 25 °C with no drive, kept as the system's offset too.
uint64_t RawOffsetStep(uint64_t a, uint64_t b, uint64_t) {
  driver->SetRecalibratedApsRawOffsetValue(static_cast<short>(Signed(a)),
                                           static_cast<short>(Signed(b)), 25.0f, 0, 0, 0, true);
  return 0;
}

uint64_t InfoStep(uint64_t, uint64_t, uint64_t) { return static_cast<uint32_t>(driver->Info()); }

/// The dump on this task's stack: how deep this step's frame lies and the deepest the dump goes,
/// in bytes from the stack's top (0, 0 where the kernel keeps no painted stack for the task).
uint64_t InfoStackStep(uint64_t, uint64_t, uint64_t) {
  const auto* task = static_cast<const rtxc::Task*>(rtxc_task_tcb(KS_inqtask()));
  if (task->stack == nullptr || task->stack_size == 0) return 0;
  // Paint what lies below this frame again, so that the mark is the dump's alone.
  volatile std::byte here{};
  const auto* frame = const_cast<const std::byte*>(&here);
  constexpr size_t kMargin = 256;
  for (std::byte* p = task->stack; p + sizeof rtxc::kStackFill <= frame - kMargin;
       p += sizeof rtxc::kStackFill) {
    std::memcpy(p, &rtxc::kStackFill, sizeof rtxc::kStackFill);
  }
  const auto depth = static_cast<int32_t>(task->stack + task->stack_size - frame);
  (void)driver->Info();
  return Pack(depth, static_cast<int32_t>(rtxc_task_stack_watermark(KS_inqtask())));
}

/// One stabilisation frame of a camera: the measurement frame read and both positions from it,
/// the stabiliser moved and the focus moved, the targets alternating frame by frame so that every
/// move sends. `alternateRinging` alternates the focus step between 40 µm and 0.5 µm, changing the
/// ringing mode with every step; otherwise the focus steps by 40 µm each frame.
uint32_t FrameCycle(CAutoFocusAD5844& d, unsigned frame, bool alternateRinging) {
  d.OisTriggerPositionRead();
  if (KS_waitt(d.AsyncSemaphoreGet(), 100) != RC_GOOD) return 1;
  int x = 0, y = 0, z = 0, lx = 0, ly = 0, out = 0;
  (void)d.OisGetPosition(&x, &y, false);
  d.APSDeltaGetPosition(&z, x, y, 0.0f, false, false);
  const bool odd = (frame & 1) != 0;
  (void)d.OisMoveToPosition(odd ? 12800 : -7680, odd ? -7680 : 12800, &lx, &ly);
  // 80 and 120 µm, or each followed by a step of 0.5 µm (a few counts).
  static constexpr int kAlternating[] = {20480, 20608, 30720, 30848};
  const int focus = alternateRinging ? kAlternating[frame % 4] : (odd ? 20480 : 30720);
  d.APSMoveToPositionOL(focus, &out);
  return 0;
}

/// Frames so far, so that the targets keep alternating from one step to the next.
unsigned framesRun = 0;

/// a: frames, b: 1 to change the ringing mode with each focus step. Failed frame reads.
uint64_t CycleStep(uint64_t frames, uint64_t alternate, uint64_t) {
  uint64_t failed = 0;
  for (uint64_t i = 0; i < frames; ++i) failed += FrameCycle(*driver, framesRun++, alternate != 0);
  return failed;
}

/// Six cameras: an AD5844 at each strap of buses 0, 2 and 3, calibrated.
CAutoFocusAD5844* six[6] = {};

uint64_t SixStep(uint64_t, uint64_t, uint64_t) {
  const q6isp::sOisCalData ois = drv_test::StabiliserCalibration(changes);
  const q6isp::sApsCalData aps = drv_test::FocusCalibration(changes);
  const uint32_t buses[] = {0, 2, 3};
  for (size_t i = 0; i < 6; ++i) {
    delete six[i];
    CSMBusController* bus = CSystemConfigurator::instance->SMBInstanceGet(buses[i / 2]);
    const bool alternate = (i & 1) != 0;
    six[i] = new CAutoFocusAD5844("AFDrv", nullptr, bus, alternate ? 0x1C : 0x3C, alternate);
    six[i]->OisCalibrationDataSet(&ois);
    six[i]->APSCalibrationDataSet(&aps);
    six[i]->TemperatureSet(25.0f);
  }
  return 0;
}

/// a: frames, b: frames a second. Each frame all six cameras' cycles, then a wait for the next
/// frame's start. Failed frame reads.
uint64_t RunStep(uint64_t frames, uint64_t rate, uint64_t) {
  const uint64_t start = IspTimeCodeGet();
  const uint64_t perFrame = IspTimestampFrequency() / (rate == 0 ? 1 : rate);
  uint64_t failed = 0;
  for (unsigned i = 0; i < frames; ++i) {
    for (CAutoFocusAD5844* camera : six) failed += FrameCycle(*camera, i, false);
    const uint64_t next = start + (i + 1) * perFrame, now = IspTimeCodeGet();
    if (next > now) {
      const auto ms = static_cast<uint32_t>((next - now) * 1000 / IspTimestampFrequency());
      if (ms != 0) KS_delay(0, rtxc_timer_convert_ms_to_ticks(ms));
    }
  }
  return failed;
}

/// The estimate read from the chip: the feedback position and the linear position packed (Q8 µm).
uint64_t FeedbackStep(uint64_t, uint64_t, uint64_t) {
  driver->APSDeltaGetPosition(nullptr, 0, 0, 0.0f, true, false);
  CAutoFocusApsMetaDataSample sample{};
  driver->APSInternalDataGet(&sample);
  return Pack(static_cast<int32_t>(driver->APSGetLastZFeedbackValue()), sample.word[4]);
}

/// a: drive, taken as the last one without a write. The self-coupling term of an estimate of the
/// last frame, Q8 counts.
uint64_t SelfCouplingStep(uint64_t drive, uint64_t, uint64_t) {
  driver->ApsSetRawActuatorValueManual(static_cast<short>(Signed(drive)));
  driver->APSDeltaGetPosition(nullptr, 0, 0, 0.0f, false, false);
  CAutoFocusApsMetaDataSample sample{};
  driver->APSInternalDataGet(&sample);
  return static_cast<uint32_t>(sample.word[12]);
}

/// a: swap. The drives near and at the calibrated stop, packed.
uint64_t StopDrivesStep(uint64_t swap, uint64_t, uint64_t) {
  short nearDrive = 0, stopDrive = 0;
  (void)driver->ApsGetBzNearEndStop(&nearDrive, &stopDrive, swap != 0);
  return Pack(nearDrive, stopDrive);
}

/// a: the lens position at the bottom stop, µm x 1000, signed. The offset estimate that follows,
/// µm x 1000.
uint64_t BottomStopStep(uint64_t z, uint64_t, uint64_t) {
  driver->ApsSetZOffsetBottomStop(static_cast<float>(static_cast<double>(Signed(z)) / 1000.0));
  float total = 0.0f;
  driver->ApsGetZOffsetEst(&total, nullptr, nullptr);
  return static_cast<uint32_t>(static_cast<int32_t>(std::lround(total * 1000.0f)));
}

/// a: the closed loop's effort (Q8 µm), signed. The drive written and the drive value, packed.
uint64_t ClosedLoopStep(uint64_t effort, uint64_t, uint64_t) {
  int out = 0;
  driver->APSMoveToPosition(static_cast<int>(Signed(effort)), &out);
  short drive = 0;
  driver->APSGetRawActuatorValue(&drive);
  return Pack(drive, out);
}

/// a: the velocity open loop's target (Q8 µm), signed. The drive written and the drive value.
uint64_t VelocityStep(uint64_t z, uint64_t, uint64_t) {
  int out = 0;
  driver->APSMoveToPositionVelOL(static_cast<int>(Signed(z)), &out);
  short drive = 0;
  driver->APSGetRawActuatorValue(&drive);
  return Pack(drive, out);
}

constexpr DrvStep kRows[] = {
    {"adfeed", &FeedbackStep},    {"adself", &SelfCouplingStep}, {"adstops", &StopDrivesStep},
    {"adbesc", &BottomStopStep},  {"adclosed", &ClosedLoopStep}, {"advel", &VelocityStep},
    {"adcycle", &CycleStep},      {"adsix", &SixStep},           {"adrun", &RunStep},
    {"adchange", &ChangeStep},    {"adflim", &FocusLimitsStep},  {"adlogic", &LogicalStep},
    {"adarc", &RingingStep},      {"adinfo", &InfoStep},         {"adrawoff", &RawOffsetStep},
    {"adoptic", &OpticalStep},    {"adinfost", &InfoStackStep},  {"adprobe", &ProbeStep},
    {"addummy", &DummyStep},      {"adoiscal", &OisCalStep},     {"adapscal", &ApsCalStep},
    {"adstart", &StartStep},      {"adpos", &PositionStep},      {"addrive", &DriveStep},
    {"adtemp", &TemperatureStep}, {"adtsd", &ThermalStep},       {"adgrav", &GravityStep},
    {"adol", &OpenLoopStep},      {"adois", &OisMoveStep},       {"adoisrd", &OisReadStep},
    {"adnotch", &NotchStep},      {"addecode", &DecodeStep},     {"adcoil", &CoilStep},
    {"adlimit", &LimitedStep},    {"adinter", &InteractionStep}, {"adil", &InnerLoopStep},
    {"adpark", &ParkStep},
};

}  // namespace

DRV_STEPS(ad584x, kRows);
