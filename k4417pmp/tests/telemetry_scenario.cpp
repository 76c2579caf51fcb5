// The power-management image's telemetry as its host sees it: the rail ADC's windows traced and
// accounted in the energy hub, the battery reported, each against the PMU model's truth.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "k4417pmp/wire/message.h"
#include "k4417pmp/wire/performance.h"
#include "rig/hosts/pmp/pmp_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
namespace pw = k4417pmp::wire;
using testing::Each;
using testing::ElementsAre;

/// ADC codes of the "PCPU" rail's voltage, temperature and current inputs.
constexpr uint8_t kPcpuVoltage = 1, kPcpuTemperature = 108, kPcpuCurrent = 79;
constexpr uint32_t kPcpuCode = 0x86D00000;
/// Rows 4-6 of the rail ADC: "PCPU [V]", "PCPU [T]", "PCPU [I]".
constexpr uint64_t kPcpuRows = 0x70;
constexpr uint64_t kTicksPerMs = 24'000;
constexpr double kTicksPerUs = 24;

/// The rail's power from its codes, by the channel table's gains: µV x µA.
double PcpuMilliwatts(uint32_t voltage, uint32_t current) {
  const double microvolts = 366.0 * voltage;
  const double microamperes = 13187.0 * current - 600000.0;
  return microvolts * microamperes / 1e9;
}

uint64_t Subscribe(uint32_t adc, uint64_t rows) {
  return pw::WideWord(pw::Type::kTelemetry, 0) | pw::telemetry::kSubscribe.mask() |
         pw::telemetry::kAdc.of(adc) | pw::telemetry::kChannels.of(rows);
}

class Telemetry : public rig::Scenario {
 protected:
  void Boot() {
    pmp.Boot();
    setup_answer = pmp.pmp().SetUp();
    host().trace().Start();
  }
  rig::KernelHost& host() { return pmp.host(); }
  template <typename T>
  T Region(uint64_t offset) {
    T value;
    std::memcpy(&value, pmp.pmp().region().bytes.data() + offset, sizeof value);
    return value;
  }
  void SetPcpu(uint16_t voltage, uint16_t temperature, uint16_t current) {
    pmp.pmu().SetCode(kPcpuVoltage, voltage);
    pmp.pmu().SetCode(kPcpuTemperature, temperature);
    pmp.pmu().SetCode(kPcpuCurrent, current);
  }

  rig::PmpBoard pmp{board};
  uint64_t setup_answer = 0;
};

TEST_F(Telemetry, PublishesItsChannelsAndRegulatorNodes) {
  // Both ADCs are described, and the sampler is off.
  EXPECT_EQ(pmp.Boot(), pw::Word(pw::Type::kSystem, pw::SystemSubtype::kHello, 0x2));
  setup_answer = pmp.pmp().SetUp();
  EXPECT_NE(pw::kHubPage.in(setup_answer), 0u);
  board.RunUntil([this] { return host().syslog().Contains("PMP started"); }, 10ms,
                 "\"PMP started\"");

  namespace area = pw::region::telemetry;
  const auto name = [this](uint32_t adc, uint32_t row) {
    const char* text = reinterpret_cast<const char*>(pmp.pmp().region().bytes.data() +
                                                     area::kNames[adc] + area::kNameSize * row);
    return std::string(text, strnlen(text, area::kNameSize));
  };
  EXPECT_EQ(name(0, 0), "VDD_MAIN");
  EXPECT_EQ(name(0, 21), "ECPU [I]");
  // Cut to 15 characters and a zero.
  EXPECT_EQ(name(1, 3), "PBAT_100ms [FP]");
  EXPECT_EQ(Region<uint32_t>(area::kTraceCodes[1] + 4 * 3), 0x86F10000u);
  EXPECT_EQ(Region<uint32_t>(area::kTraceCodes[0] + 4 * 9), 0x86D10000u);  // "GPU [I]"
  EXPECT_EQ(Region<uint32_t>(area::kTraceCodes[0] + 4 * 3), 0x86C20000u);  // "AMUX_B1"
  EXPECT_EQ(Region<uint32_t>(area::kTraceCodes[0] + 4 * 2), 0x86C50000u);  // "BRICK_ID2"

  // The battery, then one node for each rail that has a current or power row; the performance
  // manager's device nodes come after them.
  std::vector<std::string> names;
  for (uint32_t node = 0; node < 10; ++node) names.push_back(pmp.pmp().NodeName(node));
  EXPECT_THAT(names, ElementsAre("BAT", "BUCK0", "BUCK1", "BUCK2", "BUCK3", "BUCK4", "BUCK7",
                                 "BUCK8", "BUCK9", "BUCK11"));
  uint64_t mask;
  std::memcpy(&mask, pmp.pmp().HubPage().data() + pw::hub::kNodeMask, 8);
  EXPECT_EQ(mask, 0x3FEu) << "the rails can be switched, the battery not";
  host().trace().Start();
  EXPECT_EQ(host().trace().ring_entries(), 1001u) << "TCAP and one";
}

