// File names from the host's unchecked names, the inputs by channel, pacing and the raw copy.
#include "q6isp/filters/IC/replay/replay_input.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace q6isp::replay;

// Checks the replay's input helpers mostly through tables of cases, each row giving inputs and the
// expected result. This function builds a zeroed control block with one name for both the raw and
// the metadata file, so the suffix alone tells which kind was asked for. The names stay shorter
// than their 256-byte fields here; the test of an unterminated name fills its field by hand.
sReplayControl Control(const char* name, uint64_t count, uint64_t index, eReplayInput type) {
  sReplayControl control{};
  std::strncpy(control.rawFileName, name, sizeof control.rawFileName);
  std::strncpy(control.metaFileName, name, sizeof control.metaFileName);
  control.frameCount = count;
  control.frameIndex = index;
  control.inputType = static_cast<uint32_t>(type);
  return control;
}

TEST(ReplayNames, EachInputTypeNamesItsFiles) {
  struct Case {
    uint64_t count;
    uint64_t index;
    eReplayInput type;
    eFileKind kind;
    const char* expected;
  };
  // A count of 1 drops the index, a higher count adds it even for frame 0, and given names get
  // neither index nor suffix.
  const Case cases[] = {
      {1, 0, eReplayInput::kNumberedFiles, eFileKind::kMeta, "cap.meta"},
      {1, 0, eReplayInput::kNumberedFiles, eFileKind::kRaw, "cap.raw"},
      {3, 2, eReplayInput::kNumberedFiles, eFileKind::kMeta, "cap-2.meta"},
      {3, 0, eReplayInput::kNumberedFiles, eFileKind::kRaw, "cap-0.raw"},
      {3, 2, eReplayInput::kNamedFiles, eFileKind::kRaw, "cap"},
  };
  for (const Case& c : cases) {
    char name[kRequestNameBytes];
    ASSERT_TRUE(ReplayFileName(name, Control("cap", c.count, c.index, c.type), c.kind));
    EXPECT_STREQ(name, c.expected);
  }
  auto single = Control("cap", 3, 1, eReplayInput::kNumberedFiles);
  // The flag drops the index from the raw name although there are three frames and the next is 1.
  single.singleFileRaw = 1;
  char name[kRequestNameBytes];
  ASSERT_TRUE(ReplayFileName(name, single, eFileKind::kRaw));
  EXPECT_STREQ(name, "cap.raw");
}

TEST(ReplayNames, AnUnterminatedOrLongNameIsBoundedAndRefused) {
  sReplayControl control = Control("", 3, 12345, eReplayInput::kNumberedFiles);
  std::memset(control.metaFileName, 'a', sizeof control.metaFileName);  // no terminator
  // The filler makes the terminator checked below visible as something the call wrote.
  std::vector<char> name(kRequestNameBytes, '#');
  EXPECT_FALSE(ReplayFileName(name, control, eFileKind::kMeta));
  EXPECT_EQ(name.back(), '\0');  // what was written is terminated inside the request
  std::memset(control.metaFileName, 0, sizeof control.metaFileName);
  // The longest name that fits: 180 characters, 11 for "-12345.meta" and the terminator make
  // exactly 192.
  std::memset(control.metaFileName, 'a', kRequestNameBytes - 12);
  EXPECT_TRUE(ReplayFileName(name, control, eFileKind::kMeta));
  EXPECT_EQ(std::string(name.data()), std::string(kRequestNameBytes - 12, 'a') + "-12345.meta");
}

TEST(ReplayInputs, DmaInputsAndSources) {
  // The seventh entry is channel 6, past the table, which falls back to 1.
  const int core[] = {2, 3, 1, 2, 3, -1, 1};
  for (uint64_t channel = 0; channel < 7; ++channel) {
    EXPECT_EQ(CoreReplayDmaInput(channel), core[channel]) << channel;
  }
  EXPECT_EQ(InputSourceOf(5, 0), 5);
  EXPECT_EQ(InputSourceOf(8, 2), 6);
  // Mode 3 gives 6 even with interface index 0, unlike modes 4-8.
  EXPECT_EQ(InputSourceOf(3, 0), 6);
  EXPECT_EQ(InputSourceOf(2, 0), 255);
}

TEST(ReplayInputs, Pacing) {
  // A non-zero rate decides alone; the line time and lines would have given 9 ms.
  EXPECT_EQ(ReplayPaceMs(30, 9.5F, 1000), 33U);
  EXPECT_EQ(ReplayPaceMs(0, 9.5F, 1999), 18U);  // 18,990.5 µs truncated to 18,990, then / 1000
  EXPECT_EQ(ReplayPaceMs(0, 0.0F, 1999), 0U);
}

TEST(ReplayRaw, CopyStaysInsideBothBuffers) {
  // Six lines of 10 bytes. The values 0 to 59 are all different, so each byte shows where it came
  // from.
  std::vector<std::byte> file(10 * 6);
  for (size_t i = 0; i < file.size(); ++i) file[i] = std::byte(i);
  struct Case {
    size_t bufferBytes, stride, bytesPerLine, lines, copied;
  };
  const Case cases[] = {
      {8 * 6, 8, 10, 6, 6},    // lines wider than the stride: the stride's bytes of each
      {16 * 3, 16, 10, 6, 3},  // a buffer of 3 lines
      {16 * 6, 16, 10, 9, 6},  // a file of 6 lines
      {16 * 6, 16, 10, 0, 0},  // no lines copy nothing
  };
  for (const Case& c : cases) {
    // The fill value does not occur in the file, so a line that was not copied cannot match.
    std::vector<std::byte> buffer(c.bufferBytes, std::byte{0xEE});
    EXPECT_EQ(ReplayRawCopy(buffer, c.stride, file, c.bytesPerLine, c.lines), c.copied);
    for (size_t line = 0; line < c.copied; ++line) {
      EXPECT_EQ(buffer[line * c.stride + 1], file[line * c.bytesPerLine + 1]);
    }
  }
}

}  // namespace
