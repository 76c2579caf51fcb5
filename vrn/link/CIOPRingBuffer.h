// One end of a ring that carries messages from one co-processor to another, in memory that the host
// placed. The writer rings a door-bell after each message; the reader's interrupt handler
// acknowledges it and signals a semaphore. Each end belongs to one task.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

#include "hal/address.h"
#include "vrn/core/CObject.h"
#include "vrn/link/MessageRing.h"
#include "vrn/os/os.h"

struct ringbufferInfo {
  uint32_t read_index;
  uint32_t write_index;
  uint32_t messages_read;
  uint32_t messages_written;
  uint32_t interrupts;
};

class CIOPRingBuffer final : public CObject {
 public:
  static constexpr int kNoInterrupt = -1;
  using TimeSource = uint64_t (*)();

  /// A value and the 32-bit register that it is written to; a null address is none.
  struct RegisterWrite {
    hal::Address address;
    uint32_t value = 0;
  };

  struct Config {
    hal::Address memory;
    /// With the header. A reader that does not initialise may give 0, and so trust the header.
    size_t size = 0;
    bool reader = false;
    int interrupt = kNoInterrupt;  ///< A reader's door-bell.
    os::Semaphore semaphore = 0;   ///< Signalled by that interrupt, and once at the start.
    /// A writer rings the peer with it; a reader acknowledges its interrupt.
    RegisterWrite doorbell;
    bool initialize = false;            ///< Whether this end writes the header.
    void (*peer_notifier)() = nullptr;  ///< Rings the peer in place of the register.
    TimeSource time_source = nullptr;   ///< For statistics of the time between interrupts.
  };

  /// A ring that does not lie wholly in host memory stays empty and refuses every message.
  CIOPRingBuffer(const char* name, CObject* parent, const Config& config);
  ~CIOPRingBuffer() override;

  /// 0, or -1 when there is no room or the ring is corrupt.
  int WriteMessage(std::span<const std::byte> payload, uint32_t word2 = 0, uint32_t word0 = 0);
  /// With `wait`, an empty ring makes it wait for the semaphore, once.
  [[nodiscard]] std::expected<vrn::RingMessage, vrn::RingReadError> ReadMessage(
      std::span<std::byte> destination, bool wait = false);
  /// Drops what is pending, and clears the counts of reads and interrupts.
  void DiscardAllMessage();

  /// Whether the header, as it is now, makes sense for the memory this end was given.
  bool IsSound() const { return ring_.Sound(); }
  /// Once the peer's header, an index or a record has made no sense, the ring is closed: nothing
  /// more is read from it or written to it. Only a new ring over the memory opens it again.
  bool corrupt() const { return corrupt_; }

  ringbufferInfo DebugInfo() const;
  int Info() const override;

 private:
  static int NewMessageInterruptHandler(void* ring);

  void Attach();
  void ListenToInterrupt();
  void WriteDoorBellRegister() const;
  void RecordInterval();
  void MarkCorrupt();

  [[nodiscard]] bool Wire(size_t size);

  const Config config_;
  vrn::MessageRing ring_;
  size_t total_size_ = 0;
  /// Bytes of host memory wired for the ring, where the image maps host memory page by page.
  size_t wired_size_ = 0;
  int interrupt_handle_ = 0;
  bool corrupt_ = false;

  uint32_t messages_read_ = 0;
  uint32_t messages_written_ = 0;
  uint32_t interrupts_ = 0;
  uint32_t longest_interval_ = 0;
  uint32_t shortest_interval_ = UINT32_MAX;
  uint64_t last_interrupt_time_ = 0;
};