TEST_F(Telemetry, ListsItsParametersAndEveryChannelAtTheSetUp) {
  pmp.Boot();
  setup_answer = pmp.pmp().SetUp();
  // Nothing but the hub's page number, which the publish register repeats.
  const uint64_t page = pw::kHubPage.in(setup_answer);
  EXPECT_EQ(setup_answer, pw::Word(pw::Type::kSystem, pw::SystemSubtype::kSetUpDone, page));
  EXPECT_EQ(pmp.hub_publish().Peek32(0), page);
  board.RunUntil([this] { return host().syslog().Contains("PMP started"); }, 10ms,
                 "\"PMP started\"");

  // Provider slots of 32 bytes, then entries of 72: id, value, key.
  const auto text = [this](uint64_t offset, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(pmp.pmp().region().bytes.data() + offset);
    return std::string(bytes, strnlen(bytes, size));
  };
  EXPECT_EQ(text(0, 20), "EHUB");
  EXPECT_THAT((std::array{Region<uint32_t>(20), Region<uint32_t>(24), Region<uint32_t>(28)}),
              ElementsAre(2u, 1u, 0u));
  EXPECT_EQ(text(32, 20), "PM");
  EXPECT_THAT((std::array{Region<uint32_t>(52), Region<uint32_t>(56), Region<uint32_t>(60)}),
              ElementsAre(0u, 60u, 1u));
  EXPECT_EQ(text(64, 20), "") << "no third provider";
  EXPECT_EQ(Region<uint32_t>(128), 0u);
  EXPECT_EQ(Region<uint32_t>(132), 0x3FEu);
  EXPECT_EQ(text(136, 64), "ehub-node-mask");
  for (uint32_t index = 1; index <= 60; ++index)
    EXPECT_EQ(text(136 + 72 * index, 64).substr(0, 3), "pm-") << "entry " << index;
  EXPECT_EQ(text(136 + 72 * 61, 64), "") << "nothing after the 60 keys";

  // The performance manager's domains, by name, in its area.
  namespace description = pw::performance::PmDescription;
  std::vector<std::string> domains;
  for (uint32_t k = 0; k < 4; ++k) {
    domains.push_back(text(pw::region::kPerformanceManager + description::kDomainStride * k,
                           description::kNameSize));
  }
  EXPECT_THAT(domains, ElementsAre("SOC", "DCS", "DISP", "Cendro"));

  // The hub adds its channels last: when its last node's channel is there, none was refused.
  const rig::Report report = host().reports().Refresh();
  uint32_t nodes = 0;
  while (!pmp.pmp().NodeName(nodes).empty()) ++nodes;
  ASSERT_GT(nodes, 10u);
  for (uint32_t node = 0; node < nodes; ++node) {
    const uint64_t id =
        0x45434E5445523030u + (node / 10 << 8) + node % 10;  // "ECNTER" and two digits
    EXPECT_EQ(report[id].subgroup, pmp.pmp().NodeName(node)) << "node " << node;
    EXPECT_EQ(report[id].group, "Energy Counters");
  }
  EXPECT_EQ(report[0x504D504849303030u].group, "BAT") << "\"PMPHI000\"";

  EXPECT_EQ(pmp.pmp().Call(pw::Word(pw::Type::kSystem, pw::SystemSubtype::kEcho)),
            pw::Word(pw::Type::kSystem, pw::SystemSubtype::kEchoed));
}

