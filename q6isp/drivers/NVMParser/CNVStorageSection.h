// The storage sections of a camera module's EEPROM, as the image-sensor base reads them: each is
// the in-memory copy of one record, checked by Validate before any getter is trusted. Getters
// answer a negative value (0xFFFFFFFF) or null when the section holds no data.
#pragma once

#include <cstdint>

/// NVM revision, serial number, module id, manufacturing date and module configuration.
class CNVStorageSerialNumber {
 public:
  struct stDate {
    uint16_t year;
    uint8_t week;
    uint8_t day;
  };
  struct stModuleConfig {
    uint8_t bytes[9];  ///< Module configuration bytes 0 to 8.
  };

  virtual ~CNVStorageSerialNumber();
  /// Non-zero when the section is valid.
  virtual int Validate();
  int GetModuleID();
  const char* GetSerialNumString();
  /// Non-zero with the date filled.
  int GetDate(stDate* date);
  /// Non-zero with the nine bytes filled.
  int GetModuleConfig(stModuleConfig* config);
  int GetNVMRevision();
};

/// Colour-ratio calibration of the module.
class CNVStorageColorCal {
 public:
  virtual ~CNVStorageColorCal();
  virtual int Validate();
  /// 0 or 1 for a valid section.
  int GetMode();
  /// The shift that the reader applies to each ratio.
  int GetScaleFactor();
  int GetRgA();
  int GetBgA();
  int GetRgD50();
  int GetBgD50();
};

/// Lens-shading calibration, read raw by the sensor that keeps the section.
class CNVStorageLscCal {
 public:
  virtual ~CNVStorageLscCal();
  virtual int Validate();
};

/// Defect pixels.
class CNVStorageDpc {
 public:
  virtual ~CNVStorageDpc();
  virtual int Validate();
  int GetCount();
  const uint8_t* GetPixelArray();
};
