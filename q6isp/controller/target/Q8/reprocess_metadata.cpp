// The reprocessed frame's sections, each checked against the metadata's size before it is read.
#include "q6isp/controller/target/Q8/reprocess_metadata.h"

#include <cstring>

#include "base/wire.h"

namespace reprocess {
namespace {

// Directory words: the capture, histogram and noise-reduction sections.
constexpr size_t kCaptureWord = 20;
constexpr size_t kHistogramWord = 24;
constexpr size_t kNoiseReductionWord = 48;

constexpr size_t kSideBySideByte = 0x294;
constexpr size_t kCasesByte = 4;
constexpr size_t kCaseBytes = 16;
constexpr size_t kStrengthByte = 66;
constexpr size_t kRawNoiseFlagByte = 4188;

template <typename T>
T Read(std::span<const std::byte> section, size_t offset) {
  T value{};
  std::memcpy(&value, section.data() + offset, sizeof(T));
  return value;
}

}  // namespace

std::optional<std::span<const std::byte>> Metadata::Section(size_t word, size_t extent) const {
  if (bytes_.size() < word + sizeof(uint32_t)) return std::nullopt;
  const uint32_t offset = *base::Load<base::Le<uint32_t>>(bytes_, word);
  if (offset == 0) return std::nullopt;
  if (!base::Fits(offset, extent, bytes_.size())) {
    overrun_ = offset;
    return std::nullopt;
  }
  return bytes_.subspan(offset, extent);
}

std::optional<uint8_t> Metadata::SideBySide() const {
  const auto section = Section(kCaptureWord, kSideBySideByte + 1);
  if (!section) return std::nullopt;
  return Read<uint8_t>(*section, kSideBySideByte);
}

std::optional<NoiseReduction> Metadata::NoiseReductionGet() const {
  const auto section = Section(kNoiseReductionWord, kStrengthByte + 1);
  if (!section) return std::nullopt;
  NoiseReduction nr{.version = Read<uint16_t>(*section, 0),
                    .rnfStrength = Read<uint8_t>(*section, kStrengthByte)};
  for (uint32_t n = 0; n < kUseCases; ++n) {
    const size_t at = kCasesByte + n * kCaseBytes;
    nr.cases[n].mode = Read<uint32_t>(*section, at);
    nr.cases[n].flag = Read<uint8_t>(*section, at + 4);
    std::memcpy(nr.cases[n].bands, section->data() + at + 5, sizeof(nr.cases[n].bands));
  }
  return nr;
}

std::optional<uint8_t> Metadata::RawNoiseFlag() const {
  const auto section = Section(kHistogramWord, kRawNoiseFlagByte + 1);
  if (!section) return std::nullopt;
  return Read<uint8_t>(*section, kRawNoiseFlagByte);
}

}  // namespace reprocess
