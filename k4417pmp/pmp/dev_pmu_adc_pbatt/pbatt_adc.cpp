#include "k4417pmp/pmp/dev_pmu_adc_pbatt/pbatt_adc.h"

#include <cstdlib>
#include <cstring>

namespace k4417pmp {
namespace {

constexpr uint16_t kBlock = 0x8200;
constexpr uint32_t kBlockSize = 64;
constexpr uint16_t kControl = 0x7E0B;
constexpr uint8_t kStart = 0x87;
constexpr uint8_t kStop = 0x97;
constexpr uint8_t kChannels = 4;
/// Where each result lies in the block.
constexpr uint32_t kResultOffsets[] = {0x10, 0x0C, 0x2C, 0x30, 0x34, 0x38};
constexpr uint32_t kIntervals[] = {0, 1000, 10000, 100000, 1000000, 2000000, 4000000, 8000000};

}  // namespace

uint32_t PbattAdc::IntervalFor(uint32_t interval) {
  for (const uint32_t each : kIntervals) {
    if (each >= interval) return each;
  }
  return 0;
}

MRL_status PbattAdc::Init(uint32_t) {
  if (block_ == nullptr) block_ = static_cast<uint8_t*>(std::calloc(1, kBlockSize));
  return block_ != nullptr ? MRL_ST_OK : MRL_ST_NO_MEMORY;
}

// The ports have no interrupt line: a client's completion callback would never be called, so it
// is cleared and the client code samples by its timer.
void PbattAdc::Start(pmu_adc_client& client, uint32_t port) {
  channel_counts_[port] = kChannels;
  client.interval = IntervalFor(client.interval);
  client.callback = nullptr;
  client.callback_argument = 0;
  registers_.Write8(kControl, kStart);
}

MRL_status PbattAdc::Attach(uint32_t port, pmu_adc_client* client) {
  PbattChannel* channel = ChannelOf(port);
  if (channel == nullptr) return MRL_ST_BAD_ARGUMENT;
  registers_.Write8(kControl, kStop);
  channel->client = client;
  clients_[port] = client;
  if (client != nullptr) Start(*client, port);
  return MRL_ST_OK;
}

MRL_status PbattAdc::Read(uint32_t, AdcResults& results) {
  if (block_ == nullptr) return MRL_ST_NOT_INITIALIZED;
  registers_.Read(kBlock, std::span(block_, kBlockSize));
  for (uint32_t i = 0; i < std::size(kResultOffsets); ++i)
    std::memcpy(&results[i], block_ + kResultOffsets[i], sizeof results[i]);
  results[kRoundCount] = 1;
  return MRL_ST_OK;
}

void PbattAdc::Sleep() {
  for (uint32_t port = 0; port < kAdcPorts; ++port) {
    const PbattChannel* channel = ChannelOf(port);
    if (channel != nullptr && channel->client != nullptr) registers_.Write8(kControl, kStop);
  }
}

void PbattAdc::Wake() {
  for (uint32_t port = 0; port < kAdcPorts; ++port) {
    PbattChannel* channel = ChannelOf(port);
    if (channel != nullptr && channel->client != nullptr) Start(*channel->client, port);
  }
}

}  // namespace k4417pmp
