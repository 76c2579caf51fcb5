// Where the sections of a host-metadata buffer lie. The capture filter keeps one layout: it
// enables the sections it starts with, the host's commands switch sections later, and each change
// lays the buffer out again: from the end of the header, every enabled section in index order at
// the running size, its size rounded up to 4 bytes; a disabled section has offset 0 and no room.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/wire/host_metadata.h"

namespace q6isp {

class HostMetaDataLayout {
 public:
  /// What the capture filter knows when it first lays the buffer out.
  struct Start {
    uint32_t statisticsSize = 0;  ///< Enables section 11 when not 0 (boot argument 1 set).
    bool projector = false;  ///< Section 28: a strobe with exposure-result mode 1 or 2, or replay.
    bool powerSupply = false;  ///< Section 33: a power-supply driver exists.
    /// The writer's section sizes; null keeps the host's table.
    const std::array<uint32_t, wire::kHostMetaDataSectionCount>* sizes = nullptr;
  };

  /// Sections 0 to 10 and 29, and those that `start` asks for.
  static constexpr HostMetaDataLayout Initial(const Start& start) {
    HostMetaDataLayout layout;
    if (start.sizes != nullptr) layout.size_ = *start.sizes;
    for (unsigned section = wire::kSectionInput; section <= 10; ++section) {
      layout.enabled_[section] = true;
    }
    layout.enabled_[29] = true;
    layout.size_[wire::kSectionStatistics] = start.statisticsSize;
    layout.enabled_[wire::kSectionStatistics] = start.statisticsSize != 0;
    layout.enabled_[wire::kSectionProjector] = start.projector;
    layout.enabled_[wire::kSectionPowerMeasurements] = start.powerSupply;
    layout.Arrange();
    return layout;
  }

  /// Switches one section and lays the buffer out again; false for a section that does not exist.
  [[nodiscard]] constexpr bool Enable(unsigned section, bool on) {
    if (section >= wire::kHostMetaDataSectionCount) return false;
    enabled_[section] = on;
    Arrange();
    return true;
  }

  constexpr bool Enabled(unsigned section) const {
    return section < wire::kHostMetaDataSectionCount && enabled_[section];
  }
  /// From the start of the record; 0 for a disabled section.
  constexpr uint32_t Offset(unsigned section) const {
    return section < wire::kHostMetaDataSectionCount ? offset_[section] : 0;
  }
  /// The bytes that the header and the enabled sections take.
  constexpr uint32_t Size() const { return size_total_; }
  /// A buffer's size: pool buffers are whole cache lines.
  constexpr uint32_t BufferSize() const { return (size_total_ + kLine - 1) / kLine * kLine; }

  /// Writes the directory: the section count (0 without an image sensor) and every offset.
  void DirectoryWrite(wire::sCIspMetaDataShared& header, bool sensor) const;

 private:
  static constexpr uint32_t kLine = 64;

  constexpr HostMetaDataLayout() : size_(wire::kHostMetaDataSectionSize) {}

  constexpr void Arrange() {
    uint32_t running = sizeof(wire::sCIspMetaDataShared);
    for (size_t section = 0; section < wire::kHostMetaDataSectionCount; ++section) {
      offset_[section] = 0;
      if (!enabled_[section]) continue;
      offset_[section] = running;
      running += (size_[section] + 3) / 4 * 4;
    }
    size_total_ = running;
  }

  std::array<uint32_t, wire::kHostMetaDataSectionCount> size_;
  std::array<bool, wire::kHostMetaDataSectionCount> enabled_{};
  std::array<uint32_t, wire::kHostMetaDataSectionCount> offset_{};
  uint32_t size_total_ = 0;
};

/// The section's bytes in a host-metadata buffer that starts at `base`.
constexpr std::byte* MetaDataOffsetGet(std::byte* base, const HostMetaDataLayout& layout,
                                       unsigned section) {
  return base + layout.Offset(section);
}

}  // namespace q6isp
