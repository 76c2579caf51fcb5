#include "q6isp/drivers/VIS/vis_sections.h"

#include <algorithm>
#include <cstring>

#include "q6isp/wire/host_metadata.h"
#include "q6isp/wire/host_metadata_vis.h"

namespace vis {

namespace {

namespace wire = q6isp::wire;
using Debug = wire::sCIspMetaDataSharedVisDebug;
using Warp = wire::sCIspMetaDataSharedVisWarp;

constexpr size_t kDebugWord = 0x54, kWarpWord = 0x64, kInputWord = 0x14;
constexpr size_t kStabiliserModeOffset = 0x1AC;

uint32_t Word(const std::byte* at) {
  uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void PutWord(std::byte* at, uint32_t value) { std::memcpy(at, &value, sizeof value); }

}  // namespace

std::byte* Sections::Section(size_t offsetWord, size_t size) const {
  if (plane_.size() < sizeof(wire::sCIspMetaDataShared)) return nullptr;
  const uint32_t offset = Word(plane_.data() + offsetWord);
  if (offset == 0 || offset > plane_.size() || size > plane_.size() - offset) return nullptr;
  return plane_.data() + offset;
}

void Sections::Stamp(bool enabled, bool dump) {
  if (std::byte* debug = Section(kDebugWord, sizeof(Debug))) {
    PutWord(debug + offsetof(Debug, version), Debug::kVersion);
    PutWord(debug + offsetof(Debug, flags),
            (enabled ? Debug::kFlagEnabled : 0) | (dump ? Debug::kFlagDump : 0));
  }
  if (std::byte* warp = Section(kWarpWord, sizeof(Warp))) {
    PutWord(warp + offsetof(Warp, version), Warp::kVersion);
    PutWord(warp + offsetof(Warp, count), 0);
  }
}

std::optional<uint32_t> Sections::StabiliserMode() const {
  const std::byte* input = Section(kInputWord, kStabiliserModeOffset + 4);
  if (input == nullptr) return std::nullopt;
  return Word(input + kStabiliserModeOffset);
}

void Sections::Put(size_t offsetInDebug, const void* bytes, size_t size) {
  if (std::byte* debug = Section(kDebugWord, sizeof(Debug))) {
    std::memcpy(debug + offsetInDebug, bytes, size);
  }
}

void Sections::CopyOptions(const _sGVSOptionIn& options) {
  Put(offsetof(Debug, options), &options, sizeof options);
}

void Sections::CopyInputs(const _sGVSFrameDesc& frame, const _sGVSPicInData& picture) {
  Put(offsetof(Debug, frameDesc), &frame, sizeof frame);
  Put(offsetof(Debug, picInBefore), &picture, sizeof picture);
}

void Sections::CopyResults(const _sGVSPicInData& picture, const _sGVSStorageCore& core,
                           const GVSWarp* warps) {
  Put(offsetof(Debug, picInAfter), &picture, sizeof picture);
  Put(offsetof(Debug, storageCore), &core, sizeof core);
  Put(offsetof(Debug, warps), warps, Debug::kWarpsSize);
}

void Sections::CopyWarps(uint32_t warpsPerFrame, const GVSWarp* warps) {
  std::byte* warp = Section(kWarpWord, sizeof(Warp));
  if (warp == nullptr) return;
  PutWord(warp + offsetof(Warp, count), std::min(warpsPerFrame, Warp::kMaxWarps));
  std::memcpy(warp + offsetof(Warp, warps), warps, sizeof(Warp::warps));
}

void Sections::Dump(std::span<const std::byte> block0, std::span<const std::byte> block1) {
  std::byte* debug = Section(kDebugWord, sizeof(Debug));
  if (debug == nullptr) return;
  PutWord(debug + offsetof(Debug, flags), Word(debug + offsetof(Debug, flags)) | Debug::kFlagDump);
  std::memcpy(debug + offsetof(Debug, debugBlock0), block0.data(),
              std::min(block0.size(), Debug::kDebugBlock0Size));
  std::memcpy(debug + offsetof(Debug, debugBlock1), block1.data(),
              std::min(block1.size(), Debug::kDebugBlock1Size));
}

}  // namespace vis
