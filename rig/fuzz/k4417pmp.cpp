// The power-management image's ways in: the "pmp" endpoint's words, the shared region that the
// host rewrites while the firmware reads it, the rings that the host names for the energy hub, and
// the codes that the PMU's ADC answers with.
#include <array>
#include <cstring>

#include "k4417pmp/wire/message.h"
#include "k4417pmp/wire/performance.h"
#include "k4417pmp/wire/shared_region.h"
#include "rig/fuzz/hostile_host.h"
#include "rig/hosts/pmp/pmp_board.h"
#include "rig/hosts/pmp/pmp_host.h"

namespace rig {
namespace {

namespace pw = k4417pmp::wire;
namespace wp = pw::performance;

constexpr uint64_t Performance(wp::RequestCode code, uint32_t domain, uint32_t a, uint32_t b) {
  return PerformanceRequest(code, domain, a, b);
}

/// A subscription to rows of one ADC, or its end.
constexpr uint64_t Telemetry(bool subscribe, uint32_t adc, uint64_t rows) {
  return pw::WideWord(pw::Type::kTelemetry, pw::telemetry::kSubscribe.of(subscribe) |
                                                pw::telemetry::kAdc.of(adc) |
                                                pw::telemetry::kChannels.of(rows));
}
constexpr uint64_t kPcpuRows = 0b111'0000;  // "PCPU [V]", "[T]", "[I]" of ADC 0.

/// Requests of the run and the scenarios, as the host's driver sends them.
const std::array kValidWords = {
    pw::Word(pw::Type::kSystem, pw::SystemSubtype::kEcho),
    pw::Word(pw::Type::kSystem, pw::SystemSubtype::kSetParameter,
             pw::parameter::kIndex.of(1) | pw::parameter::kValue.of(pw::parameter::kNoValue)),
    Telemetry(true, 0, kPcpuRows),
    Telemetry(false, 1, kPcpuRows),  // The same rows of the other ADC, unsubscribed.
    Telemetry(true, 1, 0b11'1111),
    pw::Word(pw::Type::kBattery, pw::BatterySubtype::kSwitch,
             pw::battery::kOn.mask() | pw::battery::kArgument.of(10'000)),  // Every 10 s.
    pw::Word(pw::Type::kBattery, pw::BatterySubtype::kSwitch),
    pw::WideWord(pw::Type::kSampler, pw::sampler::kStart.mask() | pw::sampler::kRow.of(0) |
                                         pw::sampler::kPeriod.of(1000)),  // µs.
    pw::WideWord(pw::Type::kSampler, 0),
    Performance(wp::RequestCode::kMode, 0, 1, 0),
    Performance(wp::RequestCode::kDevicePower, 0, 131, 1),
    Performance(wp::RequestCode::kLevel, 1, 2, 0),
    Performance(wp::RequestCode::kBounded, 1, 0, 2),
    Performance(wp::RequestCode::kLevel, 1, 2, 0),
    Performance(wp::RequestCode::kBounded, 0, 1, 0),
    Performance(wp::RequestCode::kMode, 0, 7, 0),
    Performance(wp::RequestCode::kDevicePowerQuiet, 0, 3, 1),
    Performance(wp::RequestCode::kFloorOverride, 0, 2, 0) | wp::request::kDevice.of(1),
    Performance(wp::RequestCode::kClusterLimit, 0, 1, 2),
    pw::Word(pw::Type::kEnergy, pw::EnergySubtype::kEnable, 0x3),
    pw::Word(pw::Type::kEnergy, pw::EnergySubtype::kDisable, 0x3),
    pw::Word(pw::Type::kEnergy, pw::EnergySubtype::kDetach, pw::energy::kNode.of(1)),
    pw::Word(pw::Type::kPowerLimit, pw::PowerLimitSubtype::kLimit, 5000),
    pw::Word(pw::Type::kPowerLimit, pw::PowerLimitSubtype::kRawReading),
};

/// The areas of the shared region that the host writes, and their sizes.
struct Area {
  uint64_t offset;
  uint64_t size;
};
constexpr Area kHostAreas[] = {
    {pw::region::kParameters, 0x100},
    {pw::region::kDramPowerTable, pw::region::kDramPowerTableSize},
    {pw::region::kPerformanceManager, 0x400},
    {pw::region::telemetry::kHardwarePeriods, 16},
    {pw::region::sampler::kLayoutMasks, 8 * pw::region::sampler::kRows},
    {pw::region::kBattery, sizeof(pw::region::BatteryRecord)},
    {pw::region::kRelocation, 16 * 16},
};

/// The ADC codes that the run's rails read.
constexpr uint8_t kChannels[] = {1, 79, 108, 0, 2, 41, 127};

class PmpTarget final : public HostileTarget {
 public:
  explicit PmpTarget(Board& board) : board_(board), pmp_(board) {}

  void Boot() override {
    pmp_.Boot();
    (void)pmp_.pmp().SetUp();
    ring_ = pmp_.host().Allocate(256 * sizeof(pw::hub::RingEntry));
  }

  std::vector<Way> Ways() override {
    return {
        {"pmp word", 8, [this](Mutator& m) { SendWord(m.MutateWord(m.Pick(Valid()), 56)); }},
        {"pmp word as it stands", 1, [this](Mutator& m) { SendWord(m.Pick(Valid())); }},
        {"energy ring", 2, [this](Mutator& m) { AttachRing(m); }},
        {"shared region", 3, [this](Mutator& m) { RewriteRegion(m); }},
        {"set-up again", 1, [this](Mutator& m) { SetUpAgain(m); }},
        {"adc codes", 2, [this](Mutator& m) { AnswerCodes(m); }},
    };
  }

  void Settle() override {
    (void)board_.TryRunUntil([this] { return Drain(); }, 400us);
    board_.RunFor(board_.Jitter(20us));
    Drain();
  }

  void CheckMainJob() override {
    const uint64_t echoed = pw::Word(pw::Type::kSystem, pw::SystemSubtype::kEchoed);
    pmp_.pmp().Send(pw::Word(pw::Type::kSystem, pw::SystemSubtype::kEcho));
    bool answered = false;
    board_.RunUntil(
        [&] {
          while (const std::optional<uint64_t> word = pmp_.pmp().TryReceive())
            answered |= *word == echoed;
          return answered;
        },
        kReplyLimit, "the echo on \"pmp\"");
  }

 private:
  static std::span<const uint64_t> Valid() { return kValidWords; }

  void SendWord(uint64_t word) { pmp_.pmp().Send(word & base::LowBits(56)); }

  /// Answers whether a word came.
  bool Drain() {
    bool any = false;
    while (pmp_.pmp().TryReceive()) any = true;
    return any;
  }

  void AttachRing(Mutator& m) {
    uint64_t page = ring_.address >> 12;
    uint64_t count = 256;
    if (m.OneIn(2)) page = m.MutateAddress(ring_.address, ring_.bytes.size()) >> 12;
    if (m.OneIn(2)) count = m.MutateLength(count);
    const uint64_t attach =
        pw::Word(pw::Type::kEnergy, pw::EnergySubtype::kAttach,
                 pw::energy::kNode.of(m.Below(8)) | pw::energy::kRingPage.of(page) |
                     pw::energy::kRecordCount.of(count));
    SendWord(attach);
  }

  void RewriteRegion(Mutator& m) {
    const Area& area = m.Pick(std::span<const Area>(kHostAreas));
    const std::span<std::byte> bytes = pmp_.pmp().region().bytes.subspan(area.offset, area.size);
    std::vector<std::byte> copy(bytes.begin(), bytes.end());
    m.MutateBytes(copy, area.size);
    copy.resize(area.size);
    // Written a little later, while the firmware may be reading it.
    board_.After(board_.Jitter(10us), [bytes, copy] { std::ranges::copy(copy, bytes.begin()); });
    if (m.OneIn(2)) SendWord(m.Pick(Valid()));
  }

  void SetUpAgain(Mutator& m) {
    const HostBuffer& region = pmp_.pmp().region();
    uint64_t address = region.address;
    if (m.OneIn(2)) address = m.MutateAddress(address, region.bytes.size());
    SendWord(pw::Word(pw::Type::kSystem, pw::SystemSubtype::kSetUp, address));
  }

  void AnswerCodes(Mutator& m) {
    if (m.OneIn(4)) {
      const double values[] = {0.0, -1.0, 1e9, 3800.0, -3e8, 1e-9};
      pmp_.pmu().SetBattery(m.Pick(std::span<const double>(values)),
                            m.Pick(std::span<const double>(values)),
                            m.Pick(std::span<const double>(values)));
    } else {
      pmp_.pmu().SetCode(m.Pick(std::span<const uint8_t>(kChannels)),
                         static_cast<uint16_t>(m.Interesting(12)));
    }
    SendWord(m.Pick(Valid()));
  }

  Board& board_;
  PmpBoard pmp_;
  HostBuffer ring_;
};

}  // namespace

std::unique_ptr<HostileTarget> MakeHostileTarget(Board& board) {
  return std::make_unique<PmpTarget>(board);
}

}  // namespace rig
