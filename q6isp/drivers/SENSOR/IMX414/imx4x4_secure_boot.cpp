// The IMX414 family's boot state: the host's upload with the host-key template, the key
// exchange and the state word.
#include "q6isp/drivers/SENSOR/IMX414/imx4x4_secure_boot.h"

#include <algorithm>
#include <cstring>

#include "q6isp/drivers/SENSOR/SecureBoot/authentication_settings.h"

namespace imx4x4 {
namespace {

namespace boot = imx414::boot;
using secure_boot::kPairWords;

}  // namespace

const unsigned short kClockSection[4 * 2] = {boot::kClockA,   0x0C, boot::kClockB,   0x00,
                                             boot::kTriggerA, 0x01, boot::kTriggerB, 0x01};

uint64_t StateWord(const uint8_t* state12, const uint8_t* progress, unsigned progressBytes) {
  const uint64_t word32 = progressBytes >= 8 ? progress[7] : 0;
  return uint64_t{state12[boot::kFuseType - boot::kState]} << 56 |
         uint64_t{state12[boot::kBootFlags - boot::kState]} << 48 |
         uint64_t{state12[boot::kStateWordA - boot::kState]} << 40 | word32 << 32 |
         uint64_t{progress[0]} << 24 | uint64_t{progress[1]} << 16 | uint64_t{progress[2]} << 8 |
         progress[3];
}

SecureBoot::SecureBoot() {
  sections_.Set(secure_boot::kClock, kClockSection, 4);
  total_ = 4;
}

void SecureBoot::ProvisionedSet(const uint8_t* uniqueId) {
  provisioned_ = std::any_of(uniqueId, uniqueId + boot::kUniqueIdBytes,
                             [](uint8_t byte) { return byte != 0; });
}

SecureBoot::Upload SecureBoot::SequenceSet(const void* upload, uint64_t size) {
  if (Uploaded()) return Upload::kAlreadyUploaded;
  const std::optional<secure_boot::UploadLayout> layout = secure_boot::ParseUpload(upload, size);
  if (!layout) return Upload::kMalformed;
  // Pairs take 4 bytes for each record's 3; the template and the triggers fit in the slack.
  bufferBytes_ = size * 4 / 3 + kBufferSlack;
  upload_ = std::make_unique<unsigned short[]>(bufferBytes_ / sizeof(unsigned short));
  unsigned short* cursor = upload_.get();
  total_ = sections_[secure_boot::kClock].count;

  const uint32_t certificate = secure_boot::ExpandRecords(layout->certificate, cursor);
  sections_.Set(secure_boot::kCertificate, cursor, static_cast<uint16_t>(certificate));
  cursor += kPairWords * certificate;
  total_ += certificate;

  uint32_t patch = secure_boot::ExpandRecords(layout->patch, cursor);
  if (patch >= 2 && provisioned_) patch = PatchFinish(cursor, patch);
  sections_.Set(secure_boot::kPatch, cursor, static_cast<uint16_t>(patch));
  cursor += kPairWords * patch;
  total_ += patch;

  const uint32_t vtPatch = secure_boot::ExpandRecords(layout->vtPatch, cursor);
  sections_.Set(secure_boot::kVtPatch, cursor, static_cast<uint16_t>(vtPatch));
  total_ += vtPatch;
  return Upload::kTaken;
}

uint16_t SecureBoot::PatchFinish(unsigned short* patch, uint32_t count) const {
  // The triggers move behind the key: drop a last write of the second, then of the first.
  if (count > 0 && secure_boot::PairRegister(patch, count - 1) == boot::kTriggerB) --count;
  if (count > 0 && secure_boot::PairRegister(patch, count - 1) == boot::kTriggerA) --count;
  const uint8_t* values = hostKeySet_ ? hostKey_ : secure_boot::Authentication().hostKeyTemplate;
  for (uint32_t i = 0; i < kTemplatePairs; ++i) {
    patch[kPairWords * (count + i)] = static_cast<unsigned short>(boot::kHostKeyTemplate + i);
    patch[kPairWords * (count + i) + 1] = values[i];
  }
  count += kTemplatePairs;
  const unsigned short triggers[] = {boot::kTriggerA, 1, boot::kTriggerB, 1};
  std::copy(std::begin(triggers), std::end(triggers), patch + kPairWords * count);
  return static_cast<uint16_t>(count + 2);
}

void SecureBoot::PublicKeySet(const uint8_t* key, unsigned length, uint64_t value) {
  if (key != nullptr && length == boot::kHostKeyBytes) {
    std::memcpy(hostKey_, key, sizeof(hostKey_));
    hostKeySet_ = true;
  }
  if (value != 0) hostValue_ = value;
}

uint32_t SecureBoot::PublicKeyGet(uint8_t* keys, unsigned length) const {
  if (length >= boot::kKeyBytes && provisioned_ && keysRead_) {
    std::memcpy(keys, sensorKeys_[0], boot::kKeyBytes);
    if (length < 2 * boot::kKeyBytes) return boot::kKeyBytes;
    std::memcpy(keys + boot::kKeyBytes, sensorKeys_[1], boot::kKeyBytes);
    return 2 * boot::kKeyBytes;
  }
  if (keys != nullptr) std::memset(keys, 0, length);
  return 0;
}

}  // namespace imx4x4