TEST_F(Telemetry, TakesEachRoundFromThePmusEventWhenThePeriodsAgree) {
  pmp.Boot();
  pmp.pmp().SetUp({.hardware = {1000, 10000}, .software = {1000, 10000}});
  host().trace().Start();
  SetPcpu(2500, 1400, 200);
  pmp.pmu().SetBattery(3500, 3800, 0.92);
  EXPECT_EQ(pmp.pmp().Call(Subscribe(0, kPcpuRows)), Subscribe(0, kPcpuRows));
  // The battery-side ADC has no event line: its client samples by the timer all the same.
  EXPECT_EQ(pmp.pmp().Call(Subscribe(1, 0x3F)), Subscribe(1, 0x3F));
  host().trace().Drain();
  host().trace().ForgetRecords();
  board.RunFor(50ms);
  const auto rail = host().trace().Drain(kPcpuCode);
  EXPECT_NEAR(static_cast<double>(rail.size()), 50, 2);
  for (const auto& record : rail) EXPECT_EQ(record.arguments[0], 1864u);
  EXPECT_GT(pmp.pmu().events(0), 40u) << "a window a round, on the PMU's event";
  // "VBAT_10ms [FV]" in lane 1 and "PBAT_10ms [FP]" in lane 0 of the battery's first group.
  const auto battery = host().trace().Drain(0x86F00000);
  ASSERT_GE(battery.size(), 3u);
  EXPECT_EQ(battery.back().arguments[2], 60293u * 1000 / 65536) << "0.92 A as 16.16, in mA";
  EXPECT_EQ(battery.back().arguments[0], 3500u);
  EXPECT_EQ(battery.back().arguments[1], 3800u);
}

TEST_F(Telemetry, KeepsTheTraceRingWithinThePlatformsLimit) {
  pmp.loader().Patch("TCAP", 0x20000);
  Boot();
  EXPECT_EQ(host().trace().ring_entries(), 0xFC01u);
}

TEST_F(Telemetry, ClipsASubscriptionToTheAdcsChannels) {
  Boot();
  EXPECT_EQ(pmp.pmp().Call(Subscribe(1, 0xFF)), Subscribe(1, 0x3F));
  EXPECT_EQ(pmp.pmp().Call(Subscribe(1, 0x40)), Subscribe(1, 0));
  const uint64_t unsubscribe = Subscribe(1, 0x3F) & ~pw::telemetry::kSubscribe.mask();
  EXPECT_EQ(pmp.pmp().Call(unsubscribe), Subscribe(1, 0) & ~pw::telemetry::kSubscribe.mask());
  EXPECT_FALSE(pmp.pmu().battery_running());
}

/// A failed subscribe leaves the host's client in its slot with the rows that it asked for; the
/// next rebuild, here for the battery's client, merges only the rows that the table has.
TEST_F(Telemetry, ARebuildAfterAFailedSubscribeStaysInTheTable) {
  Boot();
  EXPECT_EQ(pmp.pmp().Call(Subscribe(1, 0x3F)), Subscribe(1, 0x3F));
  EXPECT_EQ(pmp.pmp().Call(Subscribe(1, 0x40)), Subscribe(1, 0));
  EXPECT_EQ(pmp.pmp().Call(0x0060000100002710), 0x0061000100000000u);
  EXPECT_EQ(pmp.pmp().Call(0x0060000000000004), 0x0061000000000000u);
  EXPECT_EQ(pmp.pmp().Call(pw::Word(pw::Type::kSystem, pw::SystemSubtype::kEcho)),
            pw::Word(pw::Type::kSystem, pw::SystemSubtype::kEchoed));
}

