#include "k4417pmp/pmp/perf_manager/tests/fixture.h"

#include "k4417pmp/wire/addresses.h"

namespace pmp_test {
namespace {

constexpr uint64_t kDramWindows[] = {0x2'0002'0000, 0x2'0006'0000, 0x2'000A'0000, 0x2'000E'0000,
                                     0x2'001C'4000, 0x2'0020'4000, 0x2'0024'4000, 0x2'002C'4000};

}  // namespace

PerfScenario::PerfScenario() {
  for (size_t i = 0; i < dram.size(); ++i)
    dram[i] = std::make_unique<rig::ActivityCounters>(board, "dram counters " + std::to_string(i),
                                                      kDramWindows[i], 0x1000);
  for (uint32_t d = 0; d < rig::LevelController::kDomains; ++d) levels.ForceCode(d, kFirstCode[d]);
}

void PerfScenario::Start() {
  pmp.Boot();
  pmp.pmp().SetUp();
}

void PerfScenario::SetMode(uint32_t mode) {
  ASSERT_EQ(Call(Request(wp::RequestCode::kMode, 0, mode, 0)),
            Request(wp::RequestCode(3), 0, mode, 0));
}

std::vector<uint32_t> PerfScenario::CodesOf(uint32_t domain) const {
  std::vector<uint32_t> codes;
  for (const rig::LevelController::Change& change : levels.changes(domain))
    codes.push_back(change.code);
  return codes;
}

void PerfScenario::AwaitLevel(uint32_t domain, uint32_t level, rig::Duration limit) {
  board.RunUntil([&] { return Level(domain) == level; }, limit, "the level");
}

uint32_t PerfScenario::Region32(uint64_t offset) {
  uint32_t value;
  std::memcpy(&value, pmp.pmp().region().bytes.data() + offset, sizeof value);
  return value;
}

std::string PerfScenario::RegionText(uint64_t offset, size_t size) {
  const char* text = reinterpret_cast<const char*>(pmp.pmp().region().bytes.data() + offset);
  return std::string(text, strnlen(text, size));
}

}  // namespace pmp_test
