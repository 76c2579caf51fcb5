// The storage sections of a camera module's EEPROM: the in-memory copy of one record, one buffer
// a bank, checked by Validate before any getter is trusted. A record ends in a CRC-32 and a
// Hamming check value that repairs one flipped bit in the buffer (never in the EEPROM); a repair
// counts only when the CRC then matches. Getters answer a negative value (0xFFFFFFFF) or null
// when the current bank holds no data.
#pragma once

#include <cstdint>

#include "q6isp/drivers/NVMParser/CNVStorage.h"

/// How a record's trailer protects it.
enum eProtectionType : uint32_t {
  kProtectionNone = 0,
  /// 2 bytes: the low byte of the CRC-32, then an 8-bit Hamming code over data and that byte.
  kProtectionCrc8Ecc8 = 1,
  /// 6 bytes: the CRC-32 (little-endian), then a 16-bit Hamming code over data and CRC.
  kProtectionCrc32Ecc16 = 2,
};

class CNVStorageSection : public CNVStorage {
 public:
  CNVStorageSection(const char* name, CObject* parent, const uint8_t* data, uint32_t size,
                    eProtectionType protection, uint32_t maxBanks);
  ~CNVStorageSection() override;

  int Info() const override;
  /// Frees every bank buffer; the section is empty again.
  uint32_t Reset() override;
  uint32_t Standby(bool) override { return 0; }
  uint32_t Read(int offset, uint8_t* buffer, uint32_t length) override;
  uint32_t Write(int offset, const uint8_t* buffer, uint32_t length) override;
  uint32_t SetBank(uint32_t bank) override;
  uint32_t GetCurrentBank() override { return currentBank; }
  uint32_t GetBankCount() override { return bankCount; }

  /// Sizes an empty section and selects bank 0.
  virtual uint32_t Init(uint32_t size);            // 24
  virtual uint32_t GetSize() { return bankSize; }  // 25
  /// 1 when the current bank is valid under `protection`, repairing one bit when it can.
  virtual int Validate(eProtectionType protection);  // 26
  virtual int Validate();                            // 27
  virtual uint32_t DetermineFormat() { return 0; }   // 28
  /// Answers the previous type.
  virtual eProtectionType SetProtection(eProtectionType protection);  // 29

  /// The current bank's buffer, or null.
  uint8_t* GetDataPointer();

 protected:
  /// The current bank's buffer, or null.
  const uint8_t* Data() const;
  /// The same, when the record is at least `size` bytes long.
  const uint8_t* DataOfAtLeast(uint32_t size) const { return bankSize >= size ? Data() : nullptr; }

 private:
  uint32_t maxBanks;
  uint8_t** bankBuffers;
  uint32_t bankSize = 0;
  uint32_t bankCount = 0;
  uint32_t currentBank = 0;
  eProtectionType protectionType;
};

/// NVM revision, serial number, module id, manufacturing date and module configuration.
class CNVStorageSerialNumber : public CNVStorageSection {
 public:
  static constexpr uint32_t kSize = 30;
  struct stDate {
    uint16_t year;
    uint8_t week;
    uint8_t day;
  };
  struct stModuleConfig {
    uint8_t bytes[9];  ///< Module configuration bytes 0 to 8.
  };

  CNVStorageSerialNumber(const char* name, CObject* parent, const uint8_t* data, uint32_t size,
                         uint32_t maxBanks);

  /// Every bank is judged by its own revision byte.
  uint32_t SetBank(uint32_t bank) override;
  int Validate(eProtectionType protection) override;
  using CNVStorageSection::Validate;
  uint32_t DetermineFormat() override;

  int GetModuleID();
  /// 17 characters of base 34 (revisions 2 to 4), or null.
  const char* GetSerialNumString();
  /// Non-zero with the date filled.
  int GetDate(stDate* date);
  /// Non-zero with the nine bytes filled.
  int GetModuleConfig(stModuleConfig* config);
  int GetNVMRevision();

 private:
  uint32_t format = 0;
  char serialString[18] = {};
  uint8_t serialStringDecoded = 0;
};

/// Colour-ratio calibration of the module and the indicator LED's correction.
class CNVStorageColorCal : public CNVStorageSection {
 public:
  static constexpr uint32_t kSize = 18;

  CNVStorageColorCal(const char* name, CObject* parent, const uint8_t* data, uint32_t size,
                     uint32_t maxBanks);

  int Validate(eProtectionType protection) override;
  using CNVStorageSection::Validate;

  /// 0 or 1 for a valid section.
  int GetMode();
  /// The shift that the reader applies to each ratio.
  int GetScaleFactor();
  int GetRgA();
  int GetBgA();
  int GetRgD50();
  int GetBgD50();
  /// 1024 / the LED value with 16384 for 1.0; 16384 when unset.
  uint16_t GetIndicatorLEDCorrectionFactor();

 private:
  int RatioAt(int offset);

 protected:
  uint32_t format = 1;  ///< The record's layout; there is one.
  uint32_t scaleFactor = 3;
};

/// Lens-shading calibration, read raw by the sensor that keeps the section.
class CNVStorageLscCal : public CNVStorageSection {
 public:
  static constexpr uint32_t kSize = 477;

  CNVStorageLscCal(const char* name, CObject* parent, const uint8_t* data, uint32_t size,
                   uint32_t maxBanks);

  int Validate(eProtectionType protection) override;
  using CNVStorageSection::Validate;

 protected:
  uint32_t format = 1;  ///< The record's layout; there is one.
};

/// Defect pixels.
class CNVStorageDpc : public CNVStorageSection {
 public:
  static constexpr uint32_t kSizeRevision1To3 = 465;
  static constexpr uint32_t kSizeRevision4 = 369;

  CNVStorageDpc(const char* name, CObject* parent, const uint8_t* data, uint32_t size,
                uint32_t maxBanks);

  int Validate(eProtectionType protection) override;
  using CNVStorageSection::Validate;
  uint32_t DetermineFormat() override;

  int GetCount();
  const uint8_t* GetPixelArray();

 private:
  uint32_t format = 0;
};