TEST_F(Telemetry, AccountsARailsEnergyInItsNodeAndRing) {
  Boot();
  SetPcpu(2500, 1400, 200);
  constexpr uint32_t kNode = 1;  // "BUCK0", the PCPU rail
  constexpr uint32_t kRecords = 256;
  const rig::HostBuffer ring = host().Allocate(kRecords * sizeof(pw::hub::RingEntry));
  const uint64_t page = ring.address >> 12;
  const uint64_t attach = pw::Word(pw::Type::kEnergy, pw::EnergySubtype::kAttach,
                                   pw::energy::kNode.of(kNode) | pw::energy::kRingPage.of(page) |
                                       pw::energy::kRecordCount.of(kRecords));
  EXPECT_EQ(pmp.pmp().Call(attach), pw::message::kSubtype.with(attach, 5u));
  EXPECT_TRUE(pmp.pmu().port_running(0));
  const uint64_t start = pmp.pmp().NodeEnergy(kNode);
  board.RunFor(10s);
  const double joules = (pmp.pmp().NodeEnergy(kNode) - start) / 1e9;
  const double truth = PcpuMilliwatts(2500, 200) * 10 / 1000;
  EXPECT_NEAR(joules, truth, truth * 0.001);

  pw::hub::RingEntry entries[2];
  std::memcpy(entries, ring.bytes.data(), sizeof entries);
  EXPECT_NEAR(static_cast<double>(entries[1].time - entries[0].time), 1000, 10)
      << "µs between windows";
  EXPECT_EQ(entries[0].power, 1864u);
  // The hub asks for the rail's voltage and current only.
  EXPECT_THAT(entries[0].values, ElementsAre(915, 2037, 0));

  const rig::Report report = host().reports().Refresh();
  const uint64_t millijoules = report["Energy Counters", "BUCK0"].value();
  EXPECT_NEAR(static_cast<double>(millijoules), pmp.pmp().NodeEnergy(kNode) / 1e6, 20.0);

  const uint64_t detach = pw::Word(pw::Type::kEnergy, pw::EnergySubtype::kDetach,
                                   pw::energy::kNode.of(kNode) | pw::energy::kRingPage.of(page));
  const uint64_t answer = pmp.pmp().Call(detach);
  EXPECT_EQ(answer & ~pw::energy::kLastIndex.mask(), pw::message::kSubtype.with(detach, 7u));
  EXPECT_LT(pw::energy::kLastIndex.in(answer), kRecords);
  board.RunFor(10ms);
  EXPECT_FALSE(pmp.pmu().port_running(0)) << "the last node off stops the port";
}

TEST_F(Telemetry, KeepsFillingARingWhenAnotherOnItsNodeIsDetached) {
  Boot();
  SetPcpu(2500, 1400, 200);
  constexpr uint32_t kNode = 1;
  constexpr uint32_t kRecords = 64;
  const rig::HostBuffer first = host().Allocate(kRecords * sizeof(pw::hub::RingEntry));
  const rig::HostBuffer second = host().Allocate(kRecords * sizeof(pw::hub::RingEntry));
  const auto ring_word = [](pw::EnergySubtype subtype, const rig::HostBuffer& ring) {
    return pw::Word(pw::Type::kEnergy, subtype,
                    pw::energy::kNode.of(kNode) | pw::energy::kRingPage.of(ring.address >> 12) |
                        pw::energy::kRecordCount.of(kRecords));
  };
  pmp.pmp().Call(ring_word(pw::EnergySubtype::kAttach, first));
  pmp.pmp().Call(ring_word(pw::EnergySubtype::kAttach, second));
  board.RunFor(10ms);
  pmp.pmp().Call(ring_word(pw::EnergySubtype::kDetach, first));
  const std::vector<std::byte> first_then(first.bytes.begin(), first.bytes.end());
  const std::vector<std::byte> second_then(second.bytes.begin(), second.bytes.end());
  board.RunFor(10ms);
  EXPECT_TRUE(std::ranges::equal(first.bytes, first_then)) << "the detached ring";
  EXPECT_FALSE(std::ranges::equal(second.bytes, second_then)) << "the ring still attached";

  pmp.pmp().Call(ring_word(pw::EnergySubtype::kDetach, second));
  const std::vector<std::byte> second_detached(second.bytes.begin(), second.bytes.end());
  board.RunFor(10ms);
  EXPECT_TRUE(std::ranges::equal(second.bytes, second_detached));
}

