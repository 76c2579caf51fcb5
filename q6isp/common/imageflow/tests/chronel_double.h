// The frame history's double for the graph test image: the pins that the graph binds (inputs 0-5,
// outputs 0-7 and pools 0-2 of port 0 of each channel), every command recorded and acknowledged
// with 0, and a channel's live frames. While the filter is started (the graph's Start), from its
// capture double's streaming start until its capture stop or its channel stop, a channel whose
// frame stream is set gets one 10-buffer message
// on output 0.0 ("ChronelOut") every 1/fps of virtual time: slot 0 a raw frame, slot 1 an
// `sMetaData` from pool 0.1, slot 2 a host-metadata buffer, slot 3 a hue map from pool 0.2 (when
// one is free), slots 4-9 further buffers, and an `sFrameExtraInfo` with the channel record's size
// and the stream's fields. The posts do not wait: a full pipe refuses the frame, whose buffers
// the double releases at once; so does a frame for which no buffer is free (counted as starved).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/time.h"
#include "q6isp/common/imageflow/flow_line.h"
#include "q6isp/common/imageflow/tests/graph_doubles.h"
#include "q6isp/wire/frame_extra_info.h"
#include "vrn/core/CObject.h"
#include "vrn/os/os.h"

class CBuffer;
class CBufferPoolStatic;

namespace graph_test::doubles {

class ChronelDouble final : public CChronelQ5 {
 public:
  static constexpr size_t kInputPins = 6, kOutputPins = 8, kPoolPins = 3;
  static constexpr size_t kFrameBuffers = 10;

  /// The graph's frame history, as its creation table makes it: the running image's Chronel().
  ChronelDouble(const char* name, CObject* parent, int priority, unsigned, unsigned);
  /// One of a test's own, which capture doubles do not reach.
  struct Unregistered {};
  ChronelDouble(const char* name, CObject* parent, int priority, Unregistered);
  ~ChronelDouble() override;

  int Reset(size_t ch) override;
  int PropertyWrite(unsigned long ch, unsigned int id, unsigned int value) override;
  /// What was last written to the property on the channel, 0 before.
  int PropertyRead(unsigned long ch, unsigned int id, unsigned int* value) override;
  int SnapShot(unsigned long ch, sChronelSnapShot* record) override;
  int GeneralProcessSessionStart(unsigned int type, uint16_t* session) override;
  int GeneralProcessSessionStop(uint16_t session, uint16_t* out) override;
  int CaptureConfig(unsigned long ch, unsigned int mode) override;
  int LockLTM(unsigned long ch, bool lock) override;
  int SlaveCameraProcessingConfig(unsigned long ch, unsigned int mode) override;
  int MultiCamSessionsCreate(unsigned int active, unsigned int count, const uint32_t* sessionMasks,
                             const uint8_t* channelSessions) override;
  int FlushCapturedFrames(unsigned long ch) override;
  int FlushMasterSlaveSyncFrames(unsigned long ch) override;
  int CmdReleaseInternalBuffers(unsigned long ch) override;
  int RegisterBankOpModeSet(unsigned long ch, eBankOpMode mode) override;
  int PDEEnable(unsigned long ch, bool enable, bool flag) override;
  void CurrZRSyncInfo() override {}

  /// A message taken from a channel's general-process pipe (input 1 of its port 0 in the
  /// generation's graph, input 3 in the common one), with the
  /// references it brought, which the double holds until kKeptMessages later ones displace it.
  struct GeneralProcessMessage {
    static constexpr size_t kMostBuffers = 8;
    std::array<CBuffer*, kMostBuffers> buffers{};
    uint32_t bufferCount = 0;
    uint32_t extraSize = 0;
  };
  static constexpr size_t kKeptMessages = 8;
  /// Where the generation's graph binds the general-process input, and where the common graph does.
  static constexpr size_t kGeneralProcessPin = 1;
  static constexpr size_t kCommonGeneralProcessPin = 3;
  /// The n-th kept message of channel `ch`, oldest first; null past the kept ones.
  const GeneralProcessMessage* GeneralProcessMessageGet(size_t ch, size_t n) const;
  uint32_t GeneralProcessMessageCount(size_t ch) const { return generalProcessTaken_[ch]; }

