// The phase-detection filter's steps: its setters as the channel controller calls them, and the
// results it posts to the AF filter, read from a pipe and pool bound where the AF filter's would
// be.
#include <cstdint>
#include <cstring>

#include "q6isp/filters/Algorithm/AF/tests/focus_graph.h"
#include "q6isp/filters/PDAF/CPDAF.h"
#include "q6isp/filters/PDAF/CPDAFResult.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorUnit.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CPipe.h"

namespace {

constexpr size_t kResultBuffers = 4;

/// An uncalibrated unit: zero gains and crosstalk.
constinit PDAF::SensorUnit uncalibrated{};
CPipe* results[CPDAF::kChannels] = {};
CBufferPool* resultPool = nullptr;

CPDAF* Filter() {
  return focus_test::Graph() != nullptr ? static_cast<CPDAF*>(focus_test::Graph()->pdaf())
                                        : nullptr;
}

uint64_t Answer(int result) { return static_cast<uint64_t>(static_cast<int64_t>(result)); }

/// a: property, b: value (32 bits, signed values as their two's complement), c: channel.
uint64_t PropertyStep(uint64_t id, uint64_t value, uint64_t channel) {
  CPDAF* pdaf = Filter();
  if (pdaf == nullptr) return ~uint64_t{0};
  return Answer(
      pdaf->PropertyWrite(channel, static_cast<uint32_t>(id), static_cast<uint32_t>(value), -1));
}

/// a: channel, b: descriptor identifier (one without a descriptor: none), c: 1 photo. Whether the
/// channel is enabled afterwards.
uint64_t ConfigureStep(uint64_t channel, uint64_t descriptor, uint64_t photo) {
  CPDAF* pdaf = Filter();
  if (pdaf == nullptr) return ~uint64_t{0};
  const PDAF::SensorDescr* descr = PDAF::SensorDescr::Get(static_cast<int32_t>(descriptor));
  PDAF::Sensor sensor{};
  sensor.descr = descr;
  sensor.unit = &uncalibrated;
  sensor.width = descr != nullptr ? descr->sizeX : 0;
  sensor.height = descr != nullptr ? descr->sizeY : 0;
  sensor.binX = sensor.binY = 1;
  sensor.isPhoto = static_cast<int32_t>(photo);
  const int result = pdaf->configure(channel, sensor);
  if (result != 0) return Answer(result);
  return pdaf->isEnabled(channel) ? 1 : 0;
}

/// a: channel. Binds a result pipe and a pool of result buffers to the channel's output 0.
uint64_t BindStep(uint64_t channel, uint64_t, uint64_t) {
  CPDAF* pdaf = Filter();
  if (pdaf == nullptr || channel >= CPDAF::kChannels) return ~uint64_t{0};
  if (resultPool == nullptr) {
    static constexpr vrn::PlaneFormat kPlane{.size = sizeof(CPDAFResult)};
    resultPool = new CBufferPoolStatic("PDAFResults", pdaf, kResultBuffers, {&kPlane, 1});
  }
  if (results[channel] == nullptr) {
    results[channel] = new CPipe("PDAF2CAF", pdaf, 8);
    results[channel]->AttachFilter(CPipe::AnonymousConsumer());  // the steps take the results
  }
  return Answer(pdaf->BindOutput(channel, 0, 0, results[channel]) |
                pdaf->BindBufferPool(channel, 0, 0, resultPool));
}

/// a: channel. The oldest result posted: bit 63 set when there is one, bits 0-7 the status,
/// 8-23 the position, 24-39 the goal, 40-47 the hint-mute flag, 48-55 the first byte of the debug
/// record, 56-62 the debug record's second byte's low bits. 0 when none waits.
uint64_t ResultStep(uint64_t channel, uint64_t, uint64_t) {
  if (channel >= CPDAF::kChannels || results[channel] == nullptr) return 0;
  vrnMsg message{};
  if (results[channel]->Pend(&message, os::kNoWait) != 0) return 0;
  uint64_t answer = 0;
  for (CBuffer* buffer : message.References()) {
    if (buffer == nullptr) continue;
    const auto& result = *reinterpret_cast<const CPDAFResult*>(buffer->DataGet(0).data());
    answer = uint64_t{1} << 63 | uint64_t{result.status & 0xFF} | uint64_t{result.focusPos} << 8 |
             uint64_t{result.focusPosGoal} << 24 | uint64_t{result.muteFocusHint} << 40 |
             uint64_t{std::to_integer<uint8_t>(result.debugMetadata[0])} << 48;
    buffer->Release();
  }
  return answer;
}

/// a: channel, b: weighted windows (the first b of 16), c: 1 to wait. Windows of 100 × 100 on
/// a diagonal.
uint64_t UserROIStep(uint64_t channel, uint64_t weighted, uint64_t wait) {
  CPDAF* pdaf = Filter();
  if (pdaf == nullptr) return ~uint64_t{0};
  q6isp::wire::sCIspRectNormalized windows[CPDAF::kUserWindows]{};
  uint8_t weights[CPDAF::kUserWindows] = {};
  for (size_t k = 0; k < CPDAF::kUserWindows; ++k) {
    windows[k] = {static_cast<uint16_t>(50 * k), static_cast<uint16_t>(50 * k), 100, 100};
    weights[k] = k < weighted ? 1 : 0;
  }
  return Answer(pdaf->setUserDefinedROI(channel, windows, weights, wait != 0));
}

/// a: channel, b: mask, c: 1 to set, 0 to clear.
uint64_t DebugStep(uint64_t channel, uint64_t mask, uint64_t enable) {
  CPDAF* pdaf = Filter();
  if (pdaf == nullptr) return ~uint64_t{0};
  return Answer(pdaf->setDebug(channel, static_cast<unsigned>(mask), enable != 0));
}

/// a: channel. focusHint without waiting.
uint64_t HintStep(uint64_t channel, uint64_t, uint64_t) {
  CPDAF* pdaf = Filter();
  return pdaf == nullptr ? ~uint64_t{0} : Answer(pdaf->focusHint(channel));
}

constexpr DrvStep kRows[] = {
    {"pdafprop", &PropertyStep}, {"pdafcfg", &ConfigureStep}, {"pdafbind", &BindStep},
    {"pdafres", &ResultStep},    {"pdafroi", &UserROIStep},   {"pdafdbg", &DebugStep},
    {"pdafhint", &HintStep},
};

}  // namespace

DRV_STEPS(pdaf, kRows);
