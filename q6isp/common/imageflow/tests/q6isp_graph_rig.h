// Board 174 with the graph test image, for its scenarios: the camera board, the back channel's
// host, the host's camera client, and the debug agent's client with the harness's steps over it;
// the ISP's whole register window, and in the peer window the PMP and id-clear registers with the
// ISP's power domains at kPmuBase. The configuration block's sensor-interface queue chains are
// read through `camera.configuration()`.
#pragma once

#include <cstdint>

#include "q6isp/common/imageflow/tests/graph_doubles.h"
#include "q6isp/common/imageflow/tests/graph_steps.h"
#include "q6isp/common/imageflow/tests/q6isp_graph.h"
#include "q6isp/tests/support/camera_image_scenario.h"

namespace graph_test {

using test_support::kMsBESetupSource;
using test_support::kPmuBase;

class GraphScenario : public test_support::CameraImageScenario {
 protected:
  GraphScenario() : CameraImageScenario(kImageName) {}

  /// Boots the image and waits until its rows have built, the controller is on and the harness
  /// answers. A row that fails ends the scenario with the boot's log.
  void Boot() { BootUntil(kReady, kNotBuilt, "the graph image's boot rows"); }

  // The doubles, through the shell's steps.

  /// The sensor that channel `ch`'s capture double reports; one with focus and phase detection
  /// gets an AFE processing filter from the graph.
  void SetSensor(uint64_t ch, bool present, bool focusCapable, bool phaseDetection = false) {
    const uint64_t flags = sensor_word::kPresent.of(present) |
                           sensor_word::kFocusCapable.of(focusCapable) |
                           sensor_word::kPhaseDetection.of(phaseDetection);
    Expect(Step("rgsensor", ch, flags, 0));
  }
  /// Channel `ch`'s current sensor configuration and the AFE buffer size of every configuration.
  void SetConfiguration(uint64_t ch, uint32_t index, uint64_t afeBufferSize) {
    Expect(Step("rgconfig", ch, index, afeBufferSize));
  }
  /// The size and raw format of channel `ch`'s frames.
  void SetFrameSize(uint64_t ch, uint16_t width, uint16_t height, uint8_t pixelFormat = 1) {
    Expect(Step("rgsize", ch, width | uint64_t{height} << 16, pixelFormat));
  }
  /// Channel `ch`'s frame stream, which starts with the channel: `count` frames at `fps`.
  void SetStream(uint64_t ch, uint32_t fps, uint32_t count, const doubles::FrameStream& fields) {
    const uint64_t word = stream_word::kOption.of(fields.option) |
                          stream_word::kFrameKind.of(fields.frameKind) |
                          stream_word::kSyncGroupSize.of(fields.syncGroupSize) |
                          stream_word::kCaptureMode.of(fields.captureMode) |
                          stream_word::kLiveSemaphore.of(fields.liveSemaphore != 0);
    Expect(Step("rgstream", ch, fps | uint64_t{count} << 32, word));
  }
  /// The video-flow double's carrier slots, and whether it holds its input.
  void SetFlow(uint16_t carrierSlots, bool hold) { Expect(Step("rgflow", carrierSlots, hold)); }
  /// What the frame-history double counted of channel `ch`'s frames since its stream started.
  uint64_t Frames(uint64_t ch, FrameCount which) {
    return Step("rgframes", ch, static_cast<uint64_t>(which));
  }
  /// What the flow double `flow` (kVideoFlow or kStillFlow) counted of channel `ch`'s frames.
  uint64_t FlowFrames(doubles::Target flow, uint64_t ch, FlowCount which) {
    return Step("rgvflow", static_cast<uint64_t>(flow), ch, static_cast<uint64_t>(which));
  }
  /// A field of the last flow commands that `flow` took for channel `ch`.
  uint64_t FlowSetup(doubles::Target flow, uint64_t ch, FlowField field) {
    return Step("rgsetup", static_cast<uint64_t>(flow), ch, static_cast<uint64_t>(field));
  }
  /// How many calls of `op` the doubles of `target` took for channel `ch` (any by default).
  uint64_t Calls(doubles::Target target, doubles::Op op, uint64_t ch = kAnyChannel) {
    return Step("rgcount", What(target, op), ch);
  }
  /// Argument `n` of the last such call; kNoCall when there was none.
  uint64_t LastArgument(doubles::Target target, doubles::Op op, uint64_t ch, uint64_t n) {
    return Step("rgarg", What(target, op), ch, n);
  }
  void ClearCalls() { Expect(Step("rgclear")); }
  /// Whether every buffer that the frame-history and flow doubles drew from pools of their own is
  /// back (the graph's pools are the graph's to judge).
  bool DoublesBuffersBack() { return Step("rgback") == kDoublesBuffersBack; }

 private:
  static void Expect(uint64_t result) { EXPECT_EQ(result, 0u) << "a shell step refused"; }
};

}  // namespace graph_test
