// The phase-detection filter: one multi-filter task for all six camera channels. Per frame it takes
// a channel's focus-pixel buffers and metadata, has the channel's PDAF::Channel measure them on the
// pixel-engine task pool, and posts the channel's result as a CPDAFResult to the AF filter. The
// channel controller drives it through the setters below, each of which posts one command to the
// filter's task; only the filter's task touches the channels.
//
// Setters take channels 0 to 5 and refuse any other with -1 before posting anything: the filter's
// per-channel tables hold six entries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/filters/PDAF/pdaf_commands.h"
#include "q6isp/wire/pdaf_properties.h"
#include "vrn/core/CFilter.h"

namespace q6isp::wire {
struct sCIspCmdVelmoChAFFocusNow;
}

/// Which camera of a multi-camera group runs phase detection.
enum PDAFMultiCamBehavior : uint32_t {
  UNSET = 0,
  MASTER_ONLY = 1,
  WIDE_ONLY = 2,
  TELE_ONLY = 3,
  NONE = 4,
  ANY = 5,
  ALL = 6,
  WIDE_MASTER = 7,
};

namespace q6isp {
struct sMetaData;
}

namespace PDAF {
struct FilterCommands;
struct Output;
class Channel;
class ROIManager;
namespace PixelEngine {
class TaskPool;
}
}  // namespace PDAF

class CPDAF : public CMultiFilter {
 public:
  static constexpr size_t kChannels = 6;
  static constexpr size_t kInputPorts = 3, kOutputPorts = 2, kPools = 1;
  static constexpr size_t kStackSize = 8192;
  static constexpr int kPriority = 122;
  static constexpr size_t kUserWindows = 16;

  CPDAF(const char* name, CObject* parent, int priority, size_t channels);
  ~CPDAF() override;

  /// Code 0; `timeout` as Cmd takes it, -1 waits without limit.
  int PropertyWrite(size_t channel, uint32_t id, uint32_t value, int timeout);
  /// Code 1; on success `*value` holds the record's value field.
  int PropertyRead(size_t channel, uint32_t id, uint32_t* value);
  /// Code 2: the back channel's remote-request set-up changed.
  int rpcSetupChanged();
  /// Code 3: the default behaviour.
  int setMultiCamBehavior(PDAFMultiCamBehavior behavior);
  /// Code 4, at channel configuration.
  int configure(size_t channel, const PDAF::Sensor& sensor);
  /// Code 5: the user's 16 AF windows and their weights.
  int setUserDefinedROI(size_t channel, const q6isp::wire::sCIspRectNormalized* windows,
                        const uint8_t* weights, bool wait);
  /// Code 6.
  int setVisibleRect(size_t channel, const q6isp::wire::sCIspRectNormalized& rect, bool wait);
  /// Code 7, without waiting.
  int focusHint(size_t channel);
  /// Code 8, without waiting.
  int focusNow(size_t channel, const q6isp::wire::sCIspCmdVelmoChAFFocusNow& command);
  /// Code 9, without waiting: 36 bytes of `data`.
  int control(size_t channel, uint32_t size, const uint8_t* data);
  /// Code 10: ORs `mask` into the channel's debug mask when `enable`, else clears it.
  int setDebug(unsigned long channel, unsigned int mask, bool enable);

  /// Whether the channel was configured with a sensor that has phase detection. Read from the
  /// caller's task without a command.
  bool isEnabled(size_t channel) const;

  int Info() const override;

  /// What the filter keeps (pdaf_filter_state.h).
  struct State;

 protected:
  void Started() override;
  void Stopped() override;
  void ChannelStarted(size_t channel) override;
  void ChannelStopped(size_t channel) override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;
  int SignalProcessor(os::Semaphore semaphore) override;

 private:
  friend struct PDAF::FilterCommands;

  static bool ChannelValid(size_t channel) { return channel < kChannels; }

  // Commands (pdaf_filter_commands.cpp, pdaf_frame_intake.cpp).
  void ConfigureChannel(size_t channel, const PDAF::Sensor& sensor);
  // Frame intake (pdaf_frame_intake.cpp).
  bool PrepareChannel(size_t channel, const q6isp::sMetaData& metadata);
  void applyMultiCamBehavior(size_t channel, const q6isp::sMetaData& metadata);
  void fetchObjects(size_t channel, const q6isp::sMetaData& metadata, const size_t* cameras,
                    const float* scales, size_t count);
  /// The first candidate camera with a recent ROI node (read into the state), or `count`.
  size_t TakeObjectNode(const size_t* cameras, size_t count, uint64_t& nodeIndex);
  /// Reads the camera's saliency node into the state; whether it is recent enough to use.
  bool FreshSaliency(size_t camera);
  void PostFocusRect(size_t channel);
  // Results (pdaf_output.cpp).
  void PostResult(size_t channel);
  void postOutputToCAF(size_t channel, bool flag, const PDAF::Output& output,
                       const q6isp::wire::sCIspCmdVelmoChAFFocusNow& focusNow);
  void postOutputMultiCam();
  void PostRecordedROIs(size_t channel, const PDAF::Output& output);
  void PrintTraces(size_t channel, uint32_t mask);
  void PrintResult(size_t channel, const char* label, const PDAF::Output& output,
                   const q6isp::sMetaData* dropped) const;

  State* state_ = nullptr;
};
