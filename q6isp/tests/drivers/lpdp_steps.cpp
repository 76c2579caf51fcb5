// Steps over the LPDP receiver on the board's model: a channel's connectivity record as the
// configurator would hold it, link bring-up and power-down, the receivers' trims and the lanes'
// error counters. The driver is created at the first step, as "LPDP" on its base.
#include <array>

#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/LPDP/wire/lpdp.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/support/CSystemConfiguratorDouble.h"

namespace {

namespace lpdp = q6isp::wire::lpdp;

constexpr int32_t kNoAux = -2;
/// The record's default tunables: equalization mode, gain B, gain A, DFE mode.
constexpr std::array<int32_t, 4> kTraining = {1, 12, 10, 7};

CLPDPQ8& Receiver() {
  if (CLPDPQ8::instance == nullptr) {
    new CLPDPQ8("LPDP", CSystemConfigurator::instance, hal::Window(hal::Address(lpdp::kBase)));
  }
  return *CLPDPQ8::instance;
}

/// a: channel, b: link in bits 0-7, stream in bits 8-15, AUX lane in bits 16-23 (0xFF: none),
/// first lane in bits 24-31 and lane count in bits 32-39; c: rate in bit/s.
uint64_t RecordStep(uint64_t channel, uint64_t layout, uint64_t rate) {
  (void)Receiver();
  auto* configurator = static_cast<CSystemConfiguratorDouble*>(CSystemConfigurator::instance);
  sChannelConnectivity& record = configurator->ConnectivityOf(static_cast<unsigned>(channel));
  record.units[0] = static_cast<int32_t>(layout & 0xFF);
  record.units[1] = static_cast<int32_t>(layout >> 8 & 0xFF);
  const auto aux = static_cast<int32_t>(layout >> 16 & 0xFF);
  record.aux = aux == 0xFF ? kNoAux : aux;
  const auto first = static_cast<int32_t>(layout >> 24 & 0xFF);
  const auto count = static_cast<int32_t>(layout >> 32 & 0xFF);
  for (int32_t i = 0; i < static_cast<int32_t>(lpdp::kLanes); ++i) {
    record.lpdpLinks[i] = i < count ? first + i : -1;
  }
  record.linkRate = rate;
  for (unsigned i = 0; i < kTraining.size(); ++i) record.training[i] = kTraining[i];
  return 0;
}

/// a: equalization mode, b: adaptive DFE variant, c: the three DFE taps, 8 bits each. Gains A
/// and B are 5 and 9. From then on the record's tunables are not used.
uint64_t EqualizationStep(uint64_t mode, uint64_t variant, uint64_t taps) {
  Receiver().PHYAdaptiveEqualization(static_cast<uint16_t>(mode), 5, 9, taps & 0xFF,
                                     taps >> 8 & 0xFF, taps >> 16 & 0xFF,
                                     static_cast<uint16_t>(variant), 0);
  return 0;
}

/// a: channel. LinkTraining's result.
uint64_t TrainStep(uint64_t channel, uint64_t, uint64_t) {
  return static_cast<uint64_t>(Receiver().LinkTraining(static_cast<int>(channel), 0, 0));
}

/// a: channel. PowerOnOff(false)'s result.
uint64_t OffStep(uint64_t channel, uint64_t, uint64_t) {
  return static_cast<uint64_t>(Receiver().PowerOnOff(false, static_cast<int>(channel), 0));
}

/// a, b: the values, c: how many of them. ReceiverTuningSet's result.
uint64_t TrimStep(uint64_t first, uint64_t second, uint64_t count) {
  const uint32_t values[2] = {static_cast<uint32_t>(first), static_cast<uint32_t>(second)};
  return Receiver().ReceiverTuningSet(values, static_cast<uint32_t>(count));
}

/// a: channel. The sum of its lanes' error counters.
uint64_t ErrorsStep(uint64_t channel, uint64_t, uint64_t) {
  return Receiver().ErrorCheck(static_cast<int>(channel));
}

/// a: channel, b: side-band type, c: stream identifier. Routes the channel's side-band data of
/// that type to its output, whose DMA writes 4 KiB at kSideBandAddress, chained on queue bit 40,
/// with bandwidths 5 and 200; then starts the input. The output's index.
uint64_t SideBandStep(uint64_t channel, uint64_t type, uint64_t streamId) {
  constexpr uint64_t kSideBandAddress = 0x1234'5600;
  CLPDPQ8& receiver = Receiver();
  auto* configurator = static_cast<CSystemConfiguratorDouble*>(CSystemConfigurator::instance);
  sChannelConnectivity& record = configurator->ConnectivityOf(static_cast<unsigned>(channel));
  record.units[2] = 1;
  record.units[3] = 2;
  record.units[4] = 3;
  const auto ch = static_cast<int>(channel);
  const auto kind = static_cast<uint32_t>(type);
  receiver.SidebandDataConfigure(ch, 0, kind, static_cast<uint16_t>(streamId), true);
  const uint32_t output =
      receiver.SidebandDMAConfig(ch, 0, kind, 4096, kSideBandAddress, 40, 5, 200);
  receiver.SidebandDMAEnable(ch, kind, true);
  receiver.SidebandDataGo(ch, 0);
  return output;
}

constexpr DrvStep kRows[] = {
    {"lpdpsb", &SideBandStep},     {"lpdprec", &RecordStep}, {"lpdptrn", &TrainStep},
    {"lpdpoff", &OffStep},         {"lpdptrim", &TrimStep},  {"lpdperr", &ErrorsStep},
    {"lpdpeq", &EqualizationStep},
};

}  // namespace

DRV_STEPS(lpdp, kRows);
