// The LPDP link of the IMX414 and IMX514: a DisplayPort-style main link from the sensor's
// transmitter, trained through the auxiliary channel over which the sensor reads the receiver's
// DPCD. The two chips share the procedure; a `LinkVariant` row holds where they part.
//
// Rates are codes of 200 kHz of link bit rate; the reported MIPI-style frequency is half the
// link rate. Output levels are 200-450 mV in 25 mV steps above 100 mV.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "q6isp/drivers/SENSOR/SecureBoot/secure_boot_sequence.h"
#include "q6isp/drivers/SENSOR/SecureBoot/sensor_register_port.h"
#include "vrn/core/CObject.h"

namespace imx4x4 {

inline constexpr uint64_t kRateUnitHz = 200'000;
inline constexpr uint64_t kHalfRateUnitHz = 100'000;

/// One entry of a charge-pump table.
struct ChargePumpEntry {
  uint32_t divider;
  uint32_t hz;
};

/// Where the two chips' links differ.
struct LinkVariant {
  uint16_t chipNumber;              ///< For the messages: 0x414, 0x514.
  const char* chip;                 ///< "IMX414", "IMX514".
  std::span<const uint32_t> rates;  ///< Low 16 bits: the rate code.
  std::span<const ChargePumpEntry> chargePumps;
  /// The power-management flag a rate selection sets, and how an unset flag is written.
  uint8_t flagOnSelect;
  uint8_t unsetFlagAs;
  /// Lane status that completes the training: (status & mask) == done.
  uint8_t laneMask;
  uint8_t laneDone;
  /// Whether a selection beyond the table still writes the flag while streaming.
  bool invalidWritesFlag;
};

extern const LinkVariant kImx414Link;
extern const LinkVariant kImx514Link;

/// The link tables sent while training (given whole by the chips' maker).
namespace tables {
extern const unsigned short _IMX414_Link_Training_3[10 * 2];
extern const unsigned short _IMX414_ZJ_RGB_54G_LPDP_HVS_INI_0[2 * 2];
extern const unsigned short kImx514Training[27 * 2];
extern const unsigned short kImx514Second[2 * 2];
extern const unsigned short kImx514Enable[2 * 2];
}  // namespace tables

/// The output-level code of a level in mV, or nothing outside 200-450 mV.
constexpr std::optional<uint8_t> HsOutputCode(unsigned mV) {
  if (mV < 200 || mV > 450) return std::nullopt;
  return static_cast<uint8_t>((mV - 100) / 25);
}

/// Register 0x0511 for a mode's lane field.
constexpr uint8_t LinkConfiguration(uint32_t laneField) {
  return laneField < 4 ? static_cast<uint8_t>(0x81 + laneField) : 0x80;
}

/// Whether an AUX read of `length` bytes can be made: the data window holds 1 to 15 bytes.
constexpr bool AuxReadLengthValid(unsigned length) { return length >= 1 && length <= 15; }

/// The link state of one driver and the operations on it.
class Link {
 public:
  /// `owner`'s debug level gates the error lines.
  Link(const LinkVariant& variant, secure_boot::RegisterPort port, const CObject* owner)
      : variant_(&variant), port_(port), owner_(owner) {}

  /// The training tables in use, sent in order: set by a reset or by the secure boot.
  void TablesSet(std::span<const sSensorBootSection> tables);
  std::span<const sSensorBootSection> Tables() const { return {tables_, tableCount_}; }
  /// 0 with `length` bytes at `data`, or 0xFFFFFFFF; a length of 0 or over 15 sends nothing.
  uint32_t AuxRead(uint32_t address, unsigned length, uint8_t* data) const;
  /// Writes the level's code to both level registers and prints it; false for a bad level.
  bool HsOutputSet(unsigned mV) const;
  /// Rate selection as MipiFreqConfigSet takes it; `streaming` sends the change.
  uint32_t RateSelect(uint64_t selection, bool streaming);
  uint64_t LpdpFreqGet(uint64_t entry) const;
  uint32_t MipiFreqGet(uint64_t entry, uint32_t pixelFormat) const;
  /// 0x0550 and, when the flag is set, the rate code: what initialisation writes.
  uint32_t InitialisationWrite() const;

  uint8_t Flag() const { return flag_; }
  void FlagSet(uint8_t flag) { flag_ = flag; }
  uint16_t Override() const { return override_; }
  void OverrideClear() { override_ = 0; }
  uint8_t RateIndex() const { return rate_; }
  void RateIndexSet(uint8_t index) { rate_ = index; }
  const LinkVariant& Variant() const { return *variant_; }

  static constexpr uint8_t kFlagUnset = 0xFF;
  static constexpr unsigned kMaxTables = 3;

 private:
  const LinkVariant* variant_;
  secure_boot::RegisterPort port_;
  const CObject* owner_;
  uint8_t rate_ = 0;
  uint16_t override_ = 0;
  uint8_t flag_ = kFlagUnset;
  sSensorBootSection tables_[kMaxTables];
  unsigned tableCount_ = 0;
};

}  // namespace imx4x4
