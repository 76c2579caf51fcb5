// The rig package's steps: what the image's stand-ins hold, for the boot scenario and for the
// other packages' scenarios that judge the recording power supply and warp driver.
#include <cstdint>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/timer/CISPTimer.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/lens_motion/lens_motion_graph.h"
#include "q6isp/tests/support/power_supply_recorder.h"
#include "q6isp/tests/support/warp_recorder.h"

namespace {

CPowerSupplyRecorder& Supply() {
  return *static_cast<CPowerSupplyRecorder*>(CPowerSupply::instance);
}

/// Bit 0: the graph, 1: the configurator, 2: the power supply, 3: the warp recorder; the timers
/// lent and taken back in bits 8 and up: how many the configurator lent before it ran out.
uint64_t ReadyStep(uint64_t, uint64_t, uint64_t) {
  uint64_t bits = 0;
  if (lens_motion::Graph() != nullptr) bits |= 1u << 0;
  if (CSystemConfigurator::instance != nullptr) bits |= 1u << 1;
  if (CPowerSupply::instance != nullptr) bits |= 1u << 2;
  if (CObject::GetByName(CISPBESProcDrvRecorder::kName) != nullptr) bits |= 1u << 3;
  if (CSystemConfigurator::instance == nullptr) return bits;
  CISPTimer* lent[8] = {};
  uint64_t count = 0;
  while (count < 8 && (lent[count] = CSystemConfigurator::instance->ISPTimerGet()) != nullptr) {
    ++count;
  }
  for (uint64_t n = 0; n < count; ++n) CSystemConfigurator::instance->ISPTimerReturn(lent[n]);
  return bits | count << 8;
}

/// The power supply's recorded calls since the last "rgpwclr".
uint64_t PowerCountStep(uint64_t, uint64_t, uint64_t) { return Supply().CallCount(); }

/// a: index. The call's kind in bits 32-39, its output, mask or channel in bits 0-31.
uint64_t PowerCallStep(uint64_t index, uint64_t, uint64_t) {
  const CPowerSupplyRecorder::Call& call = Supply().CallAt(index);
  return uint64_t{call.kind} << 32 | call.output;
}

/// a: index. The call's value as f32 bits in bits 0-31, its argument in bits 32-63.
uint64_t PowerValueStep(uint64_t index, uint64_t, uint64_t) {
  const CPowerSupplyRecorder::Call& call = Supply().CallAt(index);
  uint32_t bits = 0;
  static_assert(sizeof bits == sizeof call.value);
  __builtin_memcpy(&bits, &call.value, sizeof bits);
  return uint64_t{static_cast<uint32_t>(call.argument)} << 32 | bits;
}

/// a: index. The call's fourth argument.
uint64_t PowerExtraStep(uint64_t index, uint64_t, uint64_t) { return Supply().CallAt(index).extra; }

/// a: index. The ISP time code of the call.
uint64_t PowerTimeStep(uint64_t index, uint64_t, uint64_t) {
  return Supply().CallAt(index).timeCode;
}

uint64_t PowerClearStep(uint64_t, uint64_t, uint64_t) {
  Supply().Clear();
  return 0;
}

/// a: ADC channel, b: the reading ManualConversionRead answers from now on.
uint64_t PowerAdcStep(uint64_t channel, uint64_t reading, uint64_t) {
  Supply().ConversionSet(static_cast<uint16_t>(channel), static_cast<uint16_t>(reading));
  return 0;
}

CISPBESProcDrvRecorder& Warp() {
  return *static_cast<CISPBESProcDrvRecorder*>(CObject::GetByName(CISPBESProcDrvRecorder::kName));
}

uint32_t FloatBits(float value) {
  uint32_t bits = 0;
  __builtin_memcpy(&bits, &value, sizeof bits);
  return bits;
}

/// The warp programmes the back end was given.
uint64_t WarpCountStep(uint64_t, uint64_t, uint64_t) { return Warp().CallCount(); }

/// a: programme. Bits 0-15 the warp count, 16-31 the rows a warp, 32 with distortion, 40-47 the
/// three values (a, b, command) one bit each.
uint64_t WarpArgsStep(uint64_t index, uint64_t, uint64_t) {
  const CISPBESProcDrvRecorder::WarpCall& call = Warp().CallAt(index);
  return (call.count & 0xFFFF) | uint64_t{call.band & 0xFFFF} << 16 |
         uint64_t{call.withDistortion} << 32 | uint64_t{call.a != 0} << 40 |
         uint64_t{call.b != 0} << 41 | uint64_t{call.command != 0} << 42;
}

/// a: programme. Input width and height in bits 0-31 and 32-63.
uint64_t WarpInputStep(uint64_t index, uint64_t, uint64_t) {
  const CISPBESProcDrvRecorder::WarpCall& call = Warp().CallAt(index);
  return call.inWidth | uint64_t{call.inHeight} << 32;
}

/// a: programme. Output width and height likewise.
uint64_t WarpOutputStep(uint64_t index, uint64_t, uint64_t) {
  const CISPBESProcDrvRecorder::WarpCall& call = Warp().CallAt(index);
  return call.outWidth | uint64_t{call.outHeight} << 32;
}

/// a: programme, b: warp, c: element 0-8. Its f32 bits.
uint64_t WarpMatrixStep(uint64_t index, uint64_t warp, uint64_t element) {
  const CISPBESProcDrvRecorder::WarpCall& call = Warp().CallAt(index);
  return FloatBits(call.warps[warp % CISPBESProcDrvRecorder::kMostWarps][element % 9]);
}

constexpr DrvStep kRows[] = {
    {"rgready", &ReadyStep},      {"rgpwcnt", &PowerCountStep}, {"rgpwcall", &PowerCallStep},
    {"rgpwval", &PowerValueStep}, {"rgpwext", &PowerExtraStep}, {"rgpwtime", &PowerTimeStep},
    {"rgpwclr", &PowerClearStep}, {"rgpwadc", &PowerAdcStep},   {"rgwcnt", &WarpCountStep},
    {"rgwargs", &WarpArgsStep},   {"rgwin", &WarpInputStep},    {"rgwout", &WarpOutputStep},
    {"rgwmat", &WarpMatrixStep},
};

}  // namespace

DRV_STEPS(rg, kRows);
