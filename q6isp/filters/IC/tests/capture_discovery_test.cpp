// Device discovery's pieces that stand alone: the probe tables' search order, the host module
// block's bounds.
#include "q6isp/filters/IC/capture_discovery.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

using capture_discovery::kMaxModulePayload;
using capture_discovery::ModuleBlockBytes;
using capture_discovery::SearchFrom;

// The search takes two callables, one telling whether an index has an entry and one probing it. It
// returns the index that answered, or the start index unchanged when none did.
TEST(DiscoverySearch, ProbesFromTheRememberedIndexAndWrapsRound) {
  struct Case {
    const char* what;
    uint64_t rows;   // entries before the null row
    uint64_t start;  // remembered index
    int answering;   // entry that answers, -1 none
    std::vector<uint64_t> probed;
    uint64_t result;
  };
  // In the first case 2 and 3 fail, index 4 has no entry, so the search wraps to 0, which answers.
  // A start index without an entry ends the search with no probe at all.
  const Case cases[] = {
      {"start 2 of 4, entry 0 answers", 4, 2, 0, {2, 3, 0}, 0},
      {"first entry null", 0, 0, -1, {}, 0},
      {"remembered index past the table", 2, 5, 0, {}, 5},
      {"nobody answers: each once, start kept", 3, 1, -1, {1, 2, 0}, 1},
      {"the remembered entry answers", 3, 1, 1, {1}, 1},
      {"last entry answers", 3, 0, 2, {0, 1, 2}, 2},
  };
  for (const Case& c : cases) {
    std::vector<uint64_t> probed;
    const uint64_t result = SearchFrom(
        c.start, [&](uint64_t i) { return i < c.rows; },
        [&](uint64_t i) {
          // Recorded before the answer is known, so failed probes count and a second probe of the
          // same entry would show up.
          probed.push_back(i);
          return static_cast<int>(i) == c.answering;
        });
    EXPECT_EQ(probed, c.probed) << c.what;
    EXPECT_EQ(result, c.result) << c.what;
  }
}

// The result is the header plus the payload in bytes, or 0 when the block must not be read.
TEST(ModuleBlock, OnlyAWholeBlockInsideTheHostWindowIsRead) {
  constexpr uint64_t kBase = 0x8000'0000;
  constexpr uint64_t kSize = 0x10'0000;
  constexpr uint64_t kHeader = sizeof(capture_discovery::sHostModuleHeader);
  struct Case {
    const char* what;
    uint64_t address;
    uint32_t payload;
    uint64_t bytes;
  };
  // Payloads of 64 and 65 from the same address pin the end of the window to the byte. In the last
  // case, adding 0xFFFF to the address overflows 64 bits and gives 0xFFEF, so a bound checked on a
  // plain sum would see a small number.
  const Case cases[] = {
      {"inside", kBase + 0x100, 96, kHeader + 96},
      {"no payload", kBase, 0, kHeader},
      {"ends on the window's end", kBase + kSize - kHeader - 64, 64, kHeader + 64},
      {"payload crosses the window's end", kBase + kSize - kHeader - 64, 65, 0},
      {"header before the window", kBase - 4, 0, 0},
      {"header past the window", kBase + kSize, 0, 0},
      {"payload length over the bound", kBase, kMaxModulePayload + 1, 0},
      {"largest payload", kBase, kMaxModulePayload, kHeader + kMaxModulePayload},
      {"address near the top does not wrap", 0xFFFF'FFFF'FFFF'FFF0, 0xFFFF, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ModuleBlockBytes(kBase, kSize, c.address, c.payload), c.bytes) << c.what;
  }
  // The address equals the base here, but a window of size 0 has no room even for the header.
  EXPECT_EQ(ModuleBlockBytes(kBase, 0, kBase, 0), 0u) << "no host window";
}

}  // namespace
