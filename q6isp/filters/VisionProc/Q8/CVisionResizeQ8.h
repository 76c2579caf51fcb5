// The current generation's vision resize: a state machine over one frame in flight, the vision
// block's programming for each frame (the common crop-and-scale path, the IR copy, and the
// video-HDR path of vhdr_vision.cpp), the DMA-done interrupt, and the posting of the filled
// buffers. The interrupt handler only signals; everything else runs on the filter's task.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/IspEngine/isp_engine_types.h"
#include "q6isp/filters/VisionProc/CVisionResize.h"
#include "q6isp/filters/VisionProc/Q8/vhdr_params.h"
#include "q6isp/wire/frame_extra_info.h"

class CBuffer;
class CDMADrvQ8Dst;
class CVisionResDrvQ8;
class CVisionStatsDrvQ8;
struct sEntry;
namespace q6isp {
struct sMetaData;
}
namespace fsm {
class Machine;
}

/// `sVisionResizeQ8FrameDescr`: the frame in hand, and the one prepared behind it.
struct sVisionResizeQ8FrameDescr {
  sEntry* record;  ///< The queued input record; null when none.
  uint32_t bank;
  CBuffer* mainOutput;
  CBuffer* irOutput;
  uint32_t frameNumber;
  CBuffer* vhdrOutput[2];
  uint8_t firstDmaDone;
};
static_assert(sizeof(sVisionResizeQ8FrameDescr) == 64 &&
              offsetof(sVisionResizeQ8FrameDescr, vhdrOutput) == 40 &&
              offsetof(sVisionResizeQ8FrameDescr, firstDmaDone) == 56);

static_assert(sVHDRVisPipeParam::kRadialGains == CVisionResize::kRadialGains);

class CVisionResizeQ8 : public CVisionResize {
 public:
  static constexpr size_t kInputs = 1, kOutputs = 3, kPools = 4;
  static constexpr size_t kStackSize = 4096;
  static constexpr eQeltInterruptSource kDmaDoneSource = 63;
  /// Vision pipes 0 and 1.
  static constexpr uint32_t kDestinationMain = 0x228, kDestinationIR = 0x229;

  /// States of `vsionResFSMDefinition`.
  enum State : int {
    kStopped = 0,
    kReady = 1,
    kBusy = 2,
    kBusyNext = 3,
    kStopping = 4,
    kStoppingNext = 5
  };
  /// Events of `vsionResFSMDefinition`.
  enum Event : int {
    kStart = 0,
    kStop = 1,
    kInputQueued = 2,
    kPrepareNext = 3,
    kFrameDone = 4,
    kFrameAbandoned = 5,
  };

  /// (name, parent, priority, kind, channel, with IR): the graph passes kind 4.
  CVisionResizeQ8(const char* name, CObject* parent, int priority, unsigned kind, size_t channel,
                  bool withIR);
  ~CVisionResizeQ8() override;

  void InterruptsMask() override;
  void InterruptsUnmask() override;
  int Info() const override;

  /// The interrupt handler (interrupt context): bit 2 of `status` signals the DMA-done semaphore.
  static int ISRDMADoneIRQ(void* context, unsigned int status, eQeltInterruptSource source);
  int StateGet() const;
  const sVHDRVisPipeParam& VHDRParamGet() const { return vhdr_; }

 protected:
  /// The frame alone, for a subclass that replaces the filter's processing: the graph's test
  /// images.
  CVisionResizeQ8(const char* name, CObject* parent, int priority, size_t inputs, size_t outputs,
                  size_t pools);

  void Started() override;
  void Stopped() override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  int SignalProcessor(os::Semaphore semaphore) override;

 private:
  friend struct VisionResizeStates;

  // The state machine's actions and procedure.
  int EventStart();
  int EventStopInReady();
  int EventInputQueue();
  int EventStopping();
  int EventBufferDropped();
  int EventStop();
  int InputProcess();
  int InputProcessNext();
  int ProcessCompleted();
  int ProcessCompletedToNext();
  int Ready(int repeat);
  void PostEvent(Event event);

  // A frame (vision_frame.cpp).
  void InputProcessCommon(sVisionResizeQ8FrameDescr& frame);
  void InputProcessForIR(sVisionResizeQ8FrameDescr& frame, const q6isp::sMetaData& meta);
  void ProgramFixedMode();
  void ProgramScaledMode(uint32_t width, uint32_t height);
  void OutputFrame(sVisionResizeQ8FrameDescr& frame);
  void FlushCommandQueues();
  void SignalProgrammed(const sVisionResizeQ8FrameDescr& frame) const;
  uint32_t BankOf(const sVisionResizeQ8FrameDescr& frame) const;
  /// The vision block's input: 10 + (n - 1) for the channel's front-end unit n = 1 to 3, else 9.
  uint32_t InputSelection() const;
  void RouteToVision(const sVisionResizeQ8FrameDescr& frame, uint32_t bank,
                     uint32_t destination) const;
  void ReleaseRecord(sVisionResizeQ8FrameDescr& frame);
  /// The frame's metadata record, in its buffer; null without one.
  static q6isp::sMetaData* MetaOf(const sVisionResizeQ8FrameDescr& frame);
  static CBuffer* InputBuffer(const sVisionResizeQ8FrameDescr& frame, size_t index);
  static q6isp::wire::sFrameExtraInfo InfoOf(const sVisionResizeQ8FrameDescr& frame);
  void ProgramPDP(const q6isp::sMetaData& meta, bool allowed);

  // The video-HDR path (vhdr_vision.cpp).
  void InitVHDRVisPipeParam(const q6isp::sMetaData& meta);
  void GenVHDRVisPipeParam(const q6isp::sMetaData& meta);
  void InputProcessVHDRResize(sVisionResizeQ8FrameDescr& frame);
  void ProgramVHDRBank(const sVisionResizeQ8FrameDescr& frame, const q6isp::sMetaData& meta,
                       uint32_t bank, CBuffer& buffer);
  void OutputFrameVHDRResize(sVisionResizeQ8FrameDescr& frame);

  os::Semaphore dmaDone_ = 0;
  fsm::Machine* fsm_ = nullptr;
  CVisionStatsDrvQ8* stats_ = nullptr;
  CVisionStatsDrvQ8* irStats_ = nullptr;
  CVisionResDrvQ8* resizer_ = nullptr;
  CDMADrvQ8Dst* resizedOut_ = nullptr;
  CVisionResDrvQ8* irResizer_ = nullptr;
  CDMADrvQ8Dst* irOut_ = nullptr;
  uint32_t interruptHandle_ = 0;
  bool pipelined_ = false;  ///< Nothing turns it on.
  sVisionResizeQ8FrameDescr* current_ = nullptr;
  sVisionResizeQ8FrameDescr* next_ = nullptr;
  sVHDRVisPipeParam vhdr_{};
};
