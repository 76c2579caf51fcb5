// The capture stand-in's steps: the actuator found and woken, a lens request as a focus result
// carries it, the focus records of a frame, and what the frames carry: bracket capture, frame rate,
// a stuck lens.
#include <cstdint>
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_capture_stand_in.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_harness.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/link/host_memory.h"

namespace {

/// The actuator driver's identity, 0 for none.
uint64_t AttachStep(uint64_t, uint64_t, uint64_t) {
  return focus_test::Capture()->AttachActuator();
}

/// a: logical position, b: the request's 32-bit id. A focus result asking for that position.
uint64_t RequestStep(uint64_t position, uint64_t id, uint64_t) {
  q6isp::sAFMetaData result{};
  result.position = static_cast<uint16_t>(position);
  result.lensRequest = 1;
  result.requestCount = static_cast<uint16_t>(id);
  result.requestIdHigh = static_cast<uint16_t>(id >> 16);
  focus_test::Capture()->Apply(result);
  return 0;
}

/// a: the time code of the frame's exposure start. The frame's echo (focus_test::echo).
uint64_t FrameStep(uint64_t exposureStart, uint64_t, uint64_t) {
  // A frame's record, not on the debug agent's stack.
  static q6isp::sMetaData meta;
  std::memset(&meta, 0, sizeof meta);
  focus_test::Capture()->FillFrame(meta, exposureStart);
  const q6isp::sAFMetaData& echo = meta.focus.result;
  return focus_test::echo::Pack(echo.position, echo.requestCount, echo.focusRequestWord,
                                echo.lensMoving);
}

/// a: bracket-capture mode, b: bracket-frame word (16 bits), c: capture-done flag. The bracket
/// capture that the following frames carry.
uint64_t BracketFrameStep(uint64_t mode, uint64_t frameWord, uint64_t done) {
  focus_test::Capture()->BracketSet(static_cast<uint32_t>(mode), static_cast<int16_t>(frameWord),
                                    static_cast<uint8_t>(done));
  return 0;
}

/// a: 1 sticks the lens, so that no focus result is applied and echoed; 0 frees it.
uint64_t LensStuckStep(uint64_t stuck, uint64_t, uint64_t) {
  focus_test::Capture()->LensStuckSet(stuck != 0);
  return 0;
}

/// a: the frame rate of the following frames, 8.8 frames a second.
uint64_t FrameRateStep(uint64_t rate, uint64_t, uint64_t) {
  focus_test::Capture()->FrameRateSet(static_cast<uint16_t>(rate));
  return 0;
}

/// a: the device address of a FrameExchange, b: its size. The posted:: bits.
uint64_t AFFrameStep(uint64_t address, uint64_t size, uint64_t) {
  const auto lent = vrn::ResolveHostMemory(hal::Address(address), size);
  if (!lent || lent->size() < sizeof(focus_test::FrameExchange))
    return focus_test::posted::kRefused;
  auto* exchange = base::View<focus_test::FrameExchange>(*lent);
  return focus_test::Capture()->Frame(*exchange);
}

constexpr DrvStep kRows[] = {
    {"afattach", &AttachStep},  {"lensreq", &RequestStep},      {"frame", &FrameStep},
    {"afframe", &AFFrameStep},  {"bkframe", &BracketFrameStep}, {"lenstuck", &LensStuckStep},
    {"afrate", &FrameRateStep},
};

}  // namespace

DRV_STEPS(capture, kRows);