TEST_F(Telemetry, LogsRefusedPmuWritesWithoutWaitingForTheLog) {
  Boot();
  // Far more lines than the log holds, all from the endpoint's own work loop.
  pmp.spmi().RefuseNext(400);
  const uint64_t request = Subscribe(0, kPcpuRows);
  EXPECT_EQ(pmp.pmp().Call(request), request);
  EXPECT_EQ(pmp.pmp().Call(pw::Word(pw::Type::kSystem, pw::SystemSubtype::kEcho)),
            pw::Word(pw::Type::kSystem, pw::SystemSubtype::kEchoed));
  board.RunFor(10ms);
  EXPECT_TRUE(host().syslog().Contains(
      "PMU:pmu_adc_write_reg:SPMI: Ignoring NAK on SPMI long write to id=0xf"));
}

// A full list's results end where the port's sequence word begins; each is still read on its own,
// so a parity error names the register block it spoiled.
TEST_F(Telemetry, LogsAParityErrorWithTheAddressOfTheBlockItSpoiled) {
  constexpr uint64_t kFirstSixteenRows = 0xFFFF;
  constexpr std::string_view kParity =
      "PMU:pmu_adc_read_reg:SPMI: Ignoring parity error on SPMI long read from id=0xf address=";
  const auto logged = [this, kParity](std::string_view address) {
    return host().syslog().Contains(std::string(kParity) + std::string(address) + "\n");
  };
  Boot();
  const uint64_t request = Subscribe(0, kFirstSixteenRows);
  EXPECT_EQ(pmp.pmp().Call(request), request);
  board.RunFor(10ms);

  pmp.spmi().SpoilReadAt(0x81FC);
  board.RunFor(20ms);
  EXPECT_TRUE(logged("0x81fc")) << "the sequence word";
  EXPECT_FALSE(logged("0x81bc"));

  pmp.spmi().SpoilReadAt(0x81BC);
  board.RunFor(20ms);
  EXPECT_TRUE(logged("0x81bc")) << "the results";
}

TEST_F(Telemetry, LeavesTheHubAloneForRingsItCannotKeep) {
  Boot();
  const rig::HostBuffer ring = host().Allocate(4096);
  const uint64_t page = pw::energy::kRingPage.of(ring.address >> 12);
  // A ring of no records, and one on a node that does not exist.
  const uint64_t empty =
      pw::Word(pw::Type::kEnergy, pw::EnergySubtype::kAttach, pw::energy::kNode.of(1) | page);
  EXPECT_EQ(pmp.pmp().Call(empty), pw::message::kSubtype.with(empty, 5u));
  const uint64_t nowhere =
      pw::Word(pw::Type::kEnergy, pw::EnergySubtype::kDetach, pw::energy::kNode.of(40) | page);
  EXPECT_EQ(pmp.pmp().Call(nowhere), pw::message::kSubtype.with(nowhere, 7u));
  board.RunFor(5ms);
  EXPECT_FALSE(pmp.pmu().port_running(0));
  EXPECT_THAT(std::span(ring.bytes).first(64), Each(std::byte{0}));
}

