// The classic image's frame history: commands recorded, frame messages noted and handed on.
#include "q6isp/tests/q6isp_classic/frame_history_double.h"

#include <cstring>

#include "hal/cpu.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/link/CBufferPoolDynamicManager.h"
#include "vrn/os/os.h"

namespace classic_test {
namespace {

using graph_test::doubles::ChronelOp;
using graph_test::doubles::Doubles;
using graph_test::doubles::Op;
using graph_test::doubles::Target;

constexpr size_t kStackSize = 4096;

constexpr CMultiFilter::Layout kLayout{
    .input_channels = FrameHistoryDouble::kChannels,
    .output_channels = FrameHistoryDouble::kChannels,
    .input_ports = 1,
    .output_ports = 1,
    .input_pins = FrameHistoryDouble::kInputPins,
    .output_pins = FrameHistoryDouble::kOutputPins,
    .pool_pins = FrameHistoryDouble::kPoolPins,
};

FrameHistoryDouble* running = nullptr;

}  // namespace

FrameHistoryDouble* FrameHistory() { return running; }

FrameHistoryDouble::FrameHistoryDouble(const char* name, CObject* parent, int priority,
                                       CBufferPoolDynamicManager* host)
    : CChronelQ5(name, parent, priority, kLayout), host_(host) {
  Spawn(kStackSize);
  running = this;
}

FrameHistoryDouble::~FrameHistoryDouble() {
  EndTask();
  if (running == this) running = nullptr;
}

uint32_t FrameHistoryDouble::FrameMessages(size_t ch) const {
  return ch < kChannels ? taken_[ch].load(std::memory_order_acquire) : 0;
}

const FrameHistoryDouble::FrameMessage* FrameHistoryDouble::FrameMessageGet(size_t ch,
                                                                            uint32_t n) const {
  const uint32_t taken = FrameMessages(ch);
  if (n >= taken || taken - n > kKeptMessages) return nullptr;
  return &messages_[ch][n % kKeptMessages];
}

void FrameHistoryDouble::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                                         std::span<std::byte> extra) {
  const size_t ch = ChannelOfIndex(input);
  if (ch < kChannels && input == PipeIndexGet(ch, 0, kFramePin)) TakeFrame(ch, buffers, extra);
  CChronelQ5::BufferProcessor(input, buffers, extra);
}

void FrameHistoryDouble::TakeFrame(size_t ch, std::span<CBuffer*> buffers,
                                   std::span<const std::byte> extra) {
  const uint32_t n = taken_[ch].load(std::memory_order_relaxed);
  FrameMessage& kept = messages_[ch][n % kKeptMessages];
  kept = {};
  if (extra.size() >= sizeof(kept.record))
    std::memcpy(&kept.record, extra.data(), sizeof(kept.record));
  kept.counter = hal::Counter().count();
  kept.slots = static_cast<uint32_t>(buffers.size());
  for (size_t slot = 0; slot < buffers.size() && slot < 32; ++slot) {
    if (buffers[slot] != nullptr) kept.filled |= 1u << slot;
  }
  kept.recordBytes = static_cast<uint32_t>(extra.size());
  kept.handedToHost = HandToHost(ch, buffers, extra);
  taken_[ch].store(n + 1, std::memory_order_release);
  HandShakeWith(ch, kept.record.semaphoreA);
}

void FrameHistoryDouble::HandShakeWith(size_t ch, uint64_t semaphoreA) {
  switch (handShake_.load(std::memory_order_relaxed)) {
    case HandShake::kNone:
      return;
    case HandShake::kAtOnce:
      if (semaphoreA != 0) os::Signal(static_cast<os::Semaphore>(semaphoreA));
      return;
    case HandShake::kAtNextFrame:
      if (lateSemaphore_[ch] != 0) os::Signal(static_cast<os::Semaphore>(lateSemaphore_[ch]));
      lateSemaphore_[ch] = semaphoreA;
      return;
  }
}

