// Register lists and host overrides. A list is (register, value) word pairs of 8-bit registers
// with auto-incrementing addresses: a run of consecutive registers goes out as one write of the
// address, high byte first, and up to 59 value bytes, so that a sensor's settings take as few
// transactions as possible.
#include <algorithm>
#include <cstring>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr size_t kPairBytes = 4;

/// Entries, from `first`, that continue its run of consecutive registers: 1 to kMaxBurst.
size_t RunLength(const unsigned short* list, unsigned long count, unsigned long first) {
  size_t length = 1;
  while (first + length < count && length < CImageSensor::kMaxBurst &&
         list[2 * (first + length)] == list[2 * (first + length - 1)] + 1) {
    ++length;
  }
  return length;
}

/// The register as the event log records it: the two address bytes as sent, read little-endian.
uint32_t LoggedRegister(unsigned short reg) { return static_cast<uint16_t>(reg >> 8 | reg << 8); }

}  // namespace

void CImageSensor::sendSensorConfig(unsigned long count, const unsigned short* list) {
  unsigned char burst[kMaxBurst];
  for (unsigned long first = 0; first < count;) {
    const size_t length = RunLength(list, count, first);
    const unsigned short reg = list[2 * first];
    for (size_t i = 0; i < length; ++i)
      burst[i] = static_cast<unsigned char>(list[2 * (first + i) + 1]);
    const unsigned char address[2] = {static_cast<unsigned char>(reg >> 8),
                                      static_cast<unsigned char>(reg)};
    // Failures show in the controller's error count and the event log only.
    (void)busController->Write(i2cAddress, address, 2, burst, length, kDefaultTimeout);
    const uint32_t value = length >= 2 ? uint32_t{burst[0]} | uint32_t{burst[1]} << 8 : burst[0];
    EventLog(kEvtI2CWrite, LoggedRegister(reg), value);
    first += length;
  }
}

uint32_t CImageSensor::sendSensorConfigQueued(unsigned long count, unsigned short* list) {
  // Each run is built in place: its first entry's address becomes big-endian bytes and the run's
  // value bytes are packed right after them. A packed byte never lands past the entry it comes
  // from, nor on the address of the next run.
  auto* bytes = reinterpret_cast<unsigned char*>(list);
  for (unsigned long first = 0; first < count;) {
    const size_t length = RunLength(list, count, first);
    const unsigned short reg = list[2 * first];
    unsigned char* head = bytes + kPairBytes * first;
    head[0] = static_cast<unsigned char>(reg >> 8);
    head[1] = static_cast<unsigned char>(reg);
    for (size_t i = 0; i < length; ++i) {
      head[2 + i] = static_cast<unsigned char>(list[2 * (first + i) + 1]);
    }
    (void)busController->EnqueueWrite(i2cAddress, head, 2, head + 2, length, kDefaultTimeout);
    EventLog(kEvtI2CWrite, LoggedRegister(reg), head[2]);
    first += length;
  }
  return busController->Trigger(true, kI2CUpdateNoCheck, 0);
}

void CImageSensor::RegisterListSearch(const sRegSearchEntry* entries, unsigned short count,
                                      const unsigned short* table, unsigned long tableCount,
                                      unsigned char* out, bool useDefaults) {
  for (unsigned short i = 0; i < count; ++i) {
    const unsigned short* found = nullptr;
    for (unsigned long j = 0; j < tableCount && found == nullptr; ++j) {
      if (table[2 * j] == entries[i].reg) found = &table[2 * j];
    }
    if (found != nullptr) {
      out[i] = static_cast<unsigned char>(found[1]);
    } else if (useDefaults) {
      out[i] = entries[i].defaultValue;
    }
  }
}

void CImageSensor::CustomSettingsSet(unsigned short count, const unsigned short* registers,
                                     const unsigned char* values) {
  // Beyond 64 overrides the first 64 are kept.
  overrideCount = static_cast<uint16_t>(std::min<size_t>(count, kMaxOverrides));
  std::copy_n(registers, overrideCount, overrideRegisters);
  std::copy_n(values, overrideCount, overrideValues);
}

void CImageSensor::CustomSettingsProgram() {
  for (uint16_t i = 0; i < overrideCount; ++i) {
    CLogger::Print("%s: sensor setting overwritten! address=%#x, value=%#x.\n", NameGet(),
                   static_cast<unsigned>(overrideRegisters[i]),
                   static_cast<unsigned>(overrideValues[i]));
    (void)busController->Write(i2cAddress, overrideRegisters[i], overrideValues[i],
                               kDefaultTimeout);
  }
}
