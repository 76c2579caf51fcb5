/*
 * Gives the focus drivers short calls over the I2C bus controller, filling in the default timeout
 * and the missing sub-address. Writes take one of two routes: staged with an Enqueue call and sent
 * by TriggerStaged, or written synchronously in one call. Staged data and asynchronous read
 * buffers belong to the caller and must outlive the call, while synchronous calls can use locals.
 * A status of 0 means success.
 */
#include "q6isp/drivers/FOCUS/focus_bus.h"

#include <cstring>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "rtxc/rtxc.h"

namespace q6isp::focus {
namespace {
/// The sub-address as the I2C master sends it, most significant byte first.
void BigEndian(uint32_t value, unsigned bytes, uint8_t* out) {
  // For 0x1234 in two bytes the shifts are 8 and then 0, giving 0x12, 0x34 whatever the
  // processor's byte order.
  for (unsigned i = 0; i < bytes; ++i)
    out[i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
}
}  // namespace

uint32_t EnqueueRegister(CSMBusController& bus, uint16_t device, uint32_t reg, unsigned regBytes,
                         uint32_t value, unsigned valueBytes) {
  // The value is passed as an integer, so the caller has no buffer to keep alive until the
  // trigger.
  return bus.EnqueueQuickWrite(device, reg, regBytes, value, valueBytes, kDefaultTimeout);
}

uint32_t EnqueueBytes(CSMBusController& bus, uint16_t device, const uint8_t* bytes,
                      unsigned length) {
  return bus.EnqueueWrite(device, nullptr, 0, bytes, length, kDefaultTimeout);
}

uint32_t TriggerStaged(CSMBusController& bus) {
  return bus.Trigger(false, static_cast<eDeviceI2CUpdateType>(0), 0);
}

uint32_t EnqueueBytes(CSMBusController& bus, uint16_t device, const uint8_t* reg,
                      const uint8_t* bytes, unsigned length) {
  // The sub-address goes by pointer like the data, so give it the same lifetime.
  return bus.EnqueueWrite(device, reg, 1, bytes, length, kDefaultTimeout);
}

uint32_t ReadAsync(CSMBusController& bus, uint16_t device, uint8_t* data, unsigned length,
                   void* semaphore) {
  // Returns before the data has arrived; leave the buffer alone until the semaphore is signalled.
  return bus.ReadAsync(device, nullptr, 0, data, length, reinterpret_cast<long>(semaphore),
                       kDefaultTimeout);
}

uint32_t SendRegister(CSMBusController& bus, uint16_t device, uint32_t reg, unsigned regBytes,
                      uint32_t value, unsigned valueBytes) {
  (void)EnqueueRegister(bus, device, reg, regBytes, value, valueBytes);
  return TriggerStaged(bus);
}

uint32_t WriteWord(CSMBusController& bus, uint16_t device, uint16_t word) {
  uint8_t bytes[2];
  // A local buffer is enough because the write is synchronous; a staged write would need
  // longer-lived storage.
  BigEndian(word, 2, bytes);
  return bus.Write(device, nullptr, 0, bytes, 2, kDefaultTimeout);
}

uint32_t WriteBytes(CSMBusController& bus, uint16_t device, const uint8_t* bytes, unsigned length) {
  return bus.Write(device, nullptr, 0, bytes, length, kDefaultTimeout);
}

uint32_t WriteRegister(CSMBusController& bus, uint16_t device, uint8_t reg, const uint8_t* bytes,
                       unsigned length) {
  return bus.Write(device, &reg, 1, bytes, length, kDefaultTimeout);
}

uint32_t WriteNoAck(CSMBusController& bus, uint8_t device, uint8_t reg, uint8_t value) {
  return bus.WriteNoAck(device, reg, value, 0);
}

uint32_t ReadRegister(CSMBusController& bus, uint16_t device, uint8_t reg, unsigned regBytes,
                      uint8_t* data, unsigned length) {
  // reg holds a single byte, so regBytes must be 0 or 1. With 0 the bus gets a null sub-address
  // and reg is ignored.
  return bus.Read(device, regBytes != 0 ? &reg : nullptr, regBytes, data, length, kDefaultTimeout);
}

bool ProbeRead(CSMBusController& bus, uint16_t device, uint8_t reg, unsigned regBytes,
               uint8_t* data, unsigned length) {
  std::memset(data, 0, length);
  if (ReadRegister(bus, device, reg, regBytes, data, length) == 0) return true;
  bus.ErrorCountAdd(-1);
  return false;
}

uint16_t FocusIdOf(const sCImageSensorInfo* sensor) {
  return sensor != nullptr ? sensor->module.focus.id : kNoFocusId;
}

void WaitTicks(int ticks) { KS_delay(SELFTASK, ticks); }
void WaitMilliseconds(int ms) { ISP_delay(0, ms); }

}  // namespace q6isp::focus