int FrameHistoryDouble::HandToHost(size_t ch, std::span<CBuffer*> buffers,
                                   std::span<const std::byte> extra) {
  if (host_ == nullptr) return 1;
  CBuffer* handed[2] = {};
  size_t count = 0;
  for (const size_t slot : {kRawSlot, kHostMetaDataSlot}) {
    if (slot < buffers.size() && buffers[slot] != nullptr) handed[count++] = buffers[slot];
  }
  if (count == 0) return 1;
  const auto message = extra.first(extra.size() < sizeof(q6isp::wire::sFrameExtraInfo)
                                       ? extra.size()
                                       : sizeof(q6isp::wire::sFrameExtraInfo));
  return host_->GiveAccessToHost(static_cast<uint32_t>(ch * kHostPinsPerChannel),
                                 std::span(handed, count), message);
}

void FrameHistoryDouble::Note(size_t ch, Op op, uint64_t a, uint64_t b) const {
  Doubles().log.Record(Target::kChronel, ch, op, a, b);
}

// The graph's commands: recorded and answered 0.

int FrameHistoryDouble::Reset(size_t ch) {
  Note(ch, Op::kReset);
  return 0;
}
int FrameHistoryDouble::PropertyWrite(unsigned long ch, unsigned int id, unsigned int value) {
  Note(ch, Op::kPropertyWrite, id, value);
  return 0;
}
int FrameHistoryDouble::PropertyRead(unsigned long ch, unsigned int id, unsigned int* value) {
  Note(ch, Op::kPropertyRead, id);
  *value = 0;
  return 0;
}
int FrameHistoryDouble::SnapShot(unsigned long ch, sChronelSnapShot*) {
  Note(ch, Op::kSnapShot);
  return 0;
}
int FrameHistoryDouble::GeneralProcessSessionStart(unsigned int type, uint16_t* session) {
  *session = nextSession_++;
  Note(0, Op::kGeneralProcessSessionStart, type, *session);
  return 0;
}
int FrameHistoryDouble::GeneralProcessSessionStop(uint16_t session, uint16_t* out) {
  Note(0, Op::kGeneralProcessSessionStop, session);
  *out = session;
  return 0;
}
int FrameHistoryDouble::CaptureConfig(unsigned long ch, unsigned int mode) {
  Note(ch, Op::kCaptureConfig, mode);
  return 0;
}
int FrameHistoryDouble::LockLTM(unsigned long ch, bool lock) {
  Note(ch, Op::kLockLTM, lock);
  return 0;
}
int FrameHistoryDouble::SlaveCameraProcessingConfig(unsigned long ch, unsigned int mode) {
  Note(ch, Op::kSlaveCameraProcessingConfig, mode);
  return 0;
}
int FrameHistoryDouble::MultiCamSessionsCreate(unsigned int active, unsigned int count,
                                               const uint32_t*, const uint8_t*) {
  Note(0, Op::kMultiCamSessionsCreate, active, count);
  return 0;
}
int FrameHistoryDouble::FlushCapturedFrames(unsigned long ch) {
  Note(ch, Op::kFlushCapturedFrames);
  return 0;
}
int FrameHistoryDouble::FlushMasterSlaveSyncFrames(unsigned long ch) {
  Note(ch, Op::kFlushMasterSlaveSyncFrames);
  return 0;
}
int FrameHistoryDouble::CmdReleaseInternalBuffers(unsigned long ch) {
  Note(ch, Op::kCmdReleaseInternalBuffers);
  return 0;
}
int FrameHistoryDouble::RegisterBankOpModeSet(unsigned long ch, eBankOpMode mode) {
  Note(ch, Op::kRegisterBankOpModeSet, mode);
  return 0;
}
int FrameHistoryDouble::PDEEnable(unsigned long ch, bool enable, bool flag) {
  Note(ch, Op::kPDEEnable, enable, flag);
  return 0;
}

int FrameHistoryDouble::CmdProcessor(int kind, size_t length, size_t reply_capacity,
                                     void* arguments) {
  constexpr int kMostSetterKind = 63;
  if (kind <= 0 || kind > kMostSetterKind) {
    return CChronelQ5::CmdProcessor(kind, length, reply_capacity, arguments);
  }
  uint64_t channel = 0;
  if (length >= sizeof(channel)) std::memcpy(&channel, arguments, sizeof(channel));
  Note(channel < kChannels ? channel : 0, ChronelOp(static_cast<uint32_t>(kind)), channel);
  return 0;
}

}  // namespace classic_test
