// The blur metric's output to the focus filter, as the image flow binds it: the channel's
// blur-metric filter sends each result into the focus filter's blur input, and the focus filter's
// copy, which its next frame uses, is put where the host can read it.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "hal/memory.h"
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_graph.h"
#include "q6isp/filters/Algorithm/BlurM/CBlurM.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/wire/blur_metric.h"
#include "vrn/core/CPipe.h"
#include "vrn/link/CSharedMemory.h"

namespace {

constexpr uint64_t kNoFilter = UINT64_MAX;
/// The focus filter's input port of the blur-metric results.
constexpr size_t kBlurPort = 3;
constexpr size_t kPipeDepth = 3;

constinit hal::Address copyArea;

/// a: channel. Binds the blur-metric filter's output to the focus filter's blur input, after the
/// blur-metric set-up step; 0, or kNoFilter.
uint64_t BindStep(uint64_t channel, uint64_t, uint64_t) {
  auto* focus = static_cast<CAFVelmo*>(focus_test::Graph()->af());
  auto* blur = static_cast<CBlurM*>(focus_test::Graph()->blurM(channel));
  if (focus == nullptr || blur == nullptr) return kNoFilter;
  auto* pipe = new CPipe("BlurM2CAF", focus_test::Graph(), kPipeDepth);
  if (focus->BindInput(channel, kBlurPort, 0, pipe) != 0) return kNoFilter;
  return static_cast<uint32_t>(blur->BindOutput(0, pipe));
}

/// a: channel. The device address of a copy of the focus filter's blur-metric output, or 0.
uint64_t CopyStep(uint64_t channel, uint64_t, uint64_t) {
  auto* focus = static_cast<CAFVelmo*>(focus_test::Graph()->af());
  const q6isp::wire::sBlurMOutput* output =
      focus != nullptr ? focus->BlurMOutputGet(channel) : nullptr;
  if (output == nullptr) return 0;
  if (!copyArea) copyArea = CSharedMemory::instance->Malloc(sizeof *output, 0);
  const auto bytes = hal::Resolve(copyArea, sizeof *output);
  if (!bytes) return 0;
  std::memcpy(bytes->data(), output, sizeof *output);
  const auto device = hal::Translate(copyArea);
  return device ? device->value() : 0;
}

constexpr DrvStep kRows[] = {
    {"afblurin", &BindStep},
    {"afblurcp", &CopyStep},
};

}  // namespace

DRV_STEPS(blurcopy, kRows);
