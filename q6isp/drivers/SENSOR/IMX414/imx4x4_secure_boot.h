// The secure boot of the IMX414 and IMX514: the boot state, the host's upload, the key exchange
// and the sensor state word. The driver runs the boot itself (its waits, trace events and
// messages differ by chip); this class holds what the two share.
//
// Invariants: an upload is taken once per driver and kept until the driver goes; its sections
// point into the upload buffer, which holds size × 4/3 + 320 bytes (the 3-byte records become
// 4-byte pairs; the template and the two triggers take 66 pairs more). No key byte is ever
// printed.
#pragma once

#include <cstdint>
#include <memory>

#include "q6isp/drivers/SENSOR/IMX414/wire/imx414.h"
#include "q6isp/drivers/SENSOR/SecureBoot/secure_boot_sequence.h"
#include "rtxc/rtxc.h"

namespace imx4x4 {

/// Holds the boot lock for a scope.
class BootLock {
 public:
  explicit BootLock(intptr_t lock) : lock_(static_cast<RESOURCE>(lock)) {
    if (lock_ != 0) (void)KS_lockw(lock_);
  }
  ~BootLock() {
    if (lock_ != 0) (void)KS_unlock(lock_);
  }
  BootLock(const BootLock&) = delete;
  BootLock& operator=(const BootLock&) = delete;

 private:
  RESOURCE lock_;
};

/// The built-in clock section of both chips.
extern const unsigned short kClockSection[4 * 2];

/// The 64-bit state word from the 12 bytes at 0x1300 and the progress bytes at 0x1330 (4 on the
/// IMX414, 8 on the IMX514, whose byte 7 gives bits 32-39).
uint64_t StateWord(const uint8_t* state12, const uint8_t* progress, unsigned progressBytes);
/// Whether the state shows a finished boot for a sensor that is, or is not, provisioned.
constexpr bool BootComplete(uint64_t state, bool provisioned) {
  const uint64_t mask = provisioned ? imx414::boot::kBootedProvisioned : imx414::boot::kBootedPlain;
  return (state & mask) == mask;
}

class SecureBoot {
 public:
  enum class Upload : uint8_t { kTaken, kAlreadyUploaded, kMalformed };

  static constexpr uint32_t kTemplatePairs = imx414::boot::kHostKeyBytes;
  static constexpr uint32_t kExtraPairs = kTemplatePairs + 2;
  static constexpr uint64_t kBufferSlack = 320;

  SecureBoot();

  /// Takes a host upload (the three sections after the built-in clock section). On a provisioned
  /// sensor a patch of two or more pairs loses trailing trigger writes and gains the host-key
  /// template and both triggers.
  Upload SequenceSet(const void* upload, uint64_t size);
  /// Keeps a 64-byte key (any other length is ignored) and a non-zero value.
  void PublicKeySet(const uint8_t* key, unsigned length, uint64_t value);
  /// 64 or 128 bytes of the sensor's keys, or 0 with `keys` cleared.
  uint32_t PublicKeyGet(uint8_t* keys, unsigned length) const;

  bool Uploaded() const { return upload_ != nullptr; }
  bool Provisioned() const { return provisioned_; }
  /// From the unique id: provisioned when any byte is non-zero.
  void ProvisionedSet(const uint8_t* uniqueId);
  bool HostKeySet() const { return hostKeySet_; }
  uint64_t HostValue() const { return hostValue_; }
  bool KeysRead() const { return keysRead_; }
  uint8_t* SensorKey(unsigned index) { return sensorKeys_[index]; }
  void KeysReadSet(bool read) { keysRead_ = read; }
  const secure_boot::SectionSet& Sections() const { return sections_; }
  secure_boot::SectionSet& Sections() { return sections_; }
  uint32_t TotalPairs() const { return total_; }
  /// Bytes of the upload buffer, 0 before an upload.
  uint64_t BufferBytes() const { return bufferBytes_; }

 private:
  uint16_t PatchFinish(unsigned short* patch, uint32_t count) const;

  secure_boot::SectionSet sections_;
  std::unique_ptr<unsigned short[]> upload_;
  uint64_t bufferBytes_ = 0;
  uint32_t total_ = 0;
  bool provisioned_ = false;
  bool hostKeySet_ = false;
  bool keysRead_ = false;
  uint64_t hostValue_ = 0;
  uint8_t hostKey_[imx414::boot::kHostKeyBytes] = {};
  uint8_t sensorKeys_[2][imx414::boot::kKeyBytes] = {};
};

}  // namespace imx4x4
