/*
 * Clears a co-processor cluster's registers and memories, and copies a firmware image into it
 * segment by segment. A load turns the image's trailer and table, or the whole image if it has no
 * trailer, into a list of segments. The mapper then settles where each one goes, the bytes are
 * copied there, and last the image's name, version and UUID are picked out. A failing step skips
 * the copying and reading that would follow. Loading does not reset the cluster; that is a
 * separate call.
 */
#include "zizov/audio/trelk/TrelkCluster.h"

#include <cstdlib>
#include <cstring>

#include "base/wire.h"
#include "zizov/wire/trelk.h"

namespace audio {
namespace {

namespace tw = spu::trelk;

/// The last 32 bytes of a segmented image.
struct ImageTrailer {
  char magic[4];  ///< "fwsg".
  uint32_t version;
  uint32_t tableOffset;
  uint32_t segmentCount;
  std::byte reserved[16];
};
static_assert(sizeof(ImageTrailer) == 32 && offsetof(ImageTrailer, segmentCount) == 12);

struct SegmentRecord {
  uint64_t loadAddress;
  uint32_t imageOffset;
  uint32_t imageSize;
  uint32_t memorySize;
  std::byte reserved[12];
};
static_assert(sizeof(SegmentRecord) == 32 && offsetof(SegmentRecord, memorySize) == 16);

/// The image's record of itself, in its first segment.
struct IdentityRecord {
  char tag[4];      ///< "uuid".
  uint32_t format;  ///< 4.
  uint32_t nameAddress;
  uint32_t versionAddress;
  std::byte uuid[16];
  uint32_t areaOffset;  ///< Of the tag-length-value area, in the segment.
  uint32_t areaSize;
};
static_assert(sizeof(IdentityRecord) == 40 && offsetof(IdentityRecord, areaOffset) == 32);

struct AreaRecord {
  char tag[4];
  uint32_t length;
};

constexpr uint32_t kTrailerVersion = 1;
constexpr uint32_t kIdentityFormat = 4;
// Tried in this order; the first place with the right tag and format wins.
constexpr uint32_t kIdentityOffsets[] = {0x20, 0xC0, 0x204, 0xC00, 0x1020, 0x1204, 0x4020, 0x4204};

template <typename T>
bool ReadAt(std::span<const std::byte> bytes, uint64_t offset, T& out) {
  // Leaves out untouched when the range does not fit. The copy uses memcpy because offset may be
  // unaligned for T.
  if (!base::Fits(offset, sizeof out, bytes.size())) return false;
  std::memcpy(&out, bytes.data() + offset, sizeof out);
  return true;
}

void ClearWords(hal::Window window, uint32_t offset, uint32_t words) {
  for (uint32_t w = 0; w < words; ++w) window.write32(offset + 4 * w, 0);
}

/// Eight words at a time while 32 bytes remain, then single words; a tail under 4 bytes stays.
void CopyWords(hal::Window to, const std::byte* from, uint64_t size) {
  uint64_t at = 0;
  for (; size - at >= 32; at += 32) {
    uint32_t words[8];
    std::memcpy(words, from + at, sizeof words);
    for (uint32_t w = 0; w < 8; ++w) to.write32(at + 4 * w, words[w]);
  }
  for (; size - at >= 4; at += 4) {
    uint32_t word;
    std::memcpy(&word, from + at, sizeof word);
    to.write32(at, word);
  }
}

}  // namespace

void TrelkImageIdentity::Replace(char*& target, const char* text, size_t length) {
  // The old string goes first, so text must not point into it. If malloc fails, target is left
  // null instead of pointing at freed memory.
  std::free(target);
  target = static_cast<char*>(std::malloc(length + 1));
  if (target == nullptr) return;
  std::memcpy(target, text, length);
  target[length] = '\0';
}

void TrelkImageIdentity::clear() {
  std::free(name_);
  std::free(version_);
  name_ = version_ = nullptr;
}

MRL_status TrelkCluster::reset(hal::Window window) {
  const uint32_t cores = window.read32(tw::kCoreCount);
  if (cores == 0) return MRL_ST_NOT_READY;
  // Bounded by cores_ as well, because ResetCore takes the memory sizes from cores_[i].
  for (uint32_t i = 0; i < cores && i < cores_.size(); ++i) ResetCore(window, i);
  for (uint32_t b = 0; b < 4; ++b)
    ClearWords(window, tw::kClearBlocks + b * tw::kBlockStride, tw::kBlockWords);
  // The status blocks clear when read.
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t b = 0; b < 4; ++b) {
      for (uint32_t w = 0; w < tw::kBlockWords; ++w)
        (void)window.read32(tw::kPortEnable + b * tw::kBlockStride + 4 * w);
    }
  }
  return MRL_ST_OK;
}