TEST_F(Telemetry, ReportsTheBatteryAtItsSoftwarePeriod) {
  Boot();
  pmp.pmu().SetBattery(3500, 3800, 0.92);
  EXPECT_EQ(pmp.pmp().Call(0x0060000100002710), 0x0061000100000000u);
  board.RunFor(20ms);
  const uint64_t notices = pmp.pmp().battery_notices();
  const uint32_t counter = Region<uint32_t>(pw::region::kBattery + 12);
  const uint64_t start = pmp.pmp().NodeEnergy(0);
  board.RunFor(10s);
  EXPECT_NEAR(static_cast<double>(pmp.pmp().battery_notices() - notices), 1000, 2);
  EXPECT_EQ(Region<uint32_t>(pw::region::kBattery + 12) - counter,
            pmp.pmp().battery_notices() - notices);
  // The 100 ms power, in 16.16 W.
  EXPECT_EQ(Region<uint32_t>(pw::region::kBattery), (3500u << 16) / 1000);
  const double joules = (pmp.pmp().NodeEnergy(0) - start) / 1e9;
  EXPECT_NEAR(joules, 35.0, 35.0 * 0.003);

  const rig::Report report = host().reports().Refresh();
  const rig::ReportChannel& histogram = report["BAT", "Power "];
  uint64_t counted = 0;
  for (const auto& bucket : histogram.values) counted += bucket.value;
  EXPECT_EQ(histogram.values.at(17).value, counted) << "3500 mW lies in 3400-3600 mW";
  EXPECT_GE(counted, 1000u);

  EXPECT_EQ(pmp.pmp().Call(0x0060000000000000), 0x0061000000000000u);
  board.RunFor(20ms);
  const uint64_t stopped = pmp.pmp().battery_notices();
  board.RunFor(100ms);
  EXPECT_EQ(pmp.pmp().battery_notices(), stopped);
  EXPECT_FALSE(pmp.pmu().battery_running());
}

TEST_F(Telemetry, TracesEachRailWindowFromTheSumsOfItsRounds) {
  Boot();
  SetPcpu(2500, 1400, 200);
  const uint64_t request = Subscribe(0, kPcpuRows);
  EXPECT_EQ(pmp.pmp().Call(request), request);
  host().trace().Drain();
  host().trace().ForgetRecords();
  board.RunFor(105ms);
  const std::vector<rig::TraceHost::Record> records = host().trace().Drain(kPcpuCode);
  ASSERT_GE(records.size(), 9u);
  // Lanes: power mW, voltage mV, current mA, temperature in thousandths of a degree.
  for (const auto& record : records)
    EXPECT_THAT(record.arguments, ElementsAre(1864, 915, 2037, 38197));
  for (size_t i = 1; i < records.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(records[i].time - records[i - 1].time), 10 * kTicksPerMs,
                kTicksPerMs / 10);
  }
  EXPECT_NEAR(records.front().arguments[0], PcpuMilliwatts(2500, 200), 1.0);
}

TEST_F(Telemetry, CountsBatteryPowerIntoTheBucketsOfItsHistogram) {
  Boot();
  EXPECT_EQ(pmp.pmp().Call(0x0060000100002710), 0x0061000100000000u);
  pmp.pmu().SetBattery(150, 3800, 0.04);
  board.RunFor(100ms);
  pmp.pmu().SetBattery(10500, 3800, 2.76);
  board.RunFor(100ms);
  const rig::Report report = host().reports().Refresh();
  const rig::ReportChannel& histogram = report["BAT", "Power "];
  ASSERT_EQ(histogram.values.size(), 50u);
  EXPECT_EQ(histogram.values[0].name, " 200mW");
  EXPECT_EQ(histogram.values[16].name, "3400mW");
  EXPECT_EQ(histogram.values[49].name, "10000mW");
  // Below the first bound, and above the last: the first and the last bucket.
  uint64_t counted = 0;
  for (const auto& bucket : histogram.values) counted += bucket.value;
  EXPECT_GE(histogram.values[0].value, 8u);
  EXPECT_NEAR(static_cast<double>(histogram.values[49].value), 10, 1);
  EXPECT_EQ(histogram.values[0].value + histogram.values[49].value, counted);
  EXPECT_EQ(histogram.values[49].second_value, histogram.values[49].value) << "one entry each";
  EXPECT_EQ(histogram.id, 0x504D504849303030u) << "\"PMPHI000\"";
}

