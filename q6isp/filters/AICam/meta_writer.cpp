// The writer's life: the frame's numbers, the metadata buffer with its cleared record and debug
// header, the result snapshots and the replay copy of the pyramid.
#include <algorithm>
#include <cstring>

#include "hal/memory.h"
#include "q6isp/IspEngine/CPIODMA.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/AICam/AcFrameInput.h"
#include "q6isp/filters/AICam/CAICamMetaDervo2.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/os/os.h"

namespace {

using q6isp::wire::sCIspAICamLevelHeader;
using q6isp::wire::sCIspAICamMeta;

// Sets up and fills the host buffer that carries a frame's record and, on request, a debug block
// directly behind it. Reset clears the state, Initialize reads the frame's numbers and lays out
// the debug sections, and AcquireDervoMeta then takes a buffer and writes that layout into it.
// Record and Debug find their structures anew from the held buffer on each call, so the snapshot
// and replay writers do nothing when the block is absent. Pyramid planes are copied by DMA into
// the sections laid out earlier.
constexpr uint32_t RoundUp64(uint32_t bytes) { return (bytes + 63) & ~63u; }

/// The bytes of a buffer's plane 0 as a record, or null when they are too few.
template <typename T>
T* PlaneRecord(const CBuffer* buffer, size_t bytes = sizeof(T)) {
  // Callers pass a larger byte count when they need room behind the record too. The pointer leads
  // into the buffer's own memory and is good only while the buffer is held.
  if (buffer == nullptr) return nullptr;
  const auto data = buffer->DataGet(0);
  return data.size() >= bytes ? reinterpret_cast<T*>(data.data()) : nullptr;
}

}  // namespace

void CAICamMetaDervo2::Reset() {
  // The pointers are only forgotten; Release is not called here, so a held host buffer has to be
  // released separately.
  frameMetadata_ = secondaryMetadata_ = hostMetadata_ = nullptr;
  frameRecord_ = nullptr;
  secondaryRecord_ = nullptr;
  secondarySubRecord_ = nullptr;
  std::memset(&roiNode_, 0, sizeof(roiNode_));
  std::memset(&saliencyNode_, 0, sizeof(saliencyNode_));
  // Stands until Initialize finds a frame record, and remains if there is none.
  frameNumber_ = UINT32_MAX;
  timestamp_ = 0;
  channelIdentifier_ = secondValue_ = 0;
  gateWord_ = 0;
  debugLevel_ = kDefaultDebugLevel;
  std::memset(sections_, 0, sizeof(sections_));
}

void CAICamMetaDervo2::Initialize(CBuffer* frameMetadata, CBuffer* secondary, uint32_t debugLevel) {
  frameMetadata_ = frameMetadata;
  secondaryMetadata_ = secondary;
  debugLevel_ = debugLevel;
  frameRecord_ = PlaneRecord<const q6isp::sMetaData>(frameMetadata);
  // A missing or short plane is not an error: the numbers simply keep their earlier values, which
  // is why Reset comes first.
  if (frameRecord_ != nullptr) {
    frameNumber_ = frameRecord_->head.frameNumber;
    timestamp_ = frameRecord_->head.timestamp;
    gateWord_ = frameRecord_->aicam.saliencyGate;
  }
  secondaryRecord_ = PlaneRecord<const sAICamSecondaryRecord>(secondary);
  if (secondaryRecord_ != nullptr) {
    // The sub-record lies where the record's own offset word says, inside the plane.
    const auto plane = secondary->DataGet(0);
    const uint64_t offset = secondaryRecord_->subRecordOffset;
    // The sum is made in 64 bits, so an offset near the 32-bit limit cannot wrap round and pass
    // the test.
    if (offset + sizeof(sAICamSecondarySubRecord) <= plane.size()) {
      secondarySubRecord_ =
          reinterpret_cast<const sAICamSecondarySubRecord*>(plane.data() + offset);
      channelIdentifier_ = secondarySubRecord_->channelIdentifier;
      secondValue_ = secondarySubRecord_->secondValue;
    }
  }
  // Sections follow the header one after another, each padded to a multiple of 64: a section of
  // 100 bytes takes 128, and the next starts 128 further on. Absent sections take no room and have
  // offset 0.
  uint32_t offset = DebugBlock::kHeaderSize;
  for (size_t i = 0; i < DebugBlock::kSections; ++i) {
    if (i < DebugBlock::kPresentSections) {
      const uint32_t size = RoundUp64(DebugBlock::kSectionSizes[i]);
      sections_[i] = {1, offset, size};
      offset += size;
    } else {
      sections_[i] = {0, 0, 0};
    }
  }
}

// Returns -1 when there is no pool, no buffer free at once, or too little room in the plane.
// Initialize must have run before a call with debug, because the section table is copied from its
// layout.
int CAICamMetaDervo2::AcquireDervoMeta(CBufferPool* pool, bool withDebug) {
  CBuffer* buffer = pool != nullptr ? pool->Get(os::kNoWait) : nullptr;
  if (buffer == nullptr) return -1;
  const size_t needed = kRecordSize + (withDebug ? sizeof(DebugBlock) : 0);
  auto* record = PlaneRecord<sCIspAICamMeta>(buffer, needed);
  if (record == nullptr) {
    // The buffer is not yet stored in hostMetadata_, so it has to go back here or it would be lost
    // to the pool.
    buffer->Release();
    return -1;
  }
  hostMetadata_ = buffer;
  // Clears what an earlier use may have left, so fields that are skipped later read as zero.
  std::memset(record, 0, kRecordSize);
  // debugOffset stays 0 on this path, and that is how Debug knows there is no block.
  if (!withDebug) return 0;
  // Must be set before the call to Debug, which returns null for any other offset.
  record->debugOffset = static_cast<uint32_t>(kRecordSize);
  auto* debug = Debug();
  // Clears the block only up to reserved200. Snapshots keep their old bytes, and the taken flags
  // cleared below mark them as not filled.
  std::memset(debug, 0, offsetof(DebugBlock, reserved200));
  debug->totalSize = DebugBlock::kSize;
  for (size_t i = 0; i < DebugBlock::kSections; ++i) {
    // The order differs from sections_: size comes first here, then offset.
    debug->sections[i] = {sections_[i].size, sections_[i].offset};
  }
  std::memset(debug->snapshots.taken, 0, sizeof(debug->snapshots.taken));
  return 0;
}