  /// The channel's frames begin one period from now, or end.
  void StreamStart(size_t ch);
  void StreamStop(size_t ch);
  bool SemaphoreSignalled(size_t ch) const { return os::IsSignalled(frameSemaphores_[ch]); }
  /// Whether every buffer of the double's own (slots 0, 2 and 4-9) is back.
  bool OwnBuffersBack() const;
  /// Whether a frame that algorithm control routed on is frame `number` of channel `ch` as the
  /// double sent it: the same first three buffers, and a frame record with the sent frame number,
  /// size, bank and capture mode and every other byte 0. Only the last kRemembered frames count.
  bool RoutedAsSent(size_t ch, uint32_t number, std::span<CBuffer* const> firstThree,
                    const q6isp::wire::sFrameExtraInfo& info) const;

 protected:
  void Started() override;
  void Stopped() override;
  void ChannelStarted(size_t ch) override;
  void ChannelStopped(size_t ch) override;
  int SignalProcessor(os::Semaphore semaphore) override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  /// The numbered commands of CChronel's setters: recorded (ChronelOp) and answered 0.
  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;

 private:
  /// A channel's stream as both tasks see it.
  struct Live {
    std::atomic<bool> running{false};
    std::atomic<uint64_t> start{0};  ///< Counter ticks.
    std::atomic<uint32_t> sent{0};   ///< Frames posted, refused or starved.
  };

  static void ClockTask();
  void Clock();
  /// The counter tick at which the channel's frame `n` (from 0) is due.
  uint64_t DueOf(size_t ch, uint32_t n) const;
  void PostDue(size_t ch, uint64_t now);
  void PostFrame(size_t ch, uint32_t number);
  bool FillBuffers(size_t ch, std::array<CBuffer*, kFrameBuffers>& buffers);
  void FillMetaData(size_t ch, uint32_t number, CBuffer& buffer) const;
  void Note(size_t ch, Op op, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) const;

  /// What a frame was sent with.
  struct Sent {
    uint32_t number = UINT32_MAX;
    std::array<CBuffer*, 3> firstThree{};
    q6isp::wire::sFrameExtraInfo info{};
  };
  static constexpr size_t kRemembered = 32;

  void KeepGeneralProcessMessage(size_t ch, std::span<CBuffer*> buffers, size_t extraSize);

  struct Property {
    uint32_t id;
    uint32_t value;
  };
  static constexpr size_t kMostProperties = 32;
  std::array<std::array<Property, kMostProperties>, kChannels> properties_{};
  std::array<size_t, kChannels> propertyCount_{};
  std::array<std::array<GeneralProcessMessage, kKeptMessages>, kChannels> generalProcess_{};
  std::array<uint32_t, kChannels> generalProcessTaken_{};
  /// Session ids are handed out from 0.
  uint16_t nextSession_ = 0;
  std::array<Live, kChannels> live_{};
  std::array<std::array<Sent, kRemembered>, kChannels> sent_{};
  std::array<os::Semaphore, kChannels> frameSemaphores_{};
  os::Semaphore tick_ = 0;  ///< The clock's signal to the double's task.
  os::Semaphore wake_ = 0;  ///< A stream started: the clock looks again.
  os::Task clock_ = 0;
  vrn::Name clockName_;
  CBufferPoolStatic* buffers_ = nullptr;
};

/// The frame history double of the running image's graph; null before the back end is made.
ChronelDouble* Chronel();
/// From the capture doubles: channel `ch`'s camera streams, or stops.
void StartFrames(size_t ch);
void StopFrames(size_t ch);
/// Whether channel `ch`'s frame semaphore S is signalled now (false without the double).
bool FrameSemaphoreSignalled(size_t ch);

}  // namespace graph_test::doubles
