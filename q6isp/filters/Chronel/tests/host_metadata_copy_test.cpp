// The frame history's host-metadata copies and the projector pairs, on buffers laid out as the
// host's directory says: every enabled section at its own offset, the bytes around them marked so
// that a write past a section shows.
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/Chronel/host_sections.h"

namespace {

namespace wire = q6isp::wire;
using chronel::host::SectionOfWord;

constexpr std::byte kMark{0xAA};

/// A host-metadata buffer with the given sections, laid out one after another with 16 marked
/// bytes between them.
struct HostBuffer {
  explicit HostBuffer(std::initializer_list<unsigned> sections, std::byte fill = kMark) {
    size_t at = sizeof(wire::sCIspMetaDataShared) + 16;
    std::vector<std::pair<unsigned, size_t>> placed;
    for (const unsigned section : sections) {
      placed.emplace_back(section, at);
      at += wire::kHostMetaDataSectionSize[section] + 16;
    }
    bytes.assign(at, fill);
    Put32(16, wire::kHostMetaDataSectionCount);
    for (size_t s = 0; s < wire::kHostMetaDataSectionCount; ++s)
      Put32(wire::SectionOffsetWord(s), 0);
    for (const auto& [section, offset] : placed)
      Put32(wire::SectionOffsetWord(section), static_cast<uint32_t>(offset));
  }
  void Put32(size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }
  uint32_t Get32(size_t at) const {
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
  }
  size_t OffsetOf(unsigned section) const { return Get32(wire::SectionOffsetWord(section)); }
  std::byte* Section(unsigned section) { return bytes.data() + OffsetOf(section); }
  std::span<std::byte> Span() { return bytes; }

