#include "zizov/audio/soc/ClockGen.h"

#include "base/arithmetic.h"
#include "kernel/core/lock.h"
#include "zizov/audio/core/fourcc.h"
#include "zizov/wire/audio_soc.h"

namespace audio {
namespace {

namespace soc = spu::audio_soc;
namespace cg = soc::clock_gen;

constexpr uint32_t kXi0 = Code("xi0 "), kPllf = Code("pllf"), kPlla = Code("plla");

constinit PMGRClkGenSource sources[] = {
    {kXi0, soc::kXi0Hz}, {kPllf, soc::kPllfHz}, {kPlla, soc::kPllaHz}};

constexpr DividedSource kCoprocessorRows[] = {
    {0, kPlla, 1}, {1, kPllf, 1}, {2, kPllf, 2}, {3, kPllf, 3}, {4, kPlla, 2}};
constexpr DividedSource kMclkRows[] = {{0, kPlla, 1}, {1, kPlla, 2}, {2, kPllf, 12},
                                       {3, kXi0, 1},  {4, kPlla, 4}, {5, kPllf, 24},
                                       {6, kXi0, 2},  {7, kPlla, 8}};
constexpr DividedSource kShimRows[] = {{0, kPlla, 1}, {1, kPlla, 2}, {2, kPlla, 3}, {3, kPlla, 4},
                                       {4, kPlla, 6}, {5, kPlla, 8}, {6, kPlla, 16}};

constinit mrl_register_window gDev_PMGRCLKGEN_AON{
    {hal::BusAddress(soc::kClockGenBase), soc::kClockGenSize}};

constexpr uint32_t kClockOffsets[] = {soc::kCoprocessorClock, soc::kMclk0Clock, soc::kMclk1Clock,
                                      soc::kShimClock};
constinit PMGRClkGenClock clocks[] = {
    {&gDev_PMGRCLKGEN_AON, soc::kCoprocessorClock, kCoprocessorRows},
    {&gDev_PMGRCLKGEN_AON, soc::kMclk0Clock, kMclkRows},
    {&gDev_PMGRCLKGEN_AON, soc::kMclk1Clock, kMclkRows},
    {&gDev_PMGRCLKGEN_AON, soc::kShimClock, kShimRows}};
constinit PMGRClkGenClock* instances[] = {&clocks[0], &clocks[1], &clocks[2], &clocks[3]};

constinit mrl_lock count_lock{};

char Printable(uint32_t code, int shift) {
  const char c = static_cast<char>(code >> shift);
  return c >= 0x20 && c < 0x7F ? c : ' ';
}

}  // namespace

mrl_register_window& AudioClockGenWindow() { return gDev_PMGRCLKGEN_AON; }

Status PMGRClkGenSource::getFrequency(uint64_t* outHz) {
  *outHz = hz_;
  return kOk;
}

Status PMGRClkGenSource::getSourceFrequency(uint32_t source, uint64_t* outHz) {
  bool sourceFound = false;
  size_t i = 0;
  for (; i < std::size(sources); ++i) {
    if (sources[i].key() == source) {
      sourceFound = true;
      break;
    }
  }
  AUDIO_REQUIRE(sourceFound, kBadArgument);
  uint64_t& freq = *outHz;
  AUDIO_EXPECT_AS(sources[i].getFrequency(&freq), "instances[i]->getFrequency(freq)");
  return kOk;
}

Status PMGRClkGenClock::getInstance(PMGRClkGenClock** outClock, uint32_t offset) {
  bool clockFound = false;
  size_t i = 0;
  for (; i < std::size(kClockOffsets); ++i) {
    if (kClockOffsets[i] == offset) {
      clockFound = true;
      break;
    }
  }
  AUDIO_REQUIRE(clockFound, kBadArgument);
  AUDIO_REQUIRE_PTR(instances[i], kInternal);
  *outClock = instances[i];
  return kOk;
}

void PMGRClkGenClock::WaitWhileBusy() const {
  for (int read = 0; read < 101; ++read) {
    if (!cg::kBusy.in(Read())) return;
  }
  AUDIO_LOG("timeout waiting for value 0x%08X mask 0x%08X at 0x%016llX", 0u,
            static_cast<uint32_t>(cg::kBusy.mask()),
            static_cast<unsigned long long>(regs().base().value() + offset_));
}

Status PMGRClkGenClock::getSrcSelVal(uint32_t* outValue) {
  *outValue = cg::kSource.in(Read());
  return kOk;
}

Status PMGRClkGenClock::setSrcSelVal(uint32_t value) {
  Write(cg::kSource.with(Read(), value & 0xF));
  WaitWhileBusy();
  return kOk;
}

Status PMGRClkGenClock::enableACG(bool enable) {
  Write(cg::kGatingOff.with(Read(), !enable));
  WaitWhileBusy();
  return kOk;
}

Status PMGRClkGenClock::isEnabled(bool* outEnabled) {
  *outEnabled = enabled_ != 0;
  return kOk;
}

Status PMGRClkGenClock::Switch(bool enable) {
  Write(cg::kEnable.with(Read(), enable));
  WaitWhileBusy();
  enabled_ = enable;
  return kOk;
}

Status PMGRClkGenClock::enable(bool enable) {
  kernel::LockGuard guard(count_lock);
  AUDIO_REFUSE(!enable && refCount_ == 0, kInternal);
  if ((enable && refCount_ == 0) || (!enable && refCount_ == 1)) AUDIO_EXPECT(Switch(enable));
  refCount_ += enable ? 1 : -1;
  return kOk;
}

Status PMGRClkGenClock::setSource(uint32_t source, uint64_t hz) {
  uint64_t sourceHz = 0;
  AUDIO_EXPECT(PMGRClkGenSource::getSourceFrequency(source, &sourceHz));
  const float ratio = static_cast<float>(sourceHz) / static_cast<float>(hz);
  const uint32_t desiredDiv = base::SaturateCast<uint32_t>(ratio + 0.5f);
  AUDIO_REFUSE(desiredDiv == 0, kBadArgument);
  const DividedSource* row = nullptr;
  for (const DividedSource& candidate : mDividedSources) {
    if (candidate.source == source && candidate.divider == desiredDiv) {
      row = &candidate;
      break;
    }
  }
  const bool sourceFound = row != nullptr;
  AUDIO_REQUIRE(sourceFound, kBadArgument);
  uint32_t current = 0;
  AUDIO_EXPECT(getSrcSelVal(&current));
  if (enabled_ != 0 && current != row->select) {
    AUDIO_LOG(
        "PMGRClkGenClock<%d>::setSource(%c%c%c%c, %lld): clock already running with different "
        "settings",
        static_cast<int>(offset_), Printable(source, 24), Printable(source, 16),
        Printable(source, 8), Printable(source, 0), static_cast<long long>(hz));
    return kBusy;
  }
  return setSrcSelVal(row->select);
}

Status PMGRClkGenClock::getSource(uint32_t* outSource, uint64_t* outHz) {
  uint32_t current = 0;
  AUDIO_EXPECT(getSrcSelVal(&current));
  const DividedSource* row = nullptr;
  for (const DividedSource& candidate : mDividedSources) {
    if (candidate.select == current) row = &candidate;
  }
  const bool sourceFound = row != nullptr;
  AUDIO_REQUIRE(sourceFound, kBadArgument);
  uint64_t sourceHz = 0;
  AUDIO_EXPECT(PMGRClkGenSource::getSourceFrequency(row->source, &sourceHz));
  *outSource = row->source;
  *outHz = row->divider == 0 ? 0 : sourceHz / row->divider;
  return kOk;
}

}  // namespace audio
