// Host metadata of stored frames and still passes: a copy of the producer's buffer built section
// by section, the input section's selective copy, the list sections copied by their entry counts
// and the fields that a pass changes; the fixed words that complete a producer-filled buffer; a
// slave's entry in its master's projector pairs. Every section is reached through its directory
// word and checked against the buffers.
#include <algorithm>
#include <array>
#include <cstring>

#include "q6isp/filters/Chronel/chronel_frame.h"
#include "q6isp/filters/Chronel/host_sections.h"

namespace {

using chronel::host::Get16;
using chronel::host::Get32;
using chronel::host::Put;
using chronel::host::Section;
using chronel::host::SectionOfWord;
namespace wire = q6isp::wire;

/// A whole section copied by its directory word.
struct SectionCopy {
  // Position in the header of the section's directory word; the directory starts at byte 20, so 20
  // is its first word.
  uint16_t headerByte;
  uint32_t bytes;
};
/// Fresh copies only, after the lists.
constexpr SectionCopy kFreshSections[] = {{220, 40}, {224, 100}, {216, 32}};
/// Always, before the statistics section.
constexpr SectionCopy kLeadingSections[] = {{76, 32'840}, {108, 4'144}};
/// Always, after the statistics section.
constexpr SectionCopy kTrailingSections[] = {{192, 3'848}, {200, 129'236}, {264, 48'268},
                                             {156, 1'216}, {212, 24},      {132, 116}};
constexpr SectionCopy kInputSection{20, 760}, kHistogramSection{24, 4'280}, kAESection{28, 5'260},
    kAFSection{32, 3'652}, kAWBSection{36, 876}, kToneSection{40, 24}, kSifrSection{236, 40},
    kNonEmptySection{80, 6'156}, kStatisticsSection{48, 396}, kMovedSection{260, 1'028};
/// The histogram section's one copied word.
constexpr size_t kHistogramWord = 4'264;

/// Byte ranges of the input section that a non-fresh copy keeps (first, last inclusive).
constexpr std::array<std::array<uint16_t, 2>, 16> kInputKept{{{420, 431},
                                                              {448, 457},
                                                              {462, 467},
                                                              {484, 491},
                                                              {502, 503},
                                                              {516, 543},
                                                              {590, 595},
                                                              {608, 619},
                                                              {636, 639},
                                                              {662, 675},
                                                              {684, 695},
                                                              {749, 749},
                                                              {751, 751},
                                                              {756, 756},
                                                              {758, 759},
                                                              {760, 760}}};

/// List sections: the header word's upper half counts entries.
struct ListCopy {
  uint16_t headerByte;
  uint16_t entryBytes;
};
// The entries of these two lists start right behind the header word, at byte 4.
constexpr ListCopy kList3{120, 120}, kList4{244, 12};
constexpr uint16_t kList1Word = 72, kList2Word = 104;
// The first array has room for (40,808 - 8) / 80 = 510 entries before the second one, whose place
// is fixed whatever the first count is.
constexpr size_t kList1Entry = 80, kList1SecondAt = 40'808, kList1SecondEntry = 100;
constexpr size_t kList2Entry = 100, kListBodyAt = 8;

/// The statistics section's parts taken from the source: (first, length).
constexpr std::array<std::array<uint16_t, 2>, 15> kStatisticsParts{{{176, 20},
                                                                    {196, 20},
                                                                    {328, 20},
                                                                    {312, 16},
                                                                    {348, 16},
                                                                    {364, 16},
                                                                    {380, 16},
                                                                    {292, 2},
                                                                    {294, 2},
                                                                    {296, 2},
                                                                    {298, 2},
                                                                    {162, 1},
                                                                    {300, 4},
                                                                    {304, 4},
                                                                    {308, 4}}};
// Both words lie outside kStatisticsParts, whose second part ends at byte 215, so copying the
// parts leaves them alone.
constexpr size_t kStatisticsRangeGain = 216, kStatisticsMark = 218;
constexpr uint16_t kStatisticsMarkValue = 0x840;

/// The input section's history-state channels and the window words it mirrors.
constexpr uint8_t kHistoryChannels[] = {0, 1, 4};

// The two spans can cover the same memory when a pass edits its buffer in place, which is why the
// section copies compare addresses first.
struct Buffers {
  std::span<std::byte> destination;
  std::span<std::byte> source;
};

// An empty result means that the section can't be reached, and callers skip it.
std::span<std::byte> SectionAt(std::span<std::byte> buffer, uint16_t headerByte, size_t bytes) {
  return Section(buffer, SectionOfWord(headerByte), bytes);
}

// All or nothing: both buffers must hold the section at its full size, or the destination keeps
// its bytes.
void CopyWhole(const Buffers& b, const SectionCopy& copy) {
  const std::span<std::byte> from = SectionAt(b.source, copy.headerByte, copy.bytes);
  const std::span<std::byte> to = SectionAt(b.destination, copy.headerByte, copy.bytes);
  if (from.empty() || to.empty() || from.data() == to.data()) return;
  std::memmove(to.data(), from.data(), copy.bytes);
}

/// The list's entries as far as both buffers hold them.
void CopyList(const Buffers& b, uint16_t headerByte, size_t bodyAt, size_t entryBytes,
              size_t count) {
  // The offsets are read directly, since a list's length comes from its count and not from a fixed
  // section size. Offset 0 means that the buffer has no such list.
  const uint32_t sourceOffset = Get32(b.source, wire::SectionOffsetWord(SectionOfWord(headerByte)));
  const uint32_t destinationOffset =
      Get32(b.destination, wire::SectionOffsetWord(SectionOfWord(headerByte)));
  if (sourceOffset == 0 || destinationOffset == 0) return;
  const size_t bytes = count * entryBytes;
  const size_t from = size_t{sourceOffset} + bodyAt, to = size_t{destinationOffset} + bodyAt;
  // A list that overruns either buffer is dropped whole: three 100-byte entries with 250 bytes
  // left copy nothing, not two entries.
  if (from + bytes > b.source.size() || to + bytes > b.destination.size()) return;
  std::memmove(b.destination.data() + to, b.source.data() + from, bytes);
}

// The header word is copied as a list of one 4-byte entry at the start of the section, which
// reuses CopyList's bounds checks.
void CopyListWord(const Buffers& b, uint16_t headerByte) {
  CopyList(b, headerByte, 0, sizeof(uint32_t), 1);
}

size_t ListCount(const Buffers& b, uint16_t headerByte) {
  const std::span<std::byte> list = SectionAt(b.source, headerByte, sizeof(uint32_t));
  // A header word of 0x00030005 counts 3 entries. A source without the list counts 0, and CopyList
  // then moves no bytes.
  return list.empty() ? 0 : Get32(list, 0) >> 16;
}

void CopyCountedList(const Buffers& b, const ListCopy& list) {
  CopyListWord(b, list.headerByte);
  CopyList(b, list.headerByte, sizeof(uint32_t), list.entryBytes, ListCount(b, list.headerByte));
}

void CopyFirstList(const Buffers& b) {
  // The two lists are alternatives: the one at word 104 is copied only when the source lacks the
  // one at word 72.
  if (SectionAt(b.source, kList1Word, sizeof(uint32_t)).empty()) {
    CopyListWord(b, kList2Word);
    CopyList(b, kList2Word, kListBodyAt, kList2Entry, ListCount(b, kList2Word));
    return;
  }
  const std::span<std::byte> list = SectionAt(b.source, kList1Word, kListBodyAt);
  CopyListWord(b, kList1Word);
  // The second array's count is a 16-bit word at byte 4, outside the header word, so it needs a
  // copy of its own.
  CopyList(b, kList1Word, 4, sizeof(uint16_t), 1);
  CopyList(b, kList1Word, kListBodyAt, kList1Entry, ListCount(b, kList1Word));
  CopyList(b, kList1Word, kList1SecondAt, kList1SecondEntry, Get16(list, 4));
}

/// Every field of the input section but the ranges that the destination keeps.
void GenerateHostMetaDataSharedInput(std::span<std::byte> to, std::span<const std::byte> from) {
  // The first byte not yet dealt with. The first rounds copy 0-419, step over 420-431 and copy
  // 432-447, so kInputKept must be ascending and free of overlaps. Bytes are copied only in front
  // of a kept range, so anything after the last one would stay as it was.
  size_t at = 0;
  for (const auto& kept : kInputKept) {
    const size_t end = std::min<size_t>(kept[0], to.size());
    if (end > at) std::memmove(to.data() + at, from.data() + at, end - at);
    at = std::min<size_t>(size_t{kept[1]} + 1, to.size());
  }
}

/// The focus section field by field: its record has no alignment holes, so every byte is a field.
void GenerateHostMetaDataSharedAF(const Buffers& b) {
  const std::span<std::byte> from = SectionAt(b.source, kAFSection.headerByte, kAFSection.bytes);
  const std::span<std::byte> to = SectionAt(b.destination, kAFSection.headerByte, kAFSection.bytes);
  if (from.empty() || to.empty() || from.data() == to.data()) return;
  q6isp::wire::sCIspMetaDataSharedAF section;
  std::memcpy(&section, from.data(), sizeof(section));
  std::memcpy(to.data(), &section, sizeof(section));
}

void CopyStatistics(const Buffers& b, const q6isp::sMetaData& record) {
  const std::span<std::byte> to =
      SectionAt(b.destination, kStatisticsSection.headerByte, kStatisticsSection.bytes);
  if (to.empty()) return;
  // Written from the record ahead of the source check, so an in-place pass and a source without
  // statistics get both words too.
  Put<uint16_t>(to, kStatisticsRangeGain, record.history.rangeExpansionGain.get());
  Put<uint16_t>(to, kStatisticsMark, kStatisticsMarkValue);
  const std::span<std::byte> from =
      SectionAt(b.source, kStatisticsSection.headerByte, kStatisticsSection.bytes);
  if (from.empty() || from.data() == to.data()) return;
  for (const auto& part : kStatisticsParts)
    std::memmove(to.data() + part[0], from.data() + part[0], part[1]);
}

}  // namespace

// Works from the header down: the destination's directory has to be in place before its sections
// can be found, and fields that a pass changes are written after the copy that would overwrite
// them. With fresh set, the destination has no content of its own to keep; otherwise the
// kInputKept ranges, its lists and the kFreshSections stay as they are.
void chronel::host::GenerateCopy(const q6isp::sMetaData& record, std::span<std::byte> destination,
                                 std::span<std::byte> source, uint32_t historyState, bool fresh) {
  const Buffers b{destination, source};
  constexpr size_t kHeader = sizeof(wire::sCIspMetaDataShared);
  if (b.destination.size() < kHeader || b.source.size() < kHeader) return;
  // The header and the directory.
  const size_t words = std::min<size_t>(Get32(b.source, 16), wire::kHostMetaDataSectionCount);
  if (b.destination.data() != b.source.data()) {
    // Twenty fixed bytes and four per directory word: 10 sections make 60 bytes. The source's
    // count is capped, so a large value can't carry the copy past the directory.
    std::memmove(b.destination.data(), b.source.data(), 20 + 4 * words);
  }
  if (std::find(std::begin(kHistoryChannels), std::end(kHistoryChannels),
                record.focusFrame.channel) != std::end(kHistoryChannels)) {
    // This word goes into the source before its input section is copied, so a fresh copy carries
    // it as well.
    const uint32_t word = static_cast<uint32_t>(
        q6isp::sync_word::kHistoryState.with(record.sensor.frameTag.get(), historyState));
    Put<uint32_t>(SectionAt(b.source, kInputSection.headerByte, kInputSection.bytes),
                  chronel::host::input::kHistoryWord, word);
  }
  // The input section and the fields a copy changes.
  const std::span<std::byte> input =
      SectionAt(b.destination, kInputSection.headerByte, kInputSection.bytes);
  const std::span<std::byte> sourceInput =
      SectionAt(b.source, kInputSection.headerByte, kInputSection.bytes);
  if (!input.empty() && !sourceInput.empty()) {
    // When both spans are the same memory neither branch has anything to move, but the writes
    // below still apply.
    if (fresh) {
      CopyWhole(b, kInputSection);
    } else if (input.data() != sourceInput.data()) {
      GenerateHostMetaDataSharedInput(input, sourceInput);
    }
    namespace in = chronel::host::input;
    Put<uint32_t>(input, in::kWord404, 0);
    Put<uint8_t>(input, in::kByte43, 1);
    // The sizes are read back from the destination, so these lines must follow the copy. kSize24
    // goes to windows 408 and 412 and kSize26 to 410 and 414: sizes of 4,000 and 3,000 give 4,000,
    // 3,000, 4,000, 3,000 in ascending order.
    Put<uint16_t>(input, in::kWindow408, Get16(input, in::kSize24));
    Put<uint16_t>(input, in::kWindow412, Get16(input, in::kSize24));
    Put<uint16_t>(input, in::kWindow410, Get16(input, in::kSize26));
    Put<uint16_t>(input, in::kWindow414, Get16(input, in::kSize26));
    Put<uint8_t>(input, in::kCaptureFrameType,
                 static_cast<uint8_t>(record.history.captureFrameType32.get()));
  }
  // Exposure, SIFR, focus, white balance and tone.
  CopyList(b, kHistogramSection.headerByte, kHistogramWord, sizeof(uint32_t), 1);
  CopyWhole(b, kAESection);
  CopyWhole(b, kSifrSection);
  if (fresh) {
    CopyWhole(b, kAFSection);
  } else {
    GenerateHostMetaDataSharedAF(b);
  }
  CopyWhole(b, kAWBSection);
  // Set after the white-balance copy, which would otherwise bring back the source's word.
  if (chronel::Bracketing(record)) {
    Put<uint32_t>(SectionAt(b.destination, kAWBSection.headerByte, kAWBSection.bytes),
                  chronel::host::kAwbReplaced, 1);
  }
  CopyWhole(b, kToneSection);
  // A destination that isn't fresh keeps the lists and sections it already has.
  if (fresh) {
    CopyCountedList(b, kList3);
    CopyCountedList(b, kList4);
    CopyFirstList(b);
    for (const SectionCopy& copy : kFreshSections) CopyWhole(b, copy);
  }
  for (const SectionCopy& copy : kLeadingSections) CopyWhole(b, copy);
  // Two bytes are enough for the test: a first word of 0 marks the section as empty and saves a
  // copy of 6,156 bytes.
  const std::span<std::byte> nonEmpty =
      SectionAt(b.source, kNonEmptySection.headerByte, sizeof(int16_t));
  if (!nonEmpty.empty() && Get16(nonEmpty, 0) != 0) CopyWhole(b, kNonEmptySection);
  CopyStatistics(b, record);
  for (const SectionCopy& copy : kTrailingSections) CopyWhole(b, copy);
  // The pass words of the exposure section.
  const std::span<std::byte> ae = SectionAt(b.destination, kAESection.headerByte, kAESection.bytes);
  // These words must come after CopyWhole for the exposure section. When the source has no such
  // section, the destination's stays untouched.
  if (!SectionAt(b.source, kAESection.headerByte, kAESection.bytes).empty() && !ae.empty()) {
    namespace e = chronel::host::exposure;
    if (record.toneShading.exposureTablePresent == 0) Put<uint16_t>(ae, e::kValid, 1);
    if (record.toneShading.flash == 1) {
      // With flash at 1, a host pass of 1 gives the words 2 and 1, and any other value gives 1 and
      // 0.
      const bool hostPass = record.history.hostMetaDataPass.get() == 1;
      Put<uint32_t>(ae, e::kPassWordA, hostPass ? 2 : 1);
      Put<uint32_t>(ae, e::kPassWordB, hostPass ? 1 : 0);
    }
  }
  CopyWhole(b, kMovedSection);
}

namespace {

/// The exposure section's words that a producer-filled buffer gets whatever its exposure group:
/// (byte, value) for single words, (first, last) for cleared ranges.
constexpr std::array<std::array<uint16_t, 2>, 6> kAEClearedRanges{
    {{24, 27}, {40, 571}, {572, 583}, {594, 595}, {1'676, 1'695}, {1'716, 1'717}}};
// Both words lie outside kAEClearedRanges, so clearing the ranges can't undo them.
constexpr size_t kAEValid = 10, kAEGridScale = 588;
constexpr uint16_t kAEGridScaleValue = 0x100;
constexpr size_t kAWBValid = 0, kAWBUnityAt = 18;
constexpr uint16_t kAWBUnity = 0x1000;
constexpr std::array<std::array<uint16_t, 2>, 3> kAWBClearedRanges{{{48, 51}, {52, 55}, {72, 75}}};

void Clear(std::span<std::byte> section, const std::array<uint16_t, 2>& range) {
  // Ranges include their last byte, so {24, 27} clears 4 bytes. A range that ends outside the
  // section is skipped whole.
  if (range[1] < section.size())
    std::fill(section.begin() + range[0], section.begin() + range[1] + 1, std::byte{0});
}

}  // namespace

// Changes the producer's buffer in place and takes nothing from the record. The exposure and
// white-balance sections are handled independently, so a buffer that has just one of them still
// gets that section's words.
void chronel::host::ProducerFill(const q6isp::sMetaData&, std::span<std::byte> bytes) {
  const std::span<std::byte> ae = SectionAt(bytes, kAESection.headerByte, kAESection.bytes);
  if (!ae.empty()) {
    Put<uint16_t>(ae, kAEValid, 1);
    for (const auto& range : kAEClearedRanges) Clear(ae, range);
    Put<uint16_t>(ae, kAEGridScale, kAEGridScaleValue);
  }
  const std::span<std::byte> awb = SectionAt(bytes, kAWBSection.headerByte, kAWBSection.bytes);
  if (!awb.empty()) {
    Put<uint16_t>(awb, kAWBValid, 1);
    for (size_t gain = 0; gain < 3; ++gain) Put<uint16_t>(awb, kAWBUnityAt + 2 * gain, kAWBUnity);
    for (const auto& range : kAWBClearedRanges) Clear(awb, range);
  }
}

namespace {

/// The projector-pair section (header byte 156) holds three 404-byte entries and their count at
/// byte 1,212; the 116-byte section (header byte 132) lends the entry one word.
constexpr unsigned kPairSection = chronel::host::SectionOfWord(156),
                   kProjectorSection = chronel::host::SectionOfWord(132);
// Three entries of 404 bytes end at 1,212, exactly where the 4-byte count starts, which makes up
// the 1,216 bytes that kTrailingSections copies.
constexpr size_t kPairEntryBytes = 404, kPairCountAt = 1212, kPairEntries = 3;
constexpr size_t kPairKindAt = 0, kPairMarkAt = 398, kPairWordAt = 136, kProjectorWordAt = 28;
constexpr uint16_t kPairKind = 1, kPairMark = 3;

}  // namespace

// Appends one entry to the master's pairs from the slave's projector section. If either section is
// missing, or three pairs are present already, nothing changes.
void chronel::host::AddProjectorPair(std::span<std::byte> masterHost,
                                     std::span<std::byte> slaveHost) {
  const std::span<std::byte> pairs = chronel::host::Section(masterHost, kPairSection);
  const std::span<std::byte> projector = chronel::host::Section(slaveHost, kProjectorSection);
  if (pairs.empty() || projector.empty()) return;
  // The section holds three entries before its count: a fourth would overwrite the count.
  const uint32_t count = chronel::host::Get32(pairs, kPairCountAt);
  if (count >= kPairEntries) return;
  // With one pair present the new entry starts at 404: its mark goes to byte 802, its word to byte
  // 540, and the count becomes 2. Other bytes of the entry aren't written.
  const size_t at = count * kPairEntryBytes;
  chronel::host::Put<uint32_t>(pairs, kPairCountAt, count + 1);
  chronel::host::Put<uint16_t>(pairs, at + kPairKindAt, kPairKind);
  chronel::host::Put<uint16_t>(pairs, at + kPairMarkAt, kPairMark);
  chronel::host::Put<uint16_t>(pairs, at + kPairWordAt,
                               chronel::host::Get16(projector, kProjectorWordAt));
}
