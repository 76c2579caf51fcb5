// The module EEPROM: probe, capacity, and reads and writes in 59-byte transfers, each sent with a
// two-byte memory address, high byte first.
#include "q6isp/drivers/NVMParser/CNVStorageON24LS128_256.h"

#include <algorithm>

#include "q6isp/drivers/I2C/CSMBusController.h"

namespace {

constexpr uint8_t kCapacityAddress[] = {0x00, 0x04};
/// A capacity byte above this marks the 16 KiB part.
constexpr uint8_t kLargePartLimit = 0x3F;

/// The two address bytes, high first.
struct AddressBytes {
  explicit AddressBytes(uint32_t address)
      : bytes{static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)} {}
  uint8_t bytes[2];
};

}  // namespace

CNVStorageON24LS128_256* CNVStorageON24LS128_256::IsAttached(CSMBusController* bus,
                                                             const char* name, CObject* parent) {
  const uint8_t first[] = {0x00, 0x00};
  uint8_t byte = 0;
  if (bus->Read(kAddress, first, sizeof first, &byte, 1, CSMBusController::kDefaultTimeout) != 0) {
    bus->ErrorCountAdd(-1);  // The master has counted it: the probe leaves no trace.
    return nullptr;
  }
  return new CNVStorageON24LS128_256(bus, name, parent);
}

CNVStorageON24LS128_256::CNVStorageON24LS128_256(CSMBusController* bus, const char* name,
                                                 CObject* parent)
    : CNVStorage(name, parent, kAddress), bus(bus) {
  uint8_t byte = 0;
  const bool read = bus->Read(kAddress, kCapacityAddress, sizeof kCapacityAddress, &byte, 1,
                              CSMBusController::kDefaultTimeout) == 0;
  // Without an answer the smaller part is assumed: no address beyond it is sent.
  capacity = !read || byte > kLargePartLimit ? kSmallCapacity : kLargeCapacity;
  nvmDataSize = capacity;
}

CNVStorageON24LS128_256::~CNVStorageON24LS128_256() = default;

uint32_t CNVStorageON24LS128_256::LengthInside(int offset, uint32_t length) const {
  const auto start = static_cast<uint32_t>(offset);
  return start >= capacity ? 0 : std::min(length, capacity - start);
}

template <typename Transfer>
uint32_t CNVStorageON24LS128_256::InChunks(int offset, uint32_t length, Transfer transfer) {
  if (offset < 0) return 0;
  uint32_t left = LengthInside(offset, length);
  uint32_t address = static_cast<uint32_t>(offset) + currentBank * capacity;
  uint32_t done = 0;
  while (left != 0) {
    const uint32_t chunk = std::min(left, kChunk);
    if (transfer(AddressBytes(address), done, chunk) != 0) return 0;
    left -= chunk;
    done += chunk;
    address = (address % 65536) + chunk;
  }
  return 1;
}

uint32_t CNVStorageON24LS128_256::Read(int offset, uint8_t* buffer, uint32_t length) {
  return InChunks(offset, length, [this, buffer](AddressBytes at, uint32_t done, uint32_t chunk) {
    return bus->Read(kAddress, at.bytes, sizeof at.bytes, buffer + done, chunk,
                     CSMBusController::kDefaultTimeout);
  });
}

uint32_t CNVStorageON24LS128_256::Write(int offset, const uint8_t* buffer, uint32_t length) {
  return InChunks(offset, length, [this, buffer](AddressBytes at, uint32_t done, uint32_t chunk) {
    return bus->Write(kAddress, at.bytes, sizeof at.bytes, buffer + done, chunk,
                      CSMBusController::kDefaultTimeout);
  });
}

constexpr NVStorageProbe _nvStorageArray[kNVStorageProbeRows] = {
    [](CSMBusController* bus, const char* name, CObject* parent) -> CObject* {
      return CNVStorageON24LS128_256::IsAttached(bus, name, parent);
    },
    nullptr,
};

uint32_t CNVStorageON24LS128_256::SetBank(uint32_t bank) {
  if (bank != 0) return 0;
  currentBank = 0;
  return 1;
}

namespace {

/// The layouts, tried in order: a blank part, then revisions 1 to 4.
struct FormatCandidate {
  uint32_t format;
  bool (*matches)(uint8_t first);
};
constexpr uint32_t kUnknownFormat = 255;
constexpr FormatCandidate kFormats[] = {
    {0, [](uint8_t first) { return first == 0x00 || first == 0xFF; }},
    {1, [](uint8_t first) { return first == 1; }},
    {2, [](uint8_t first) { return first == 2; }},
    {3, [](uint8_t first) { return first == 3; }},
    {4, [](uint8_t first) { return first == 4; }},
};

}  // namespace

uint32_t DetermineNVMFormat(const uint8_t* image, uint64_t size) {
  if (image == nullptr) return kUnknownFormat;
  if (size == 0) return kFormats[0].matches(image[0]) ? 0 : kUnknownFormat;
  for (const FormatCandidate& candidate : kFormats) {
    if (candidate.matches(image[0])) return candidate.format;
  }
  return kUnknownFormat;
}
