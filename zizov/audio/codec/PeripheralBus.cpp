/*
 * Passes init and transfer down a chain of buses, holding a bus's lock while its successor works.
 * The base class moves no data itself: it forwards, and the end of the chain answers kOk. The
 * I/O-device bus does the register access, and its init has to find the device before a transfer
 * can use it. Its overrides take the lock and then call base methods that take the same lock
 * again, so the lock has to admit its own holder twice.
 */
#include "zizov/audio/codec/PeripheralBus.h"

#include <cstring>
#include <span>

#include "zizov/SPU/board/AOPTarget.h"
#include "zizov/SPU/bus/KQSMBDevice.h"

namespace audio {
namespace {

/// A register number sent as 1, 2 or 4 bytes; false for any other size.
bool ReadAddress(const void* address, size_t size, uint32_t* out) {
  // The copies make an unaligned address buffer acceptable, and a short number is widened with
  // zeros: the single byte 0xD0 gives 0x000000D0.
  switch (size) {
    case 1: {
      uint8_t value;
      std::memcpy(&value, address, size);
      *out = value;
      return true;
    }
    case 2: {
      uint16_t value;
      std::memcpy(&value, address, size);
      *out = value;
      return true;
    }
    case 4:
      std::memcpy(out, address, size);
      return true;
    default:
      return false;
  }
}

}  // namespace

bool PeripheralBus::isReady(bool withSuccessor) {
  if (!withSuccessor || mSuccessorPeripheralBus == nullptr) return initialised_ != 0;
  // Looks one bus ahead at most: in a chain of three, the first bus answers for itself and the
  // second, not for the third.
  return initialised_ != 0 && mSuccessorPeripheralBus->isReady(false);
}

Status PeripheralBus::setDeviceReady(bool) {
  kernel::LockGuard guard(lock_);
  return kOk;
}

Status PeripheralBus::init() {
  kernel::LockGuard guard(lock_);
  // The successor comes first, so a failure there returns before this bus is marked initialised.
  if (mSuccessorPeripheralBus != nullptr) AUDIO_EXPECT(mSuccessorPeripheralBus->init());
  initialised_ = 1;
  return kOk;
}

Status PeripheralBus::transfer(uint32_t flags, const void* address, size_t addressSize, void* data,
                               size_t length) {
  kernel::LockGuard guard(lock_);
  if (mSuccessorPeripheralBus == nullptr) return kOk;
  return mSuccessorPeripheralBus->transfer(flags, address, addressSize, data, length);
}

Status SpuIODevicePeripheralBus::init() {
  kernel::LockGuard guard(lock());
  AUDIO_EXPECT(super::init());
  AOPTarget& target = AOP_get_target();
  mIODevice = target.ioDevice(ioDeviceNumber_);
  AUDIO_REQUIRE_PTR(mIODevice, kNoDevice);
  mIODevice->configureTarget(0);
  return kOk;
}

Status SpuIODevicePeripheralBus::transfer(uint32_t flags, const void* address, size_t addressSize,
                                          void* data, size_t length) {
  kernel::LockGuard guard(lock());
  // Read wins when both flags are set; with neither, no register is touched and the result is kOk.
  if ((flags & bus_transfer::kRead) != 0) {
    SPU_TRY(_readMultipleRegisters(address, addressSize, data, length));
  } else if ((flags & bus_transfer::kWrite) != 0) {
    SPU_TRY(_writeMultipleRegisters(address, addressSize, data, length));
  }
  return PeripheralBus::transfer(flags, address, addressSize, data, length);
}

Status SpuIODevicePeripheralBus::_writeMultipleRegisters(const void* inAddressBuffer,
                                                         size_t addressSize,
                                                         const void* ioDataBuffer, size_t length) {
  AUDIO_REQUIRE_PTR(_getIODevice(), kNoDevice);
  AUDIO_REQUIRE_PTR(inAddressBuffer, kBadArgument);
  AUDIO_REQUIRE_PTR(ioDataBuffer, kBadArgument);
  uint32_t reg = 0;
  // An address of 3 bytes, for example, ends here with kUnsupported before the device is reached.
  if (!ReadAddress(inAddressBuffer, addressSize, &reg)) return AUDIO_FAIL(kUnsupported);
  return mIODevice->writeRegister(reg, {static_cast<const std::byte*>(ioDataBuffer), length});
}

Status SpuIODevicePeripheralBus::_readMultipleRegisters(const void* inAddressBuffer,
                                                        size_t addressSize, void* ioDataBuffer,
                                                        size_t length) {
  AUDIO_REQUIRE_PTR(_getIODevice(), kNoDevice);
  AUDIO_REQUIRE_PTR(inAddressBuffer, kBadArgument);
  AUDIO_REQUIRE_PTR(ioDataBuffer, kBadArgument);
  uint32_t reg = 0;
  if (!ReadAddress(inAddressBuffer, addressSize, &reg)) return AUDIO_FAIL(kUnsupported);
  return mIODevice->readRegister(reg, {static_cast<std::byte*>(ioDataBuffer), length});
}

}  // namespace audio
