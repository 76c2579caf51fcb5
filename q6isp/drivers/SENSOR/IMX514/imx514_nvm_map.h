// Where the IMX514's module data lies in its NVM: a header at 0x300 (ECC, type, revision, CRC,
// then the global word and four section bases B-E, each 16-bit, low byte first) places each
// field. Only revision-0 headers are understood; another revision leaves the map as it was.
// An entry that no header set reads 0.
#pragma once

#include <cstdint>

namespace imx514 {

class NvmMap {
 public:
  static constexpr unsigned kEntries = 25;
  /// Entries the driver reads by name.
  enum Entry : uint8_t {
    kRevision = 0,
    kModule = 2,          ///< Integrator field = byte >> 3.
    kMasterSyncFlag = 3,  ///< Non-zero: 0x0658 = 2 in master sync and after link training.
    kConfigHigh = 4,      ///< Configuration number, high byte first.
    kConfigLow = 5,
    kLens = 6,             ///< Lens id = byte >> 5.
    kIrFilter = 7,         ///< IR-filter id = byte >> 5.
    kSerial = 14,          ///< 11 bytes.
    kFirstPositions = 18,  ///< First calibration-position block.
    kPositionSelector = 19,
    kSecondPositions = 20,
    kShading = 21,  ///< Flags byte, CRC byte, 2 bytes, 660 grid bytes.
    kShadingCrc = 22,
  };

  /// The header's fields, as the revision message prints them.
  struct Header {
    uint8_t ecc, type, revision, crc;
    uint16_t global;
  };

  /// Reads the header of `nvm` (at least 0x30E bytes) and, for revision 0, sets the map.
  /// Answers the header.
  Header Set(const uint8_t* nvm);

  uint16_t operator[](unsigned entry) const { return entry < kEntries ? offsets_[entry] : 0; }
  /// The calibration-position block that the selector byte names (low 4 bits 0: the first).
  uint16_t PositionBlock(const uint8_t* nvm) const;

 private:
  uint16_t offsets_[kEntries] = {};
};

}  // namespace imx514
