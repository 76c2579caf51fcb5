// The buses that carry a peripheral node's register traffic to its chip. A bus may hand each call
// on to a successor; the last, an I/O-device bus, reaches a register device of the board target.
// A transfer holds the locks of the chain in order, from the first bus to the last.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/core/lock.h"
#include "zizov/audio/core/check.h"

class KQSMBDevice;

namespace audio {

/// The flags of `PeripheralBus::transfer`.
namespace bus_transfer {
inline constexpr uint32_t kRead = 1u << 0, kWrite = 1u << 1;
}

class PeripheralBus {
 public:
  explicit PeripheralBus(PeripheralBus* successor = nullptr) : mSuccessorPeripheralBus(successor) {}
  virtual ~PeripheralBus() = default;

  /// Initialised; with `withSuccessor`, also the successor's own state.
  virtual bool isReady(bool withSuccessor);
  /// The chip behind the bus is (or is no longer) usable; this bus only passes through its lock.
  virtual Status setDeviceReady(bool ready);
  virtual Status init();
  virtual Status transfer(uint32_t flags, const void* address, size_t addressSize, void* data,
                          size_t length);

 protected:
  mrl_lock& lock() { return lock_; }

 private:
  PeripheralBus* mSuccessorPeripheralBus;
  uint8_t initialised_ = 0;
  mrl_lock lock_;
};

/// The last bus of a chain: a register device of the board target, by its number.
class SpuIODevicePeripheralBus : public PeripheralBus {
 public:
  explicit SpuIODevicePeripheralBus(uint32_t ioDevice) : ioDeviceNumber_(ioDevice) {}

  Status init() override;
  Status transfer(uint32_t flags, const void* address, size_t addressSize, void* data,
                  size_t length) override;

 protected:
  using super = PeripheralBus;

  virtual Status _writeMultipleRegisters(const void* address, size_t addressSize, const void* data,
                                         size_t length);
  virtual Status _readMultipleRegisters(const void* address, size_t addressSize, void* data,
                                        size_t length);

 private:
  KQSMBDevice* _getIODevice() const { return mIODevice; }

  uint32_t ioDeviceNumber_;
  KQSMBDevice* mIODevice = nullptr;
};

}  // namespace audio
