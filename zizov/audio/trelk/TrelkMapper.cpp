/*
 * Gives each segment of an image its destination and writes the register presets.
 * performMapSegments runs before the copy: the first and last segments get heap buffers, those
 * between get addresses in the mapped window. postSegmentLoad follows the copy of a segment and
 * replays a preset buffer as offset and value pairs. The segment list is borrowed, so
 * forgetSegments must run before it is freed, while the buffers and the mapping outlive it.
 */
#include "zizov/audio/trelk/TrelkMapper.h"

#include <cstdlib>
#include <cstring>

#include "base/wire.h"
#include "kernel/core/vm.h"
#include "zizov/audio/core/check.h"

namespace audio {
namespace {

/// One register preset: a word written at a window offset.
struct PresetPair {
  uint32_t offset;
  uint32_t value;
};
static_assert(sizeof(PresetPair) == 8);

}  // namespace

MRL_status TrelkMapper::performMapSegments(TrelkSegment* segments, uint32_t count) {
  if (count >= kMaxSegments + 1) {
    AUDIO_LOG("TrelkMapper: too many segments %d, max %d", count, kMaxSegments);
    return MRL_ST_BAD_ARGUMENT;
  }
  // At least two segments are needed so that the first and last are distinct. With exactly two,
  // both are presets and the loop below places nothing.
  TrelkSegment* const regpre = count >= 2 && segments != nullptr ? &segments[0] : nullptr;
  TrelkSegment* const regpost = count >= 2 && segments != nullptr ? &segments[count - 1] : nullptr;
  if (regpre == nullptr || regpost == nullptr) {
    AUDIO_LOG(
        "TrelkMapper::performMapSegments() regpre_seg(%p) or regpost_seg(%p) missing from firmware "
        "binary",
        static_cast<void*>(regpre), static_cast<void*>(regpost));
    return MRL_ST_BAD_ARGUMENT;
  }
  segments_ = segments;
  count_ = count;
  bool newPre = false, newPost = false;
  MRL_TRY(TakeBuffer(regpre_, *regpre,
                     {"TrelkMapper: no regpre_data",
                      "TrelkMapper: size mismatch regpre_size(%zu) regpre_seg->size(%zu)"},
                     newPre));
  MRL_TRY(TakeBuffer(regpost_, *regpost,
                     {"TrelkMapper: no regpost_data",
                      "TrelkMapper: size mismatch regpost_size(%zu) regpost_seg->size(%zu)"},
                     newPost));
  if (newPre || newPost) {
    totalPresetBytes_ = regpre_.size + regpost_.size;
    // Exceeding the limit is logged and does not stop the load.
    if (totalPresetBytes_ >= kMaxPresetBytes + 1) {
      AUDIO_LOG(
          "TrelkMapper: regpre_size(%zu) and regpost_size(%zu) bytes exceed max(%d), heap "
          "allocation exceeded, continuing...",
          regpre_.size, regpost_.size, static_cast<int>(kMaxPresetBytes));
    }
  }
  // Must precede the loop, since PlaceInRegion derives each destination from the mapping. With
  // five segments the loop places 1, 2 and 3.
  MRL_TRY(MapRegion());
  for (uint32_t i = 1; i + 1 < count; ++i) MRL_TRY(PlaceInRegion(segments[i]));
  return MRL_ST_OK;
}

/// A kept buffer must match the new size; without one, a buffer of that size is taken.
MRL_status TrelkMapper::TakeBuffer(Preset& preset, TrelkSegment& segment, const PresetTexts& texts,
                                   bool& allocated) {
  const size_t size = static_cast<size_t>(segment.imageSize);
  if (preset.data == nullptr) {
    preset.data = static_cast<std::byte*>(std::malloc(size));
    if (preset.data == nullptr) {
      AUDIO_LOG("%s", texts.missing);
      return MRL_ST_NO_MEMORY;
    }
    preset.size = size;
    allocated = true;
  } else if (preset.size != size) {
    AUDIO_LOG(texts.mismatch, preset.size, size);
    return MRL_ST_TRANSFER_ERROR;
  }
  // postSegmentLoad recognises a preset by this address, not by content, so the list must stay in
  // place until the load is done.
  preset.segment = &segment;
  segment.buffer = preset.data;
  segment.wordAccess = 0;
  return MRL_ST_OK;
}

/// Once: every later load reuses the mapping.
MRL_status TrelkMapper::MapRegion() {
  if (region_.mapped) return MRL_ST_OK;
  const hal::Address mapped = MRL_vm_map_device(hal::BusAddress(region_.physical), region_.size);
  if (mapped.value() == 0) return MRL_ST_NO_MEMORY;
  region_.mapped = hal::Window(mapped);
  return MRL_ST_OK;
}

MRL_status TrelkMapper::PlaceInRegion(TrelkSegment& segment) {
  // The first test keeps the subtraction from wrapping below zero. The last catches a nonzero
  // memory size smaller than the image: 0x100 in memory with 0x180 in the image might fit the
  // region, yet the copy would run past the checked range.
  const bool inside =
      segment.loadAddress >= region_.base &&
      base::Fits(segment.loadAddress - region_.base, segment.footprint(), region_.size) &&
      segment.imageSize <= segment.footprint();
  if (!inside) return MRL_ST_NOT_FOUND;
  segment.device = region_.mapped.at(segment.loadAddress - region_.base);
  segment.buffer = nullptr;
  segment.wordAccess = 1;
  return MRL_ST_OK;
}

MRL_status TrelkMapper::postSegmentLoad(const TrelkSegment& segment) {
  if (regpre_.segment == &segment) ApplyPairs(regpre_);
  if (regpost_.segment == &segment) ApplyPairs(regpost_);
  return MRL_ST_OK;
}

/// Stops at the first pair that leaves the window; the pairs before it stay written.
void TrelkMapper::ApplyPairs(const Preset& preset) {
  // Integer division ignores an incomplete pair at the end: 20 bytes hold two pairs, and the last
  // four are not read.
  for (size_t i = 0; i < preset.size / sizeof(PresetPair); ++i) {
    PresetPair pair;
    std::memcpy(&pair, preset.data + i * sizeof pair, sizeof pair);
    // Widened to 64 bits so that offset 0xFFFFFFFC gives 0x100000000 instead of wrapping to 0 and
    // passing the upper check.
    const uint64_t end = uint64_t{pair.offset} + sizeof(uint32_t);
    if (pair.offset < region_.base || end > region_.base + region_.size) {
      AUDIO_LOG("TrelkMapper::postSegmentLoad() range check failed <offset,value>: <0x%x, 0x%x>",
                pair.offset, pair.value);
      return;
    }
    region_.mapped.write32(pair.offset, pair.value);
  }
}

void TrelkMapper::forgetSegments() {
  if (segments_ != nullptr) {
    for (uint32_t i = 0; i < count_; ++i) {
      segments_[i].device = hal::Window{};
      segments_[i].buffer = nullptr;
    }
  }
  segments_ = nullptr;
  count_ = 0;
  regpre_.segment = nullptr;
  regpost_.segment = nullptr;
}

void TrelkMapper::freePresets() {
  // Resetting a Preset nulls its data pointer, which TakeBuffer reads as no buffer kept. free
  // accepts null, so a repeated call has no effect.
  for (Preset* preset : {&regpre_, &regpost_}) {
    std::free(preset->data);
    *preset = Preset{};
  }
  totalPresetBytes_ = 0;
}

}  // namespace audio
