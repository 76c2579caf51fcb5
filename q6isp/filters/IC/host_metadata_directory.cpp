// The classic capture filter's host-metadata directory and what every buffer gets when the frame
// path takes it from the pool: the header's section directory and the resets of the sections that
// other stages fill, so that nothing of an earlier frame reads as this frame's.
#include <array>
#include <cstring>

#include "base/wire.h"
#include "q6isp/filters/IC/host_metadata_fill.h"

namespace q6isp::capture {
namespace {

/// One reset of a section's place in a new buffer: the bits of `clear` are cleared, then `set`
/// is or-ed in, over `width` bytes at `offset`.
struct sSectionReset {
  uint8_t section;
  uint16_t offset;
  uint8_t width;
  uint32_t clear;
  uint32_t set;
};

constexpr uint32_t kAll = 0xFFFFFFFF;
constexpr uint32_t kBit16 = 1u << 16;

/// The exposure, frame, focus and white-balance resets first; they are tested against the
/// directory, the rest against the buffer's own header.
constexpr std::array<sSectionReset, 17> kBufferResets{{
    {wire::kSectionAE, 0xC38, 4, kAll, kAll},
    {wire::kSectionAE, 0x00A, 2, kAll, 0},
    {wire::kSectionInput, wire::input_section::kBufferResetByte, 1, kAll, 0xFF},
    {wire::kSectionAF, 0xAA2, 2, kAll, 0},
    {wire::kSectionAF, 0xD3C, 2, kAll, 0},
    {wire::kSectionAWB, 0x092, 2, kAll, 0},
    {wire::kSectionMotionSamples, 2, 2, kAll, 0},
    {wire::kSectionDMAConfig, 0, 4, kAll, 0},
    {35, 0, 4, kBit16, 0},
    {35, 0x2430, 4, kAll, 0},
    {35, 0x2434, 4, kAll, 0},
    {35, 4, 2, kAll, 0},
    {35, 6, 1, kAll, 0},
    {36, 0, 4, kBit16, 0},
    {39, 0, 4, kBit16, 0},
    {41, 0, 4, kBit16, 0},
    {41, 4, 4, kAll, 0},
}};
constexpr size_t kDirectoryResets = 6;

constexpr uint8_t kZeroedSection40 = 40;
constexpr uint32_t kSection40Word8 = 0x10;
constexpr uint8_t kSection44 = 44;
constexpr uint16_t kSection44Byte = 0x1C0;

void ApplyReset(std::span<std::byte> section, const sSectionReset& reset) {
  if (!base::Fits(reset.offset, reset.width, section.size())) return;
  uint32_t value = 0;
  std::memcpy(&value, section.data() + reset.offset, reset.width);
  value = (value & ~reset.clear) | reset.set;
  std::memcpy(section.data() + reset.offset, &value, reset.width);
}

/// The bytes of section `index` at `offset`, empty when the section does not fit the buffer.
std::span<std::byte> SectionAt(std::span<std::byte> buffer, unsigned index, uint32_t offset,
                               uint32_t size) {
  if (offset == 0 || !base::Fits(offset, size, buffer.size())) return {};
  (void)index;
  return buffer.subspan(offset, size);
}

uint32_t HeaderOffset(std::span<const std::byte> buffer, unsigned section) {
  const auto header = base::Load<wire::sCIspMetaDataShared>(buffer);
  return header ? header->sectionOffset[section].get() : 0;
}

}  // namespace

HostMetaDataLayout HostMetadataSectionInit(const sHostDirectoryStart& start) {
  return HostMetaDataLayout::Initial({.statisticsSize = start.statisticsSize,
                                      .projector = start.projector,
                                      .powerSupply = start.powerSupply,
                                      .sizes = &kCaptureSectionSizes});
}

void HostMetaDataBufferInit(std::span<std::byte> buffer, const HostMetaDataLayout& layout,
                            bool sensor) {
  auto header = base::Load<wire::sCIspMetaDataShared>(buffer);
  if (!header) return;
  if (sensor) {
    layout.DirectoryWrite(*header, true);
  } else {
    header->sectionCount = 0;
  }
  (void)base::Store(buffer, *header);
  for (size_t i = 0; i < kBufferResets.size(); ++i) {
    const sSectionReset& reset = kBufferResets[i];
    const uint32_t offset =
        i < kDirectoryResets ? layout.Offset(reset.section) : HeaderOffset(buffer, reset.section);
    const uint32_t size = kCaptureSectionSizes[reset.section];
    ApplyReset(SectionAt(buffer, reset.section, offset, size), reset);
  }
  const uint32_t size40 = kCaptureSectionSizes[kZeroedSection40];
  if (auto s40 = SectionAt(buffer, 40, HeaderOffset(buffer, 40), size40); !s40.empty()) {
    std::memset(s40.data(), 0, s40.size());
    (void)base::Store(s40, Le<uint32_t>{kSection40Word8}, 8);
  }
  const uint32_t size44 = kCaptureSectionSizes[kSection44];
  if (auto s44 = SectionAt(buffer, 44, HeaderOffset(buffer, 44), size44); !s44.empty()) {
    s44[kSection44Byte] = std::byte{0};
  }
  const uint32_t size47 = kCaptureSectionSizes[wire::kSectionChecksum];
  if (auto s47 = SectionAt(buffer, 47, HeaderOffset(buffer, 47), size47); !s47.empty()) {
    std::memset(s47.data(), 0, s47.size());
  }
}

}  // namespace q6isp::capture