void TrelkCluster::ResetCore(hal::Window window, uint32_t i) {
  const hal::Window core = window.at(i * tw::core::kStride);
  const uint32_t slots = core.read32(tw::core::kCapability) & 0xF;
  core.write32(tw::core::kControlStart, 1);
  core.write32(tw::core::kControlMask, 0xFF00FF00);
  ClearWords(core, tw::core::kTail, tw::core::kTailWords);
  for (uint32_t j = 0; j < slots; ++j) {
    core.write32(tw::core::kSlotWordA + 4 * j, 0);
    core.write32(tw::core::kSlotWordB + 4 * j, 0);
    for (uint32_t k = 0; k < 4; ++k) {
      core.write32(tw::core::kSlotGroupA + 4 * j + tw::core::kSlotGroupStride * k, 0);
      core.write32(tw::core::kSlotGroupB + 4 * j + tw::core::kSlotGroupStride * k, 0);
    }
    for (uint32_t k = 0; k < 7; ++k)
      core.write32(tw::core::kSlotGroupC + 4 * j + tw::core::kSlotGroupCStride * k, 0);
    // This table is addressed from the window's base, not the core's, with a part for each core.
    // Slot 2 in group 3 is word 2 + 8 * 3 = 26, at byte 104 of that part.
    for (uint32_t k = 0; k < 8; ++k)
      window.write32(tw::kSlotTable + i * tw::kSlotTableStride + 4 * (j + 8 * k), 0);
  }
  const TrelkCoreMemory& sizes = cores_[i];
  ClearWords(core, tw::core::kMemoryA, sizes.thirdSize);
  ClearWords(core, tw::core::kMemoryB, sizes.secondSize);
  ClearWords(core, tw::core::kMemoryC, sizes.firstSize);
  ClearWords(core, tw::core::kMemoryD, sizes.firstSize);
}

MRL_status TrelkCluster::loadFirmware(std::span<const std::byte> image,
                                      TrelkImageIdentity& identity) {
  TrelkSegment* list = nullptr;
  uint32_t count = 0;
  MRL_TRY(BuildSegments(image, list, count));
  // Has to come before LoadSegments, which needs the device window or buffer that BuildSegments
  // leaves unset.
  MRL_status status = mapper_.performMapSegments(list, count);
  if (status == MRL_ST_OK) status = LoadSegments(image, list, count);
  // Only a completed load changes identity, and an image without the record is no error.
  if (status == MRL_ST_OK) ReadIdentity(image, list, count, identity);
  mapper_.forgetSegments();
  std::free(list);
  return status;
}

/// A table that the mapper refuses for its count is not read: the list stays null.
MRL_status TrelkCluster::BuildSegments(std::span<const std::byte> image, TrelkSegment*& list,
                                       uint32_t& count) {
  ImageTrailer trailer;
  // The size is tested first: for an image under 32 bytes the subtraction would wrap.
  const bool segmented = image.size() >= sizeof trailer &&
                         ReadAt(image, image.size() - sizeof trailer, trailer) &&
                         std::memcmp(trailer.magic, "fwsg", 4) == 0;
  if (!segmented) {
    count = 1;
    list = static_cast<TrelkSegment*>(std::calloc(1, sizeof(TrelkSegment)));
    if (list == nullptr) return MRL_ST_NO_MEMORY;
    list[0] = {.imageSize = image.size(), .memorySize = image.size()};
    return MRL_ST_OK;
  }
  if (trailer.version != kTrailerVersion) return MRL_ST_NOT_SUPPORTED;
  count = trailer.segmentCount;
  // In 64 bits, so that no count overflows. The table has to end before the trailer: in a
  // 1,000-byte image, two records may start at 904 at the latest.
  const uint64_t tableBytes = uint64_t{count} * sizeof(SegmentRecord);
  if (!base::Fits(trailer.tableOffset, tableBytes, image.size() - sizeof trailer))
    return MRL_ST_BAD_ARGUMENT;
  if (count > TrelkMapper::kMaxSegments) return MRL_ST_OK;
  // A count of 0 still gets one zeroed entry, since calloc may return null for no elements and
  // ReadIdentity reads list[0].
  list = static_cast<TrelkSegment*>(std::calloc(count == 0 ? 1 : count, sizeof(TrelkSegment)));
  if (list == nullptr) return MRL_ST_NO_MEMORY;
  for (uint32_t i = 0; i < count; ++i) {
    SegmentRecord record;
    (void)ReadAt(image, trailer.tableOffset + uint64_t{i} * sizeof record, record);
    // LoadSegments and ReadIdentity index the image without range checks of their own and depend
    // on this one.
    if (!base::Fits(record.imageOffset, record.imageSize, image.size())) return MRL_ST_BAD_ARGUMENT;
    list[i] = {.loadAddress = record.loadAddress,
               .imageOffset = record.imageOffset,
               .imageSize = record.imageSize,
               .memorySize = record.memorySize};
  }
  return MRL_ST_OK;
}