TEST_F(Telemetry, StopsTheAdcForSleepAndResumesAfterIt) {
  Boot();
  SetPcpu(2500, 1400, 200);
  const uint64_t enable =
      pw::Word(pw::Type::kEnergy, pw::EnergySubtype::kEnable, pw::energy::kNodeMask.of(1 << 1));
  EXPECT_EQ(pmp.pmp().Call(enable), pw::message::kSubtype.with(enable, 1u));
  board.RunFor(50ms);
  const uint64_t before = pmp.pmp().NodeEnergy(1);
  EXPECT_GT(before, 0u);
  pmp.coprocessor().Sleep(rig::PowerValue::kRetainedSleep);
  EXPECT_FALSE(pmp.pmu().port_running(0));
  const uint64_t rounds = pmp.pmu().rounds(0);
  board.RunFor(20ms);
  EXPECT_EQ(pmp.pmu().rounds(0), rounds) << "no conversions while asleep";
  pmp.coprocessor().Wake();
  EXPECT_TRUE(pmp.pmu().port_running(0));
  EXPECT_GE(pmp.pmp().NodeEnergy(1), before) << "energy never falls";
  board.RunFor(100ms);
  const double joules = (pmp.pmp().NodeEnergy(1) - before) / 1e9;
  // The first window after the wake only marks its time.
  const double per_ms = PcpuMilliwatts(2500, 200) / 1e6;
  EXPECT_GE(joules, 98 * per_ms);
  EXPECT_LE(joules, 100.01 * per_ms);
}

TEST_F(Telemetry, SendsThePowerReportAndTheSameTraceThroughTheFifo) {
  pmp.loader().Patch("TGPH", 3);
  pmp.loader().Patch("DOCK", 1);
  Boot();
  SetPcpu(2500, 1400, 200);
  EXPECT_EQ(pmp.pmp().Call(Subscribe(0, kPcpuRows)), Subscribe(0, kPcpuRows));
  board.RunFor(35ms);
  std::vector<uint8_t> bytes = pmp.report_fifo().Take();
  // Per window: its trace record of 32 bytes, then its report of 88; the first report comes
  // after the header block.
  const auto u16 = [&bytes](size_t at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); };
  const auto u32 = [&bytes](size_t at) {
    return uint32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
  };
  ASSERT_EQ(bytes.size(), 2 * (32 + 88) + 16u) << "two windows after the first";
  EXPECT_EQ(u32(8), kPcpuCode);
  EXPECT_EQ(u32(16), 1864u);
  EXPECT_EQ(u32(20), 915u);
  EXPECT_EQ(u32(24), 2037u);
  EXPECT_EQ(u32(28), 38197u);
  EXPECT_EQ(u32(32), 0x656F5AFEu);
  EXPECT_EQ(bytes[32 + 15], 0xF0);
  EXPECT_EQ(u32(32 + 16 + 88 + 8), kPcpuCode) << "the second window's trace";
  const size_t record = 32 + 16 + 88 + 32;
  EXPECT_EQ(u16(record), 0xCDD1);
  EXPECT_EQ(u16(record + 2), 0x0301);
  // Whole rounds a millisecond over the interval that the firmware timed between the two windows:
  // ten rounds in some 10 ms, so 1 or 0 as the SPMI reads' latencies place the windows. Each
  // window's trace record is stamped just after the firmware read the time, so the stamps give
  // that interval to within a few microseconds.
  const auto stamp = [&u32](size_t at) { return u32(at) | uint64_t{u32(at + 4)} << 32; };
  const double window_us = static_cast<double>(stamp(32 + 16 + 88) - stamp(0)) / kTicksPerUs;
  constexpr double kRounds = 10, kStampSlackUs = 2;
  EXPECT_NEAR(window_us, 10'000, 50);
  EXPECT_GE(u16(record + 4), std::floor(kRounds * 1000 / (window_us + kStampSlackUs)))
      << window_us << " us";
  EXPECT_LE(u16(record + 4), std::floor(kRounds * 1000 / (window_us - kStampSlackUs)))
      << window_us << " us";
  EXPECT_EQ(u16(record + 2 * 14), 915) << "field 14: the PCPU rail's voltage";
  EXPECT_EQ(u16(record + 2 * 13), 1864) << "field 13: its power";
  EXPECT_EQ(u16(record + 44), 0xABD2);
  EXPECT_GE(bytes[record + 78], 1) << "the writes that went through";
  EXPECT_NEAR(u32(record + 80) / 65536.0, 0.010, 0.0005) << "seconds since the last record";
}

}  // namespace
