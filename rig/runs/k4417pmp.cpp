// Boots the power-management image, hands it the shared region as the host's driver does, plays a
// changing load on a rail and on the battery, and holds the energy that the firmware accounted
// against the PMU model's truth, integrated here apart from the firmware. Then it plays DRAM
// traffic and holds the levels that the performance manager chose against the level controller's.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "k4417pmp/wire/addresses.h"
#include "k4417pmp/wire/message.h"
#include "k4417pmp/wire/performance.h"
#include "rig/devices/pmp/activity_counters.h"
#include "rig/devices/pmp/level_controller.h"
#include "rig/hosts/pmp/pmp_board.h"
#include "rig/hosts/pmp/pmp_host.h"
#include "rig/runs/run.h"

namespace rig {
namespace {

using namespace std::chrono_literals;
namespace pw = k4417pmp::wire;

/// ADC codes of the "PCPU" rail's voltage, temperature and current inputs, and its hub node.
constexpr uint8_t kPcpuVoltage = 1, kPcpuTemperature = 108, kPcpuCurrent = 79;
constexpr uint32_t kPcpuNode = 1;
constexpr uint32_t kBatteryNode = 0;
/// The rail's rows of ADC 0, as a telemetry request names them, and the code of its trace records.
constexpr uint64_t kPcpuRows = 0b111'0000;
constexpr uint32_t kPcpuTraceCode = 0x86D00000;

/// The rail's true power from its codes, by the channel table's gains.
double PcpuMilliwatts(uint32_t voltage, uint32_t current) {
  return 366.0 * voltage * (13187.0 * current - 600000.0) / 1e9;
}

std::string Hex(uint64_t value) {
  return Format("0x%016llx", static_cast<unsigned long long>(value));
}

void Boot(Run& run, PmpBoard& pmp) {
  const uint64_t hello = pmp.Boot();
  const uint64_t answer = pmp.pmp().SetUp();
  const uint64_t hub_page = pw::kHubPage.in(answer);
  run.board().RunFor(1ms);
  const bool right = hello == pw::Word(pw::Type::kSystem, pw::SystemSubtype::kHello, 0x2) &&
                     pw::SubtypeOf(answer) == uint8_t(pw::SystemSubtype::kSetUpDone) &&
                     hub_page != 0 && pmp.hub_publish().Peek32(0) == hub_page &&
                     pmp.host().syslog().Contains("PMP started");
  run.Check("boot, hello and set-up",
            Format("hello 0x%llx, hub page 0x%llx", static_cast<unsigned long long>(hello),
                   static_cast<unsigned long long>(hub_page)),
            right);
  const uint64_t echo = pmp.pmp().Call(pw::Word(pw::Type::kSystem, pw::SystemSubtype::kEcho));
  run.Check("echo", Hex(echo), echo == pw::Word(pw::Type::kSystem, pw::SystemSubtype::kEchoed));
}

void RailReading(Run& run, PmpBoard& pmp) {
  pmp.pmu().SetCode(kPcpuVoltage, 2500);
  pmp.pmu().SetCode(kPcpuTemperature, 1400);
  pmp.pmu().SetCode(kPcpuCurrent, 200);
  pmp.host().trace().Start();
  const uint64_t request = pw::WideWord(
      pw::Type::kTelemetry, pw::telemetry::kSubscribe.mask() | pw::telemetry::kAdc.of(0) |
                                pw::telemetry::kChannels.of(kPcpuRows));
  const uint64_t answer = pmp.pmp().Call(request);
  pmp.host().trace().Drain();
  pmp.host().trace().ForgetRecords();
  run.board().RunFor(105ms);
  const auto records = pmp.host().trace().Drain(kPcpuTraceCode);
  bool exact = records.size() >= 9;
  for (const auto& record : records) {
    const uint32_t* lanes = record.arguments;
    exact = exact && lanes[0] == 1864 && lanes[1] == 915 && lanes[2] == 2037 && lanes[3] == 38197;
  }
  run.Check("rail subscription", Hex(answer), answer == request);
  run.Check("rail traced every 10 ms",
            Format("%zu records of 1864 mW, 915 mV, 2037 mA", records.size()), exact);
  pmp.pmp().Call(request & ~pw::telemetry::kSubscribe.mask());
}

/// Steps of the rail's current, each held for two seconds.
void RailEnergy(Run& run, PmpBoard& pmp) {
  const HostBuffer ring = pmp.host().Allocate(256 * sizeof(pw::hub::RingEntry));
  const uint64_t attach =
      pw::Word(pw::Type::kEnergy, pw::EnergySubtype::kAttach,
               pw::energy::kNode.of(kPcpuNode) | pw::energy::kRingPage.of(ring.address >> 12) |
                   pw::energy::kRecordCount.of(256));
  pmp.pmp().Call(attach);
  const uint64_t start = pmp.pmp().NodeEnergy(kPcpuNode);
  double truth = 0;
  for (const uint16_t current : {200, 400, 120, 300, 60}) {
    pmp.pmu().SetCode(kPcpuCurrent, current);
    run.board().RunFor(2s);
    truth += PcpuMilliwatts(2500, current) * 2.0 / 1000;
  }
  const double accounted = (pmp.pmp().NodeEnergy(kPcpuNode) - start) / 1e9;
  run.Check("PCPU rail energy, 10 s of load",
            Format("%.4f J accounted, %.4f J true", accounted, truth),
            std::abs(accounted - truth) < truth * 0.002);
  pw::hub::RingEntry entry;
  std::memcpy(&entry, ring.bytes.data(), sizeof entry);
  run.Check("ring of the rail's node", Format("first entry %u mW", uint32_t(entry.power)),
            entry.power != 0);
}

/// The battery's power changes every second.
void BatteryEnergy(Run& run, PmpBoard& pmp) {
  const uint64_t answer =
      pmp.pmp().Call(pw::Word(pw::Type::kBattery, pw::BatterySubtype::kSwitch,
                              pw::battery::kOn.mask() | pw::battery::kArgument.of(10'000)));
  run.board().RunFor(20ms);
  const uint64_t start = pmp.pmp().NodeEnergy(kBatteryNode);
  const uint64_t notices = pmp.pmp().battery_notices();
  double truth = 0;
  for (const double milliwatts : {3500.0, 1200.0, 5400.0, 800.0, 2600.0}) {
    pmp.pmu().SetBattery(milliwatts, 3800, milliwatts / 3800);
    run.board().RunFor(1s);
    truth += milliwatts / 1000;
  }
  const double accounted = (pmp.pmp().NodeEnergy(kBatteryNode) - start) / 1e9;
  run.Check("battery reporting", Hex(answer),
            answer == pw::Word(pw::Type::kBattery, pw::BatterySubtype::kSwitched,
                               pw::battery::kOn.mask()));
  run.Check("battery energy, 5 s of load",
            Format("%.3f J accounted, %.3f J true, %llu notices", accounted, truth,
                   static_cast<unsigned long long>(pmp.pmp().battery_notices() - notices)),
            std::abs(accounted - truth) < truth * 0.005);
}

namespace wp = pw::performance;

constexpr uint32_t kDcs = 1;

/// Bytes per sampling period of 250 us, three fifths read, spread over the DRAM controllers.
void Traffic(PmpBoard& pmp, double bytes) {
  PmpBoard::DramCounters& dram = pmp.dram_counters();
  const double per_second = bytes / 250e-6 / static_cast<double>(dram.size());
  for (auto& controller : dram) {
    controller->SetRate(wp::kDramReadBytes, per_second * 3 / 5);
    controller->SetRate(wp::kDramWriteBytes, per_second * 2 / 5);
  }
}

/// Powers VENC and plays two DRAM loads: the DCS codes that the level controller took, and how
/// long it ran each level.
void SteerByLoad(Run& run, PmpBoard& pmp) {
  LevelController& levels = pmp.levels();
  constexpr uint32_t kVencDevice = 0x83;  // The encoder's device, as the host numbers it.
  const uint64_t mode = PerformanceRequest(wp::RequestCode::kMode, 0, 1, 0);
  const uint64_t power = PerformanceRequest(wp::RequestCode::kDevicePower, 0, kVencDevice, 1);
  const bool set = pmp.pmp().Call(mode) == PerformanceAnswer(mode) &&
                   pmp.pmp().Call(power) == PerformanceAnswer(power);
  const Time start = run.board().now();
  Traffic(pmp, 2.5e6);
  run.board().RunFor(std::chrono::milliseconds(5));
  Traffic(pmp, 5e6);
  run.board().RunFor(std::chrono::milliseconds(5));
  const Time end = run.board().now();
  std::string codes;
  std::vector<uint32_t> seen;
  for (const LevelController::Change& change : levels.changes(kDcs)) {
    codes += Format("%s%u", codes.empty() ? "" : ",", change.code);
    seen.push_back(change.code);
  }
  std::string times;
  for (uint32_t level = 0; level < 3; ++level) {
    const Duration at = levels.TimeAt(kDcs, PmpBoard::kFirstCode[kDcs] + level, start, end);
    times += Format("%s%.0f", level == 0 ? "" : "/", InSeconds(at) * 1e6);
  }
  // Each load moves DCS one level within two samples and a step of the controller.
  const double at0 = InSeconds(levels.TimeAt(kDcs, 4, start, end));
  const double at1 = InSeconds(levels.TimeAt(kDcs, 5, start, end));
  run.Check("DCS under 2.5e6, 5e6 B/250us",
            Format("codes %s, us at 0/1/2 %s", codes.c_str(), times.c_str()),
            set && seen == std::vector<uint32_t>{4, 5, 6} && at0 < 550e-6 && at1 > 4.4e-3 &&
                at1 < 5.6e-3);
  Traffic(pmp, 0);
}

}  // namespace

void Job(Run& run) {
  PmpBoard pmp(run.board());
  Boot(run, pmp);
  RailReading(run, pmp);
  RailEnergy(run, pmp);
  BatteryEnergy(run, pmp);
  SteerByLoad(run, pmp);
  std::ofstream log(run.OutputPath("log.txt"));
  for (const SyslogLine& line : pmp.host().syslog().lines()) log << line.text << '\n';
}

}  // namespace rig
