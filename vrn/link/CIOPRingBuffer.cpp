#include "vrn/link/CIOPRingBuffer.h"

#include <utility>

#include "base/arithmetic.h"
#include "hal/cpu.h"
#include "hal/registers.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/interrupts.h"
#include "vrn/os/mmu.h"

namespace {

using vrn::RingReadError;

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CIOPRingBuffer";
constexpr size_t kHeaderSize = sizeof(vrn::wire::RingHeader);

vrn::MessageRing RingAt(hal::Address memory, size_t size) {
  const auto bytes = vrn::ResolveHostMemory(memory, size);
  return bytes ? vrn::MessageRing(*bytes) : vrn::MessageRing();
}

}  // namespace

CIOPRingBuffer::CIOPRingBuffer(const char* name, CObject* parent, const Config& config)
    : CObject(name, parent), config_(config) {
  Attach();
  if (!ring_.usable()) VRN_ERROR("%s: ring at %#lx is unusable", name, config.memory.value());
  if (config.initialize) ring_.Initialize();
  if (config.reader && config.interrupt != kNoInterrupt) ListenToInterrupt();
}

CIOPRingBuffer::~CIOPRingBuffer() {
  if (interrupt_handle_) {
    CISRManager::instance->Mask(config_.interrupt);
    CISRManager::instance->Unregister(interrupt_handle_);
  }
  if (wired_size_ != 0) CMMU::instance->UnwireShared(config_.memory, wired_size_, 0, __LINE__);
}

/// Where host memory is mapped page by page, the ring's pages stay mapped while it exists.
bool CIOPRingBuffer::Wire(size_t size) {
  CMMU& mmu = *CMMU::instance;
  if (!mmu.IsPageWiringEnabled() || size <= wired_size_) return true;
  if (wired_size_ != 0)
    mmu.UnwireShared(config_.memory, std::exchange(wired_size_, 0), 0, __LINE__);
  if (mmu.WireShared(config_.memory, size, 0, __LINE__) != 0) return false;
  wired_size_ = size;
  return true;
}

void CIOPRingBuffer::Attach() {
  const bool adopts_size = config_.reader && !config_.initialize;
  if (!Wire(adopts_size ? kHeaderSize : config_.size)) return;
  total_size_ = adopts_size ? kHeaderSize + RingAt(config_.memory, kHeaderSize).Snapshot().data_size
                            : config_.size;
  const size_t size = config_.size != 0 ? config_.size : total_size_;
  if (Wire(size)) ring_ = RingAt(config_.memory, size);
}

void CIOPRingBuffer::ListenToInterrupt() {
  CISRManager& interrupts = *CISRManager::instance;
  interrupts.Mask(config_.interrupt);
  interrupt_handle_ = interrupts.Register(config_.interrupt, NewMessageInterruptHandler, this);
  if (config_.semaphore) os::Signal(config_.semaphore);  // For what is in the ring already.
  interrupts.Unmask(config_.interrupt);
}

void CIOPRingBuffer::WriteDoorBellRegister() const {
  if (!config_.doorbell.address) return;
  hal::DataBarrier();
  hal::Window(config_.doorbell.address).write32(0, config_.doorbell.value);
}

int CIOPRingBuffer::WriteMessage(std::span<const std::byte> payload, uint32_t word2,
                                 uint32_t word0) {
  if (corrupt_) return -1;
  if (!ring_.Write(payload, word0, word2)) {
    // No room, or a header that nobody has written yet, is no fault.
    if (ring_.usable() && !ring_.Sound() && !ring_.Unwritten()) MarkCorrupt();
    return -1;
  }
  if (config_.peer_notifier) {
    config_.peer_notifier();
  } else {
    WriteDoorBellRegister();
  }
  ++messages_written_;
  return 0;
}

