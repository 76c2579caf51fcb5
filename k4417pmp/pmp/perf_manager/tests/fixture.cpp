/*
 * Drives the board for the scenarios: register writes and interrupt lines go in, and level
 * changes, report buckets and region bytes are read back.
 */
#include "k4417pmp/pmp/perf_manager/tests/fixture.h"

#include "k4417pmp/wire/addresses.h"
#include "kernel/dev/wire/interrupt_id.h"

namespace pmp_test {
void PerfScenario::Start() {
  pmp.Boot();
  pmp.pmp().SetUp();
}

void PerfScenario::SetMode(uint32_t mode) {
  // The answer repeats the mode under code 3; a mismatch ends only this helper, and the calling
  // test runs on.
  ASSERT_EQ(Call(Request(wp::RequestCode::kMode, 0, mode, 0)),
            Request(wp::RequestCode(3), 0, mode, 0));
}

std::vector<uint32_t> PerfScenario::CodesOf(uint32_t domain) const {
  std::vector<uint32_t> codes;
  // Codes, not levels: SOC going from level 0 to 1 adds 3, as its first code is 2.
  for (const rig::LevelController::Change& change : levels.changes(domain))
    codes.push_back(change.code);
  return codes;
}

void PerfScenario::AwaitLevel(uint32_t domain, uint32_t level, rig::Duration limit) {
  board.RunUntil([&] { return Level(domain) == level; }, limit, "the level");
}

void PerfScenario::Raise(uint32_t line) {
  pmp.coprocessor().wrapper().Raise(kernel::wire::ExternalInterrupt(line));
}

void PerfScenario::SetGpu(uint32_t state) {
  constexpr uint32_t kGpuLine = 48;
  // The state must be in place before the line rises, since the rise is what makes the manager
  // read it.
  Write(wp::pd::kGpuState, wp::pd::kGpuStateField.of(state));
  Raise(kGpuLine);
  board.RunFor(500us);
}

uint64_t PerfScenario::Samples() {
  uint64_t total = 0;
  const rig::Report report = pmp.host().reports().Refresh();
  // Only the low 36 bits of a bucket are its count, so higher bits are masked off before summing.
  for (const rig::ReportChannel::Value& bucket : report["Sampling Delay", "ALL"].values)
    total += bucket.value & ((uint64_t{1} << 36) - 1);
  return total;
}

uint32_t PerfScenario::Region32(uint64_t offset) {
  uint32_t value;
  std::memcpy(&value, pmp.pmp().region().bytes.data() + offset, sizeof value);
  return value;
}

std::string PerfScenario::RegionText(uint64_t offset, size_t size) {
  const char* text = reinterpret_cast<const char*>(pmp.pmp().region().bytes.data() + offset);
  // A name that fills its field has no terminator, so the length stops at `size`; a leading zero
  // byte gives "".
  return std::string(text, strnlen(text, size));
}

}  // namespace pmp_test
