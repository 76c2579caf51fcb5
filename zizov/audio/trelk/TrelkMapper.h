// Where each segment of a co-processor image goes. The first segment (register presets applied
// before the others) and the last (presets applied after them) go into buffers of their own that
// are kept from one load to the next; every other segment is copied straight into the window.
// The window is mapped once, at the first load, and kept.
//
// Invariant: a segment's destination range [load address, + size in memory) lies inside the one
// region, and its image bytes fit in that range.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hal/registers.h"
#include "kernel/status.h"

namespace audio {

/// One segment of the current load.
struct TrelkSegment {
  uint64_t loadAddress;  ///< In the co-processor's address space.
  uint64_t imageOffset;
  uint64_t imageSize;
  uint64_t memorySize;  ///< 0 means the image size.
  hal::Window device;   ///< The destination in the window, when `wordAccess` is set.
  std::byte* buffer;    ///< Else the preset buffer.
  uint8_t wordAccess;   ///< 1: 32-bit accesses to device memory.

  uint64_t footprint() const { return memorySize != 0 ? memorySize : imageSize; }
};

/// The window as one region of co-processor addresses.
struct TrelkRegion {
  uint64_t base;
  uint64_t size;
  uint64_t physical;
  hal::Window mapped;
};

class TrelkMapper {
 public:
  static constexpr uint32_t kMaxSegments = 18;
  /// The most preset bytes that the heap is meant to hold.
  static constexpr size_t kMaxPresetBytes = 6760;

  explicit TrelkMapper(TrelkRegion& region) : region_(region) {}

  /// Gives every segment its destination; `segments` may be null only with a count the check of
  /// which fails first.
  MRL_status performMapSegments(TrelkSegment* segments, uint32_t count);
  /// After a preset segment is copied: writes its pairs into the window.
  MRL_status postSegmentLoad(const TrelkSegment& segment);
  /// The segment list is about to be freed.
  void forgetSegments();
  /// The next load takes buffers of its presets' sizes.
  void freePresets();

  hal::Window window() const { return region_.mapped; }

 private:
  struct Preset {
    TrelkSegment* segment = nullptr;
    std::byte* data = nullptr;
    size_t size = 0;
  };
  struct PresetTexts {
    const char* missing;
    const char* mismatch;
  };

  MRL_status TakeBuffer(Preset& preset, TrelkSegment& segment, const PresetTexts& texts,
                        bool& allocated);
  MRL_status MapRegion();
  MRL_status PlaceInRegion(TrelkSegment& segment);
  void ApplyPairs(const Preset& preset);

  TrelkRegion& region_;
  TrelkSegment* segments_ = nullptr;
  uint32_t count_ = 0;
  Preset regpre_;
  Preset regpost_;
  size_t totalPresetBytes_ = 0;
};

}  // namespace audio
