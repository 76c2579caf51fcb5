// The AI-camera filter: on each preview frame of a channel it finds faces, objects and the salient
// region with the neural engine's networks, follows them with the tracker, estimates face
// attributes and hands the result to the host (a metadata buffer on the channel's output pin) and
// to the region-of-interest service.
//
// Everything runs on the filter's task: commands, property writes, channel starts and stops and
// every frame of every channel, one at a time. Only the neural-engine client's callbacks run on the
// client's task: a completion signals a semaphore; a link-down marks the connection lost, wakes
// every wait and waits on the frame lock until no frame touches the shared block, which it then
// forgets unfreed. A frame whose network does not answer within 1,000 ticks is released unposted
// and processing goes on; after a lost connection frames are released until a channel start sets
// the networks up again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "vrn/core/CFilter.h"

class CBuffer;
struct sOmbrelIpcProgramCallParam;
namespace q6isp::wire {
struct sCIspDervoDebugTrkExtState;
}

/// The family's base: a multi-channel filter with one reserved value.
class CAICamProc : public CMultiFilter {
 public:
  /// Command codes of the filter's task.
  enum Command : int { kCmdPropertyWrite = 0, kCmdIgnored = 1 };

  CAICamProc(const char* name, CObject* parent, int priority, uint64_t reserved, size_t channels);

  /// Hands the write to the filter's task and waits until it is handled.
  int PropertyWrite(unsigned long channel, unsigned int id, unsigned int value);

 protected:
  struct PropertyArguments {
    uint64_t channel;
    uint32_t id;
    uint32_t value;
  };

  const uint64_t reserved_;  ///< Given at construction, not otherwise used.
};

class CAICamProcDervo2 : public CAICamProc {
 public:
  static constexpr size_t kMaxChannels = 6;
  static constexpr size_t kStackSize = 6144;
  static constexpr unsigned int kPostProcPipeDepth = 10;
  static constexpr int kGraphPriority = 123;

  struct ControlBlock;
  class Resource;
  struct ProcessingContext;

  CAICamProcDervo2(const char* name, CObject* parent, int priority, unsigned int reserved,
                   unsigned long channels);
  ~CAICamProcDervo2() override;

  /// Sets the network resources up: 0, 1 when they already were, -1 when the engine gave none.
  int Enable();
  /// 12,672 bytes, and the debug block rounded up to 64 while channel 0 records replay data.
  static size_t MetaDataSize();

  // The neural-engine client's callbacks; `filter` is this filter.
  static void NetProcDone(const sOmbrelIpcProgramCallParam* block, size_t length, void* filter);
  static void IpcDownCb(void* filter);

  int Info() const override;

 protected:
  void ChannelStarted(size_t channel) override;
  void ChannelStopped(size_t channel) override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  void DataProcessor(size_t input, std::span<std::byte> payload) override;
  int CmdProcessor(int kind, size_t length, size_t replyCapacity, void* arguments) override;

 private:
  friend class AICamPropertyTable;

  // The frame's stages (aicam_frame.cpp, aicam_detection.cpp, aicam_tracking.cpp,
  // aicam_attributes.cpp, aicam_frame_done.cpp).
  void PreProcessor(ProcessingContext& context);
  void DetPostProcessor2(ProcessingContext& context, bool detectionRan, bool saliencyRan);
  bool TrkPreProcessor(ProcessingContext& context);
  void TrkPostProcessor(ProcessingContext& context);
  bool AttrPreProcessor(ProcessingContext& context);
  void AttrPostProcessor(ProcessingContext& context);
  void FrameDone(ProcessingContext& context);
  void SaveNetworkOutputs(ProcessingContext& context, bool detectionRan, bool saliencyRan);
  static void AppendCornerFaces(struct AcResult& result);
  /// The frame's capture index, by which host files are numbered.
  static uint64_t CaptureIndex(const ProcessingContext& context);

  void PropertySet(size_t channel, uint32_t id, uint32_t value);
  /// Steps 14 on of a frame that holds the context.
  void RunFrame(ProcessingContext& context, ControlBlock& control);
  /// Replay mode: the replay file into the replay buffer and the pyramid from it.
  bool LoadReplay(struct AcFrameInput& input);
  /// The tracker state of the replay file's debug block; null when the file has no such section.
  const q6isp::wire::sCIspDervoDebugTrkExtState* ReplayTrackerState() const;
  /// The networks' calls of the frame; false when one did not answer.
  bool RunDetectionNetworks(ProcessingContext& context, ControlBlock& control);
  /// One call of detection or saliency: output, scratch and completion semaphore.
  bool CallFrameNetwork(ProcessingContext& context, size_t network, uint64_t output,
                        uint64_t scratch, intptr_t done, const char* timeoutText);
  bool RunTrackerNetworks(ProcessingContext& context, ControlBlock& control);
  /// Releases every input, counts the frame finished.
  void DropFrame(std::span<CBuffer*> buffers);
  /// The frame's luma and chroma levels to host files.
  void SavePyramid(std::span<CBuffer*> buffers);
  void SaveFrameInput(ProcessingContext& context, int number);
  /// The time-out path: logs, notifies when asked, releases the frame unposted.
  void NetworkTimedOut(ProcessingContext& context, const char* format);
  /// Waits on `semaphore` at most 1,000 ticks; false on a time-out or a lost link.
  bool AwaitNetwork(intptr_t semaphore);
  /// Arms the completion check for the call about to be sent.
  void ExpectReply(uint32_t program, uint32_t frameNumber);
  void ReleaseContext(ProcessingContext& context);

  intptr_t extraSemaphore_ = 0;
  uint8_t initialised_ = 0;
  volatile uint8_t connectionLost_ = 0;
  Resource* resource_ = nullptr;
  std::array<ControlBlock*, kMaxChannels> control_{};
  size_t channels_ = 0;
  /// Held by the filter from the CV pipe's start to FrameDone's last read of the shared block.
  intptr_t frameLock_ = 0;

  /// The call whose reply the task awaits: its program (0: none) and tag.
  volatile uint32_t awaitedProgram_ = 0;
  volatile uint32_t awaitedTag_ = 0;

  static inline bool channel0Replay_ = false;
};