MRL_status TrelkCluster::LoadSegments(std::span<const std::byte> image, TrelkSegment* list,
                                      uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const TrelkSegment& segment = list[i];
    const std::byte* bytes = image.data() + segment.imageOffset;
    // Segments with wordAccess set go through the device window in 32-bit words, the rest by plain
    // memcpy. The size test there matters because memcpy may not be given a null pointer even for
    // 0 bytes.
    if (segment.wordAccess != 0) {
      CopyWords(segment.device, bytes, segment.imageSize);
    } else if (segment.imageSize != 0) {
      std::memcpy(segment.buffer, bytes, segment.imageSize);
    }
    // Runs right after each segment's own bytes; a failure here leaves the earlier segments
    // written.
    MRL_TRY(mapper_.postSegmentLoad(segment));
  }
  return MRL_ST_OK;
}

void TrelkCluster::ReadIdentity(std::span<const std::byte> image, const TrelkSegment* list,
                                uint32_t count, TrelkImageIdentity& identity) {
  const std::span<const std::byte> first = image.subspan(list[0].imageOffset, list[0].imageSize);
  IdentityRecord record{};
  bool found = false;
  for (const uint32_t offset : kIdentityOffsets) {
    // An offset past the end only fails the read and the search goes on: the last one, 0x4204,
    // needs a segment of at least 16,940 bytes.
    if (ReadAt(first, offset, record) && std::memcmp(record.tag, "uuid", 4) == 0 &&
        record.format == kIdentityFormat) {
      found = true;
      break;
    }
  }
  if (!found) return;
  // A string lies in a segment loaded into memory, at its co-processor address.
  const auto text = [&](uint32_t address, auto store) {
    // The first and last segments are left out, so with fewer than three segments no string is
    // found.
    for (uint32_t i = 1; i + 1 < count; ++i) {
      const TrelkSegment& s = list[i];
      // The first test keeps the subtraction from wrapping. For a segment at 0x1000 with 0x200
      // bytes in the image, address 0x1180 lies 0x180 in and leaves room for 128 characters.
      if (address < s.loadAddress || address - s.loadAddress >= s.imageSize) continue;
      const uint64_t at = s.imageOffset + (address - s.loadAddress);
      const size_t room = static_cast<size_t>(std::min<uint64_t>(
          s.imageSize - (address - s.loadAddress), TrelkImageIdentity::kMaxText));
      const char* chars = reinterpret_cast<const char*>(image.data() + at);
      // Stops at room because no terminator is guaranteed; an empty string leaves the value
      // already set.
      const size_t length = strnlen(chars, room);
      if (length != 0) store(chars, length);
      return;
    }
  };
  text(record.nameAddress, [&](const char* c, size_t n) { identity.setName(c, n); });
  text(record.versionAddress, [&](const char* c, size_t n) { identity.setVersion(c, n); });
  std::memcpy(identity.uuid, record.uuid, sizeof identity.uuid);
  if (!base::Fits(record.areaOffset, record.areaSize, first.size()) || count <= 1) return;
  const std::span<const std::byte> area = first.subspan(record.areaOffset, record.areaSize);
  AreaRecord entry;
  // Records follow without padding: one of length 5 at 0 puts the next at 13. Each step is at
  // least 8 bytes and is added in 64 bits, so a huge length ends the loop instead of wrapping
  // round.
  for (uint64_t at = 0; ReadAt(area, at, entry); at += uint64_t{entry.length} + sizeof entry) {
    if (std::memcmp(entry.tag, "LRSD", 4) == 0 && entry.length == 1) {
      uint8_t value = 0;
      if (ReadAt(area, at + sizeof entry, value)) identity.lrsd = value;
      return;
    }
  }
}

}  // namespace audio