  std::vector<std::byte> bytes;
};

constexpr unsigned kInput = wire::kSectionInput, kAE = wire::kSectionAE, kAWB = wire::kSectionAWB;
constexpr unsigned kList3 = SectionOfWord(120), kList4 = SectionOfWord(244);
constexpr unsigned kPairs = SectionOfWord(156), kProjector = SectionOfWord(132);

std::unique_ptr<q6isp::sMetaData> Record() {
  auto record = std::make_unique<q6isp::sMetaData>();
  std::memset(record.get(), 0, sizeof(*record));
  record->focusFrame.channel = 2;  // Not a channel whose history word the copy rewrites.
  return record;
}

TEST(HostMetaDataCopy, AFreshCopyTakesAListByItsCountAndANonFreshOneLeavesTheListsAlone) {
  HostBuffer source({kInput, kList3, kList4});
  std::byte* list = source.Section(kList3);
  const uint32_t word = 3u << 16;
  std::memcpy(list, &word, 4);
  std::memset(list + 4, 0x11, 4 * 120);  // One entry more than the count.
  const auto record = Record();

  HostBuffer fresh({kInput, kList3, kList4}, std::byte{0});
  chronel::host::GenerateCopy(*record, fresh.Span(), source.Span(), 1, true);
  std::byte* copied = fresh.Section(kList3);
  uint32_t copiedWord;
  std::memcpy(&copiedWord, copied, 4);
  EXPECT_EQ(copiedWord, word);
  EXPECT_EQ(copied[4 + 359], std::byte{0x11}) << "three entries of 120 bytes";
  EXPECT_EQ(copied[4 + 360], std::byte{0}) << "the fourth entry is past the count";

  HostBuffer kept({kInput, kList3, kList4}, std::byte{0x22});
  chronel::host::GenerateCopy(*record, kept.Span(), source.Span(), 1, false);
  EXPECT_EQ(kept.Section(kList3)[0], std::byte{0x22});
  EXPECT_EQ(kept.Section(kList3)[4], std::byte{0x22});
}

TEST(HostMetaDataCopy, ANonFreshCopyKeepsTheDestinationsInputRangesAndTakesTheBytesAround) {
  HostBuffer source({kInput}, std::byte{0x33});
  HostBuffer destination({kInput}, std::byte{0x44});
  const auto record = Record();
  record->history.captureFrameType32 = 1;
  chronel::host::GenerateCopy(*record, destination.Span(), source.Span(), 1, false);
  const std::byte* input = destination.Section(kInput);
  EXPECT_EQ(input[515], std::byte{0x33});
  EXPECT_EQ(input[516], std::byte{0x44});
  EXPECT_EQ(input[543], std::byte{0x44});
  EXPECT_EQ(input[544], std::byte{0x33});
  EXPECT_EQ(input[749], std::byte{0x44});
  EXPECT_EQ(input[748], std::byte{1}) << "the pass's capture frame type";
  EXPECT_EQ(input[43], std::byte{1});
  uint32_t word404;
  std::memcpy(&word404, input + 404, 4);
  EXPECT_EQ(word404, 0u);
  uint16_t size24, window408, window414;
  std::memcpy(&size24, input + 24, 2);
  std::memcpy(&window408, input + 408, 2);
  std::memcpy(&window414, input + 414, 2);
  EXPECT_EQ(window408, size24);
  EXPECT_EQ(window414, 0x3333);
}

TEST(HostMetaDataCopy, ABracketedFrameIsMarkedReplacedAndAHostPassGetsItsPassWords) {
  HostBuffer source({kInput, kAE, kAWB}, std::byte{0});
  HostBuffer destination({kInput, kAE, kAWB}, std::byte{0});
  const auto record = Record();
  record->toneShading.bracketFlag = 1;
  record->toneShading.flash = 1;
  record->history.hostMetaDataPass = 1;
  record->toneShading.exposureTablePresent = 0;
  chronel::host::GenerateCopy(*record, destination.Span(), source.Span(), 1, true);
  uint32_t replaced, passA, passB;
  uint16_t valid;
  std::memcpy(&replaced, destination.Section(kAWB) + 72, 4);
  std::memcpy(&passA, destination.Section(kAE) + 5216, 4);
  std::memcpy(&passB, destination.Section(kAE) + 5220, 4);
  std::memcpy(&valid, destination.Section(kAE) + 10, 2);
  EXPECT_EQ(replaced, 1u);
  EXPECT_EQ(passA, 2u);
  EXPECT_EQ(passB, 1u);
  EXPECT_EQ(valid, 1u);
}

TEST(HostMetaDataCopy, AChannelZeroCopyGivesTheSourcesHistoryWordTheChannelsState) {
  HostBuffer source({kInput}, std::byte{0});
  HostBuffer destination({kInput}, std::byte{0});
  const auto record = Record();
  record->focusFrame.channel = 0;
  record->sensor.frameTag = 0x0100'0ABC;
  chronel::host::GenerateCopy(*record, destination.Span(), source.Span(), 3, true);
  uint32_t word;
  std::memcpy(&word, source.Section(kInput) + 504, 4);
  EXPECT_EQ(word, 0x0300'0ABCu);
  std::memcpy(&word, destination.Section(kInput) + 504, 4);
  EXPECT_EQ(word, 0x0300'0ABCu);
}

// The pair section holds three 404-byte entries and their count at byte 1,212: a fourth entry
// would lie over the count and past the section.
TEST(ProjectorPairs, ASlaveAddsAnEntryUntilThreeAndNeverWritesPastTheSection) {
  HostBuffer master({kPairs}, std::byte{0});
  HostBuffer slave({kProjector}, std::byte{0});
  const uint16_t projectorWord = 0x5A5A;
  std::memcpy(slave.Section(kProjector) + 28, &projectorWord, 2);
  const size_t pairs = master.OffsetOf(kPairs);
  for (uint32_t expected = 1; expected <= 3; ++expected) {
    chronel::host::AddProjectorPair(master.Span(), slave.Span());
    EXPECT_EQ(master.Get32(pairs + 1212), expected);
    const size_t entry = pairs + (expected - 1) * 404;
    uint16_t kind, mark, word;
    std::memcpy(&kind, master.bytes.data() + entry, 2);
    std::memcpy(&mark, master.bytes.data() + entry + 398, 2);
    std::memcpy(&word, master.bytes.data() + entry + 136, 2);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(mark, 3);
    EXPECT_EQ(word, projectorWord);
  }
  const std::vector<std::byte> before = master.bytes;
  chronel::host::AddProjectorPair(master.Span(), slave.Span());
  EXPECT_EQ(master.bytes, before) << "a fourth slave changes nothing";
  EXPECT_EQ(master.bytes[pairs + 1216], std::byte{0})
      << "the bytes after the section are untouched";
}

}  // namespace
