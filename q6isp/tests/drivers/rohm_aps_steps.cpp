// Steps over the ROHM closed-loop focus drivers: their probes, the calibration from the synthetic
// module's generator, the reset, position reads and estimates, and the open-loop moves. One
// driver at a time; positions in Q8 µm.
#include <array>
#include <bit>
#include <cstdint>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/FOCUS/rohm_aps/CAutoFocusROHM64303.h"
#include "q6isp/drivers/FOCUS/rohm_aps/CAutoFocusROHM64305.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/drivers/ois_interaction_case.h"
#include "q6isp/tests/drivers/rohm_aps_calibration.h"
#include "rtxc/rtxc.h"
#include "vrn/os/pools.h"

namespace {

CAutoFocusDevice* rohm = nullptr;
SEMA readDone = 0;
constexpr TICKS kReadTimeout = 10;

CSMBusController* Bus(uint64_t bus) {
  return CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus));
}

/// a: bus, b: 1 for the ROHM64303's probe, else the ROHM64305's. The driver's IDGet or 0.
uint64_t ProbeStep(uint64_t bus, uint64_t older, uint64_t) {
  delete rohm;
  const auto probe =
      older != 0 ? &CAutoFocusROHM64303::IsAttached : &CAutoFocusROHM64305::IsAttached;
  rohm = probe(Bus(bus), "AFDrvRohm", nullptr, nullptr, 0);
  if (rohm == nullptr) return 0;
  if (readDone == 0) readDone = CSemaphorePool::instance->Acquire();
  rohm->ApsContextSet(reinterpret_cast<void*>(readDone));
  return rohm->IDGet();
}

/// The generator's record for the driver found.
uint64_t CalibrateStep(uint64_t, uint64_t, uint64_t) {
  const q6isp::sApsCalData record = rohm->IDGet() == 0x64303 ? rohm_test::Rohm64303Calibration()
                                                             : rohm_test::Rohm64305Calibration();
  rohm->APSCalibrationDataSet(&record);
  return 0;
}

uint64_t ResetStep(uint64_t, uint64_t, uint64_t) { return rohm->Reset(); }

/// a: temperature in 1/256 °C. Triggers the sensor read and waits for it.
uint64_t ReadStep(uint64_t temperature, uint64_t, uint64_t) {
  rohm->TemperatureSet(static_cast<float>(static_cast<int64_t>(temperature)) / 256);
  KS_pend(readDone);
  rohm->APSTriggerPositionRead();
  return KS_waitt(readDone, kReadTimeout) != 0 ? 1 : 0;
}

/// a: calls, b: force. The estimate of the last call (Q8 µm).
uint64_t EstimateStep(uint64_t calls, uint64_t force, uint64_t) {
  int z = 0;
  for (uint64_t i = 0; i < calls; ++i) {
    if (rohm->IDGet() == 0x64303) {
      rohm->APSGetPosition(&z, 0, 0, 0.0F, force != 0);
    } else {
      rohm->APSDeltaGetPosition(&z, 0, 0, 0.0F, force != 0, false);
    }
  }
  return static_cast<uint32_t>(z);
}

/// The coil temperature (16.16 °C) of the last coil measurement.
uint64_t CoilStep(uint64_t, uint64_t, uint64_t) {
  int resistance = 0;
  int temperature = 0;
  rohm->ApsGetCoilTemp(&resistance, &temperature);
  return static_cast<uint32_t>(temperature);
}

/// a: target (Q8 µm). The drive value the open-loop move reports.
uint64_t OpenLoopStep(uint64_t z, uint64_t, uint64_t) {
  int drive = 0;
  rohm->APSMoveToPositionOL(static_cast<int>(static_cast<int64_t>(z)), &drive);
  return static_cast<uint32_t>(drive);
}

/// a: gravity in 1/256 g. The open-loop model's prediction for the last written code.
uint64_t PredictStep(uint64_t gz, uint64_t, uint64_t) {
  short code = 0;
  rohm->APSGetRawActuatorValue(&code);
  int z = 0;
  rohm->GetOLTargetPosition(code, &z, static_cast<float>(static_cast<int64_t>(gz)) / 256);
  return static_cast<uint32_t>(z);
}

/// a: gravity in 1/256 g, b: move.
uint64_t GravityStep(uint64_t gz, uint64_t move, uint64_t) {
  const float g = static_cast<float>(static_cast<int64_t>(gz)) / 256;
  return static_cast<uint32_t>(rohm->UpdateZGravity(g, move != 0));
}

uint64_t StandbyStep(uint64_t enter, uint64_t, uint64_t) { return rohm->Standby(enter != 0); }

/// A frame's start: the lens controller asks for the sensor frame.
[[gnu::noinline]] void RohmFrameRead() { rohm->APSTriggerPositionRead(); }

/// The frame's focus work once the frame is in: the estimate, then an open-loop move to `target`.
[[gnu::noinline]] int RohmFrameMove(int target) {
  int z = 0;
  rohm->APSDeltaGetPosition(&z, 0, 0, 0.0F, false, false);
  int drive = 0;
  rohm->APSMoveToPositionOL(target, &drive);
  return z;
}

/// a: frames, b: first target, c: second target (Q8 µm). Each frame reads the lens and moves to
/// the other target, so that every frame writes a new code; the move's write goes out before the
/// next frame. The estimate of the last frame.
uint64_t FrameCycleStep(uint64_t frames, uint64_t first, uint64_t second) {
  int z = 0;
  for (uint64_t i = 0; i < frames; ++i) {
    KS_pend(readDone);
    RohmFrameRead();
    if (KS_waitt(readDone, kReadTimeout) != 0) return 0xFFFFFFFF;
    const uint64_t target = i % 2 == 0 ? first : second;
    z = RohmFrameMove(static_cast<int>(static_cast<int64_t>(target)));
    KS_delay(0, 1);
  }
  return static_cast<uint32_t>(z);
}

/// a: the calibration's option byte, b: the interpolation factor in 1/256. The stabiliser
/// interaction of the shared case, as the bits of its float.
uint64_t InteractionStep(uint64_t option, uint64_t factor, uint64_t) {
  q6isp::sApsCalData record = rohm_test::Rohm64305Calibration();
  record.apsCalibrationOption = static_cast<uint8_t>(option);
  rohm->APSCalibrationDataSet(&record);
  rohm->OisInterOffsetSet(static_cast<float>(factor) / 256);
  const rohm_test::OisInteractionCase& c = rohm_test::kOisInteraction;
  const auto wide = std::bit_cast<sApsTilvarCalData>(std::to_array(c.wide));
  const auto tele = std::bit_cast<sApsTilvarCalData>(std::to_array(c.tele));
  rohm->APSSetB1B2(c.b1, c.b2);
  return std::bit_cast<uint32_t>(rohm->APSGetOisInterOffset(wide, tele, c.x, c.y, 7.0F, -7.0F));
}

constexpr DrvStep kRows[] = {
    {"rhprobe", &ProbeStep},  {"rhcal", &CalibrateStep},    {"rhreset", &ResetStep},
    {"rhread", &ReadStep},    {"rhest", &EstimateStep},     {"rhcoil", &CoilStep},
    {"rhol", &OpenLoopStep},  {"rhpred", &PredictStep},     {"rhgrav", &GravityStep},
    {"rhstby", &StandbyStep}, {"rhcycle", &FrameCycleStep}, {"rhinter", &InteractionStep},
};

}  // namespace

DRV_STEPS(rohm_aps, kRows);