sCIspAICamMeta* CAICamMetaDervo2::Record() const {
  return PlaneRecord<sCIspAICamMeta>(hostMetadata_);
}

CAICamMetaDervo2::DebugBlock* CAICamMetaDervo2::Debug() const {
  auto* record = Record();
  // Two conditions: the record announces the block, and the plane is large enough for both.
  if (record == nullptr || record->debugOffset != kRecordSize) return nullptr;
  return PlaneRecord<DebugBlock>(hostMetadata_, kRecordSize + sizeof(DebugBlock)) == nullptr
             ? nullptr
             : reinterpret_cast<DebugBlock*>(reinterpret_cast<std::byte*>(record) + kRecordSize);
}

void CAICamMetaDervo2::RecordSnapshot(unsigned int k, const AcResult& result) {
  DebugBlock* debug = Debug();
  // A missing block or an index out of range drops the snapshot silently.
  if (debug == nullptr || k >= q6isp::wire::sCIspAICamSnapshots::kCount) return;
  static_assert(sizeof(AcResult) == q6isp::wire::sCIspAICamSnapshots::kResultSize);
  std::memcpy(debug->snapshots.snapshot[k], &result, sizeof(result));
  debug->snapshots.taken[k] = 1;
}

int CAICamMetaDervo2::WriteReplayData(const AcFrameInput& input,
                                      const AcInputPyramidInfo& pyramid) {
  DebugBlock* debug = Debug();
  // No record is a failure, while a record without a debug block is a normal frame with nothing to
  // do.
  if (Record() == nullptr) return -1;
  if (debug == nullptr) return 0;
  debug->pyramidWritten = 1;
  // The level number is also the section number, so the first kLevels sections belong to the
  // pyramid.
  for (unsigned int level = 0; level < AcFrameInput::kLevels; ++level) {
    if (sections_[level].present != 0) WriteLevel(level, input, pyramid);
  }
  return 0;
}

// A level whose planes exceed their room gets a header of zero sizes and no pixels.
void CAICamMetaDervo2::WriteLevel(unsigned int level, const AcFrameInput& input,
                                  const AcInputPyramidInfo& pyramid) {
  DebugBlock* debug = Debug();
  std::byte* section = reinterpret_cast<std::byte*>(debug) + sections_[level].offset;
  const size_t lumaRoom = level == 0   ? decltype(debug->level0)::kLuma
                          : level == 1 ? decltype(debug->level1)::kLuma
                                       : decltype(debug->level2)::kLuma;
  const uint32_t width = pyramid.levelWidth[level], height = pyramid.levelHeight[level];
  // Rounded up, so an odd height keeps its last chroma line: 35 luma lines give 18.
  const uint32_t chromaHeight = (height + 1) >> 1;
  const uint64_t lumaBytes = uint64_t{pyramid.strides[level].luma} * height;
  const uint64_t chromaBytes = uint64_t{pyramid.strides[level].chroma} * chromaHeight;
  // Each plane must fit both its place in the section, where chroma has half the luma room, and
  // the size the input states for it. With stride 640 and 480 lines, luma needs 307200 bytes and
  // chroma 153600.
  const bool fits = lumaBytes <= lumaRoom && chromaBytes <= lumaRoom / 2 &&
                    lumaBytes <= input.lumaSize[level] && chromaBytes <= input.chromaSize[level];
  sCIspAICamLevelHeader header{};
  if (fits) {
    header.lumaWidth = width;
    header.lumaHeight = height;
    header.lumaStride = pyramid.strides[level].luma;
    header.chromaWidth = width;
    header.chromaHeight = chromaHeight;
    header.chromaStride = pyramid.strides[level].chroma;
  }
  // The header sits at the end of the section's unpadded size, so any padding to 64 comes after
  // it.
  std::memcpy(section + DebugBlock::kSectionSizes[level] - sizeof(header), &header, sizeof(header));
  if (!fits || CPIODMA::pInstance2 == nullptr) return;
  // The length is passed in units of four bytes, rounded up: 5 bytes go as 2 units. A plane
  // without a bus address on either side, or with no bytes, is skipped.
  const auto copy = [&](const uint8_t* from, std::byte* to, uint64_t bytes) {
    const auto source = hal::BusAddressOf(from);
    const auto destination = hal::BusAddressOf(to);
    if (!source || !destination || bytes == 0) return;
    (void)CPIODMA::pInstance2->Memcpy(source->value(), destination->value(),
                                      static_cast<uint32_t>((bytes + 3) / 4), nullptr, nullptr,
                                      true, true, true);
  };
  copy(input.luma[level], section, lumaBytes);
  // Chroma starts at the full luma room rather than after the luma bytes, so its place does not
  // move with stride or height.
  copy(input.chroma[level], section + lumaRoom, chromaBytes);
}
