// Takes the encoder pipe's interrupts: the ends of the LRME, pipe and transcode passes, the entropy
// coders' slice reports and the PIO DMA engine. A handler signals a semaphore, copies a few
// registers into a queue or sets a stitching flag, and acknowledges. The flow controller reads the
// queues only after the transcode's end, when no coder reports any more, so nothing is locked.
#pragma once

#include <array>
#include <cstdint>

#include "cendro2/pipe/CCENDROFilterBase.h"
#include "cendro2/pipe/stitching_flags.h"
#include "cendro2/wire/encoder_registers.h"
#include "hal/registers.h"

namespace cendro {

/// The flow controller's semaphores, in the order in which it hands them over.
struct PipeEventSemaphores {
  os::Semaphore pipe_done;
  os::Semaphore transcode_done;
  os::Semaphore transcode_error;
  os::Semaphore hevc_pipe_done;
  os::Semaphore hevc_transcode_done;
  os::Semaphore lrme_done;
};

class CCENDROPipeISRManagerBase : public CCENDROFilterBase {
 public:
  static constexpr size_t kStackSize = 4096;

 protected:
  CCENDROPipeISRManagerBase(const char* name, CObject* parent, int priority, bool verbose);
};

class CCENDROPipeISRManager final : public CCENDROPipeISRManagerBase {
 public:
  CCENDROPipeISRManager(const char* name, CObject* parent, int priority, bool verbose,
                        const PipeEventSemaphores& semaphores, _sStitchingFlagsType* flags);
  ~CCENDROPipeISRManager() override;

  /// Both coders' positions merged in ascending order, up to `capacity`; the count is of all.
  void GetSlicePos(uint32_t& count, uint32_t* positions, uint32_t capacity) const;
  /// Both coders' sizes, interleaved when the second coder reported any.
  void GetSizeQueue(uint32_t& count, uint32_t* sizes, uint32_t capacity) const;
  void ResetSlicePos();
  void ResetSizeQueue();

  /// Handlers that lost entries because a queue was full, for the log.
  uint32_t overflows() const { return overflows_; }

 private:
  template <uint32_t kCapacity>
  struct Queue {
    uint32_t count = 0;
    std::array<uint32_t, kCapacity> entries{};
  };
  using PositionQueue = Queue<wire::kMaxSlicePositions>;
  using SizeQueue = Queue<wire::kMaxSliceSizes>;

  struct LineHandler {
    int line;
    int (*handler)(void*);
  };
  static const std::array<LineHandler, 12> kHandlers;

  static int LRMEDoneHandler(void* self);
  static int CendroPipeDoneHandler(void* self);
  static int TranscodeDoneHandler(void* self);
  static int HevcPipeDoneHandler(void* self);
  static int HevcTranscodeDoneHandler(void* self);
  static int TranscodeHandler(void* self);
  static int HevcTranscodeHandler0(void* self);
  static int HevcTranscodeHandler1(void* self);
  static int HevcTranscodeThresholdHandler0(void* self);
  static int HevcTranscodeThresholdHandler1(void* self);
  static int decompressionErrorHandler(void* self);
  static int PiodmaHandler(void* self);

  void SignalAndAcknowledge(os::Semaphore semaphore, uint32_t bit) const;
  void HevcCoderReport(unsigned coder);
  /// Appends `count` words read from consecutive registers.
  template <uint32_t kCapacity>
  void Append(Queue<kCapacity>& queue, uint32_t first_register, uint32_t count);

  const hal::Window registers_;
  const PipeEventSemaphores semaphores_;
  _sStitchingFlagsType* const flags_;
  std::array<PositionQueue, 2> positions_;
  std::array<SizeQueue, 2> sizes_;
  std::array<int, 12> handles_{};
  uint32_t overflows_ = 0;
};

}  // namespace cendro
