// The video and still flows' double for the graph test image: the pins that the graph binds
// (inputs 0-2, outputs 0-6 and pools 0-27 of port 0 of each channel), the flow commands that
// algorithm control sends (SetupFlow, StartFlow, StopFlow, ExitFlow, UpdateInputConfig, with the
// last record of each kept for the scenarios), and per frame on input 0.0 one algorithm-data
// carrier on output 0.1: a buffer of pool 0.6 whose 15 references hold a buffer of the double's own
// in each slot that the flow control names, with its `sFlowAlgDataRecord`. It checks each frame
// against what the frame-history double sent: buffers 0-2 the same, 3-13 empty, and an
// `sFrameExtraInfo` whose frame number, size, bank and capture mode are copied and every other
// byte 0. While the flow control's hold is set, the double keeps the frame in hand and takes no
// other message, commands included, so its input pipe fills: release the hold before the channel
// stops.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/common/imageflow/flow_line.h"
#include "q6isp/common/imageflow/tests/graph_doubles.h"
#include "q6isp/filters/AlgoControl/flow_commands.h"
#include "vrn/os/os.h"

class CBuffer;
class CBufferPoolStatic;

namespace graph_test::doubles {

class ChronelDouble;

/// What the flow double counted of a channel's frames.
struct FlowCounts {
  uint32_t frames;           ///< Messages taken from input 0.0.
  uint32_t framesAsSent;     ///< Of them, with buffers and frame record as the frame history sent.
  uint32_t carriersPosted;   ///< Carriers that output 0.1 took.
  uint32_t carriersRefused;  ///< Refused by output 0.1, or without a carrier buffer.
};
static_assert(sizeof(FlowCounts) == 16);

class VideoFlowDouble final : public CVideoFlowQ8 {
 public:
  static constexpr size_t kInputPins = 3, kOutputPins = 7, kPoolPins = 28;
  static constexpr size_t kCarrierSlots = 15;
  static constexpr size_t kMessageBuffers = 14;

  /// The graph's flows, as its creation table makes them: the first the running image's
  /// VideoFlow(), the second its StillFlow(); both check the frames of its Chronel().
  VideoFlowDouble(const char* name, CObject* parent, int priority, size_t, size_t);
  /// One of a test's own: `target` (kVideoFlow or kStillFlow) as the call record names it, checking
  /// the frames of `source`.
  VideoFlowDouble(const char* name, CObject* parent, int priority, Target target,
                  const ChronelDouble* source);
  ~VideoFlowDouble() override;

  void SetVIODownScaleFactor(unsigned int factor, unsigned long ch) override;

  Target target() const { return target_; }
  const FlowCounts& counts(size_t ch) const { return counts_[ch]; }
  const sFlowBaseSetupInfo& setup(size_t ch) const { return setup_[ch]; }
  const sFlowBaseStartInfo& start(size_t ch) const { return start_[ch]; }
  const sFlowBaseInputConfig& input(size_t ch) const { return input_[ch]; }
  /// Whether every buffer that the double put in a carrier is back.
  bool ReferencesBack() const;
  /// The hold was released: the frame in hand goes on.
  void Resume() { os::Signal(resume_); }

 protected:
  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  void Started() override;
  void Stopped() override;
  void ChannelStarted(size_t ch) override;
  void ChannelStopped(size_t ch) override;

 private:
  void Note(size_t ch, Op op, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) const;
  void Setup(const sFlowSetupCommand& command);
  void CheckFrame(size_t ch, std::span<CBuffer*> buffers, std::span<const std::byte> extra);
  void PostCarrier(size_t ch, uint32_t frameNumber);

  const Target target_;
  const ChronelDouble* const source_;
  std::array<FlowCounts, kChannels> counts_{};
  std::array<sFlowBaseSetupInfo, kChannels> setup_{};
  std::array<sFlowBaseStartInfo, kChannels> start_{};
  std::array<sFlowBaseInputConfig, kChannels> input_{};
  os::Semaphore resume_ = 0;
  CBufferPoolStatic* references_ = nullptr;
};

/// The running image's video ("VFlow") and still ("SFlow") flow doubles; null before the back end.
VideoFlowDouble* VideoFlow();
VideoFlowDouble* StillFlow();

}  // namespace graph_test::doubles
