// How the focus drivers reach their chips through the I2C master: a staged write sent at once,
// a bare command word, and the identity read of a probe. Sub-addresses and values go most
// significant byte first.
#pragma once

#include <cstdint>

class CSMBusController;
struct sCImageSensorInfo;

namespace q6isp::focus {

inline constexpr uint32_t kDefaultTimeout = 0x7FFFFFFF;  ///< The I2C master's default.
inline constexpr uint16_t kNoFocusId = 0xFFFF;

/// `value` (`valueBytes` long) to `reg` (`regBytes` long, 0 for none), staged and triggered.
uint32_t SendRegister(CSMBusController& bus, uint16_t device, uint32_t reg, unsigned regBytes,
                      uint32_t value, unsigned valueBytes);
/// Stages a write without sending it; `TriggerStaged` sends what was staged.
uint32_t EnqueueRegister(CSMBusController& bus, uint16_t device, uint32_t reg, unsigned regBytes,
                         uint32_t value, unsigned valueBytes);
uint32_t TriggerStaged(CSMBusController& bus);
/// Stages `bytes` (which must stay valid until the trigger) to `reg`, one byte of sub-address.
uint32_t EnqueueBytes(CSMBusController& bus, uint16_t device, const uint8_t* reg,
                      const uint8_t* bytes, unsigned length);
/// Starts a read without sub-address whose completion signals `semaphore`; `data` is written
/// in the I2C master's task.
uint32_t ReadAsync(CSMBusController& bus, uint16_t device, uint8_t* data, unsigned length,
                   void* semaphore);
/// A command word without sub-address, staged and triggered.
inline uint32_t SendWord(CSMBusController& bus, uint16_t device, uint32_t word, unsigned bytes) {
  return SendRegister(bus, device, 0, 0, word, bytes);
}
/// A command word without sub-address, written synchronously.
uint32_t WriteWord(CSMBusController& bus, uint16_t device, uint16_t word);
/// Bytes written synchronously with no sub-address.
uint32_t WriteBytes(CSMBusController& bus, uint16_t device, const uint8_t* bytes, unsigned length);
/// A synchronous write of `bytes` to `reg` (one byte of sub-address).
uint32_t WriteRegister(CSMBusController& bus, uint16_t device, uint8_t reg, const uint8_t* bytes,
                       unsigned length);
/// Bytes staged without sub-address; they must stay valid until `TriggerStaged`.
uint32_t EnqueueBytes(CSMBusController& bus, uint16_t device, const uint8_t* bytes,
                      unsigned length);
/// A synchronous read from `reg` (`regBytes` long, 0 for none).
uint32_t ReadRegister(CSMBusController& bus, uint16_t device, uint8_t reg, unsigned regBytes,
                      uint8_t* data, unsigned length);
/// The trim hand-over that only some masters carry out (the plain I2C master ignores it).
uint32_t WriteNoAck(CSMBusController& bus, uint8_t device, uint8_t reg, uint8_t value);
/// A probe's identity read: a failure takes back the error that it counted on the bus and
/// answers false. `data` is cleared first, so a failed read never leaves stale bytes.
bool ProbeRead(CSMBusController& bus, uint16_t device, uint8_t reg, unsigned regBytes,
               uint8_t* data, unsigned length);

/// The module's focus identifier from the sensor's information ("Focus Id"); none (0xFFFF)
/// without information.
uint16_t FocusIdOf(const sCImageSensorInfo* sensor);
/// Whether `id` is one of `accepted`.
template <typename... Ids>
bool FocusIdIs(uint16_t id, Ids... accepted) {
  return ((id == accepted) || ...);
}

/// Blocks the calling task for `ticks` kernel ticks.
void WaitTicks(int ticks);
/// Blocks the calling task for `ms` milliseconds of the ISP's time code.
void WaitMilliseconds(int ms);

}  // namespace q6isp::focus
