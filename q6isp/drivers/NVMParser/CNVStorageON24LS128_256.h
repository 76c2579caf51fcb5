// The module EEPROM at I2C address 0x51: 16 or 32 KiB, addressed by two bytes high first, read and
// written in transfers of at most 59 data bytes. One bank. Found through `_nvStorageArray`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/bases/probe_tables.h"
#include "q6isp/drivers/NVMParser/CNVStorage.h"

class CSMBusController;

class CNVStorageON24LS128_256 : public CNVStorage {
 public:
  static constexpr uint16_t kAddress = 0x51;
  static constexpr uint32_t kChunk = 59;  ///< Data bytes a transfer.
  static constexpr uint32_t kSmallCapacity = 16384;
  static constexpr uint32_t kLargeCapacity = 32768;

  /// The driver of the EEPROM on `bus` under `parent`, or null when none answers.
  static CNVStorageON24LS128_256* IsAttached(CSMBusController* bus, const char* name,
                                             CObject* parent);
  ~CNVStorageON24LS128_256() override;

  uint32_t Reset() override { return 0; }
  uint32_t Standby(bool) override { return 0; }
  /// The store's range is cut at the capacity; an offset outside it transfers nothing.
  uint32_t Read(int offset, uint8_t* buffer, uint32_t length) override;
  uint32_t Write(int offset, const uint8_t* buffer, uint32_t length) override;
  uint32_t SetBank(uint32_t bank) override;
  uint32_t GetCurrentBank() override { return currentBank; }
  uint32_t GetBankCount() override { return 1; }

  uint32_t CapacityGet() const { return capacity; }

 private:
  CNVStorageON24LS128_256(CSMBusController* bus, const char* name, CObject* parent);
  /// The bytes of a request that lie in the store, or 0.
  uint32_t LengthInside(int offset, uint32_t length) const;
  template <typename Transfer>
  uint32_t InChunks(int offset, uint32_t length, Transfer transfer);

  uint32_t currentBank = 0;
  uint32_t capacity = kLargeCapacity;
  CSMBusController* bus;
};

/// Rows of the module-storage probe table with its null row.
inline constexpr size_t kNVStorageProbeRows = 2;
/// The module-storage probes: the EEPROM's only.
extern const NVStorageProbe _nvStorageArray[kNVStorageProbeRows];

/// Where a bank's records lie (a bank is 1,024 bytes; four banks from EEPROM offset 0), and the
/// name suffix of the section or data that each fills.
struct sNVStorageRecordPlace {
  const char* suffix;
  uint32_t offset, length;                    ///< Revisions 1 to 3.
  uint32_t offsetRevision4, lengthRevision4;  ///< Revision 4.
};
inline constexpr uint32_t kNVStorageBankBytes = 1024, kNVStorageBanks = 4;
inline constexpr sNVStorageRecordPlace kNVStorageSerialNumber = {"SerialNumber", 0, 30, 0, 30};
inline constexpr sNVStorageRecordPlace kNVStorageColorCal = {"ColorCal", 31, 18, 31, 18};
inline constexpr sNVStorageRecordPlace kNVStorageLscCal = {"LscCal", 49, 477, 49, 477};
/// Read directly by the capture filters; no section.
inline constexpr sNVStorageRecordPlace kNVStorageDispAlsCal = {"DispAlsCal", 526, 32, 526, 128};
inline constexpr sNVStorageRecordPlace kNVStorageDpc = {"Dpc", 558, 465, 654, 369};

/// The layout revision that the first byte of an EEPROM image names: 0 not programmed, 1 to 4,
/// or 255 unknown.
uint32_t DetermineNVMFormat(const uint8_t* image, uint64_t size);
