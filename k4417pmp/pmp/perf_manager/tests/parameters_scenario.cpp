// The parameter table that the set-up lists, and the host's sets by index.
#include <vector>

#include "k4417pmp/pmp/perf_manager/tests/fixture.h"

namespace pmp_test {
namespace {

// Each entry takes 72 bytes: a 4-byte id, a 4-byte value and 64 bytes of key text. The value of
// entry 9 is thus at 128 + 72 * 9 + 4 = 780.
constexpr uint64_t kEntries = 128;
constexpr uint64_t kEntryStride = 72;

struct Key {
  std::string key;
  uint32_t value;
};

/// The performance manager's keys and start values, in table order.
std::vector<Key> ExpectedKeys() {
  // Order matters, since the test compares keys[i] with entry 1 + i; these eight are entries 1 to
  // 8.
  std::vector<Key> keys = {
      {"pm-device-sampling-mask", 0x1820},       {"pm-device-counter-mask", 0x406},
      {"pm-dcs-rt-rd-bw-threshold-vmin", 4101},  {"pm-dcs-rt-wr-bw-threshold-vmin", 3128},
      {"pm-dcs-rt-rd-bw-threshold-vnom", 8278},  {"pm-dcs-rt-wr-bw-threshold-vnom", 6265},
      {"pm-dcs-rt-rd-bw-threshold-vmax", 12016}, {"pm-dcs-rt-wr-bw-threshold-vmax", 9117}};
  const char* positions[] = {"vmin-up-level",    "vmin-up-debounce",  "vnom-up-level",
                             "vnom-up-debounce", "vnom-down-level",   "vnom-down-debounce",
                             "vmax-down-level",  "vmax-down-debounce"};
  // Joins the prefix to each position name; values[i] belongs to positions[i], so levels and
  // debounces alternate.
  auto table = [&](const std::string& prefix, std::array<uint32_t, 8> values) {
    for (size_t i = 0; i < 8; ++i) keys.push_back({prefix + positions[i], values[i]});
  };
  table("pm-dcs-bw-threshold-", {9472, 0, 18912, 0, 8448, 1, 17888, 1});
  // Start values of p1 to p6, the same for both groups. The dcs keys become entries 17 to 22, the
  // soc keys 23 to 28.
  const uint32_t constraints[] = {0, 1, 2, 2, 2, 2};
  for (const char* group : {"dcs", "soc"})
    for (int p = 1; p <= 6; ++p)
      keys.push_back({"pm-gpu-constraint-p" + std::to_string(p) + "-" + group, constraints[p - 1]});
  // Each down level lies below its up level: 19576 under 20600, 26442 under 27466.
  const std::array<uint32_t, 8> soc = {20600, 0, 27466, 0, 19576, 2, 26442, 2};
  table("pm-gpu-read-bw-threshold-soc-", soc);
  table("pm-gpu-write-bw-threshold-soc-", soc);
  table("pm-ombrel-bw-threshold-soc-", soc);
  table("pm-kre-bw-threshold-dcs-", {8, 0, 8, 0, 2, 1, 2, 1});
  return keys;
}

class Parameters : public PerfScenario {
 protected:
  std::string KeyAt(uint32_t index) { return RegionText(kEntries + kEntryStride * index + 8, 64); }
  uint32_t ValueAt(uint32_t index) { return Region32(kEntries + kEntryStride * index + 4); }
  uint64_t Set(uint32_t index, uint32_t value) {
    return pmp.pmp().Call(pw::Word(pw::Type::kSystem, pw::SystemSubtype::kSetParameter,
                                   pw::parameter::kIndex.of(index) | value));
  }
};

TEST_F(Parameters, TableListsTheHubMaskThenSixtyManagerKeys) {
  Start();
  EXPECT_EQ(KeyAt(0), "ehub-node-mask");
  // The group record at byte 32 holds the name, the number of keys (8 + 8 + 12 + 4 * 8 = 60) and a
  // 1, which equals the index of the manager's first entry.
  EXPECT_EQ(RegionText(32, 20), "PM");
  EXPECT_EQ(Region32(32 + 24), 60u);
  EXPECT_EQ(Region32(32 + 28), 1u);
  const std::vector<Key> keys = ExpectedKeys();
  ASSERT_EQ(keys.size(), 60u);
  for (uint32_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(KeyAt(1 + i), keys[i].key) << "entry " << 1 + i;
    EXPECT_EQ(ValueAt(1 + i), keys[i].value) << keys[i].key;
  }
}

TEST_F(Parameters, SetResolvesTheIndexFromTheFirmwaresOwnTable) {
  Start();
  // The host overwrites the id of entry 9 ("pm-dcs-bw-threshold-vmin-up-level") with one whose
  // fields point far beyond every table; the set still goes to the listed word.
  std::memset(pmp.pmp().region().bytes.data() + kEntries + kEntryStride * 9, 0xFF, 4);
  EXPECT_EQ(Set(9, 1234), pw::Word(pw::Type::kSystem, pw::SystemSubtype::kParameterSet,
                                   pw::parameter::kIndex.of(9u) | 1234));
  EXPECT_EQ(ValueAt(9), 1234u);
  // Index 200, past the manager's last entry 60, is still answered, with all ones as the value.
  EXPECT_EQ(Set(200, 1), pw::Word(pw::Type::kSystem, pw::SystemSubtype::kParameterSet,
                                  pw::parameter::kIndex.of(200u) | 0xFFFFFFFF));
}

TEST_F(Parameters, SamplingMaskKeepsDeviceBitsButAnswersTheValuePassed) {
  Start();
  // The lower half is the entry's start value, the upper half is new. The answer and the listed
  // entry both carry all 32 bits as passed.
  EXPECT_EQ(Set(1, 0xFFFF0000 | 0x1820),
            pw::Word(pw::Type::kSystem, pw::SystemSubtype::kParameterSet,
                     pw::parameter::kIndex.of(1u) | 0xFFFF1820));
  EXPECT_EQ(ValueAt(1), 0xFFFF1820u);
}

}  // namespace
}  // namespace pmp_test
