// The classic test image's frame history: the pins that the graph binds (inputs 0-5, outputs 0-7
// and pools 0-2 of port 0 of each channel) and every command recorded and acknowledged with 0, as
// the graph image's double does. Each message that arrives on a channel's input 0 ("ICOut", the
// capture filter's frame message) is noted with the frame hand-shake record that came with it; its
// raw buffer (slot 0) and host-metadata buffer (slot 2) are handed to the host on "BUF_T2H" (pin
// 8 x channel, the hand-shake record as the message) and every reference it brought is released.
// The double signals none of the record's semaphores, as the frame history does; for the
// receivers that do, a scenario can have it signal semaphore A at once or late (when the
// channel's next frame message arrives).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "q6isp/common/imageflow/flow_line.h"
#include "q6isp/common/imageflow/tests/graph_doubles.h"
#include "q6isp/wire/frame_extra_info.h"

class CBufferPoolDynamicManager;

namespace classic_test {

class FrameHistoryDouble final : public CChronelQ5 {
 public:
  static constexpr size_t kChannels = 6;
  static constexpr size_t kInputPins = 6, kOutputPins = 8, kPoolPins = 3;
  /// The capture filter's frame message arrives on this input of each channel.
  static constexpr size_t kFramePin = 0;
  static constexpr size_t kRawSlot = 0, kHostMetaDataSlot = 2;
  /// The host pin of a channel's frames: the synchronising sink's first input of the channel.
  static constexpr uint32_t kHostPinsPerChannel = 8;

  /// One frame message as it arrived.
  struct FrameMessage {
    q6isp::wire::sFrameExtraInfo record;  ///< Zero when the message came without one.
    uint64_t counter;                     ///< The counter's tick at arrival.
    uint32_t slots;                       ///< Buffer slots of the message.
    uint32_t filled;                      ///< Bit n: slot n held a buffer.
    uint32_t recordBytes;                 ///< Bytes beside the buffers.
    int32_t handedToHost;                 ///< GiveAccessToHost's result; 1 when not called.
  };
  static constexpr size_t kKeptMessages = 64;

  /// Whether and when the double signals semaphore A of a frame's record.
  enum class HandShake : uint32_t { kNone, kAtOnce, kAtNextFrame };

  /// `host`: where the frames go; null keeps them from the host (they are only released).
  FrameHistoryDouble(const char* name, CObject* parent, int priority,
                     CBufferPoolDynamicManager* host);
  ~FrameHistoryDouble() override;

  void SetHandShake(HandShake mode) { handShake_.store(mode, std::memory_order_relaxed); }
  /// Frame messages of channel `ch` since the boot.
  uint32_t FrameMessages(size_t ch) const;
  /// Frame message `n` (from 0) of channel `ch`; null when it is not among the last kKeptMessages.
  const FrameMessage* FrameMessageGet(size_t ch, uint32_t n) const;

  int Reset(size_t ch) override;
  int PropertyWrite(unsigned long ch, unsigned int id, unsigned int value) override;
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

 protected:
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  /// The numbered commands of CChronel's setters: recorded and answered 0.
  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;

 private:
  void TakeFrame(size_t ch, std::span<CBuffer*> buffers, std::span<const std::byte> extra);
  int HandToHost(size_t ch, std::span<CBuffer*> buffers, std::span<const std::byte> extra);
  void Note(size_t ch, graph_test::doubles::Op op, uint64_t a = 0, uint64_t b = 0) const;
  void HandShakeWith(size_t ch, uint64_t semaphoreA);

  CBufferPoolDynamicManager* const host_;
  std::array<std::array<FrameMessage, kKeptMessages>, kChannels> messages_{};
  std::array<std::atomic<uint32_t>, kChannels> taken_{};
  std::atomic<HandShake> handShake_{HandShake::kNone};
  /// Semaphore A of each channel's last frame, while it waits to be signalled late.
  std::array<uint64_t, kChannels> lateSemaphore_{};
  uint16_t nextSession_ = 0;
};

/// The running image's frame-history double; null before the graph made it.
FrameHistoryDouble* FrameHistory();

}  // namespace classic_test