std::expected<vrn::RingMessage, RingReadError> CIOPRingBuffer::ReadMessage(
    std::span<std::byte> destination, bool wait) {
  if (corrupt_) return std::unexpected(RingReadError::kCorrupt);
  const auto read = [&] {
    if (total_size_ == kHeaderSize) Attach();  // The peer had not written the header yet.
    return ring_.Read(destination);
  };
  const auto is_empty = [](const auto& result) {
    return !result && result.error() == RingReadError::kEmpty;
  };

  auto message = read();
  if (is_empty(message) && wait && config_.semaphore) {
    os::Wait(config_.semaphore);
    message = read();
    if (is_empty(message)) VRN_WARNING("IOP racing");
  }

  if (message) {
    ++messages_read_;
  } else if (message.error() == RingReadError::kTooLarge) {
    VRN_WARNING("IOP Ring buffer skip item with larger size");
  } else if (message.error() == RingReadError::kCorrupt) {
    MarkCorrupt();
  }
  return message;
}

void CIOPRingBuffer::MarkCorrupt() {
  corrupt_ = true;
  const vrn::MessageRing::State state = ring_.Snapshot();
  VRN_ERROR("%s: corrupt ring at %#lx: %#x %#x %#x", NameGet(), config_.memory.value(),
            state.data_size, state.read_index, state.write_index);
}

void CIOPRingBuffer::DiscardAllMessage() {
  messages_read_ = 0;
  interrupts_ = 0;
  ring_.Discard();
}

int CIOPRingBuffer::NewMessageInterruptHandler(void* ring) {
  auto* const self = static_cast<CIOPRingBuffer*>(ring);
  self->WriteDoorBellRegister();
  if (self->config_.time_source) self->RecordInterval();
  if (self->config_.semaphore) os::SignalFromInterrupt(self->config_.semaphore);
  ++self->interrupts_;
  return 1;
}

void CIOPRingBuffer::RecordInterval() {
  const uint64_t now = config_.time_source();
  if (interrupts_ > 0) {
    const auto interval = base::SaturateCast<uint32_t>(now - last_interrupt_time_);
    if (interval > longest_interval_) {
      longest_interval_ = interval;
    } else if (interval < shortest_interval_) {
      shortest_interval_ = interval;
    }
  }
  last_interrupt_time_ = now;
}

ringbufferInfo CIOPRingBuffer::DebugInfo() const {
  const vrn::MessageRing::State state = ring_.Snapshot();
  return {state.read_index, state.write_index, messages_read_, messages_written_, interrupts_};
}

int CIOPRingBuffer::Info() const {
  const vrn::MessageRing::State state = ring_.Snapshot();
  int printed = InfoPrint("pBuffer is %p\n", reinterpret_cast<void*>(config_.memory.value()));
  printed += InfoPrint("bufLen is %lu\n", total_size_);
  printed += InfoPrint("reader is %d\n", config_.reader);
  printed += InfoPrint("peerNotifier is %p\n", config_.peer_notifier);
  printed += InfoPrint("newMsgSema is %lu\n", config_.semaphore);
  printed += InfoPrint("isrHandle is %d\n", interrupt_handle_);
  printed += InfoPrint("isrNbr is %d\n", config_.interrupt);
  printed += InfoPrint("regAddr is 0x%x regValue is 0x%x\n",
                       base::Low32(config_.doorbell.address.value()), config_.doorbell.value);
  printed += InfoPrint("count (0x%x 0x%x 0x%x)\n", messages_read_, messages_written_, interrupts_);
  printed += InfoPrint("TC %p int (0x%x 0x%x 0x%llu)\n", config_.time_source, longest_interval_,
                       shortest_interval_, static_cast<unsigned long long>(last_interrupt_time_));
  printed += InfoPrint("Read IOP_RINGBUFFER_VERSION is 0x%x\n", state.version);
  return printed +
         InfoPrint("Read rdptr is 0x%x and wrptr is 0x%x\n", state.read_index, state.write_index);
}
