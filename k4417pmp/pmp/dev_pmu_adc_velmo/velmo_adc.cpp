#include "k4417pmp/pmp/dev_pmu_adc_velmo/velmo_adc.h"

#include <bit>

#include "base/bits.h"
#include "kernel/core/thread.h"

namespace k4417pmp {
namespace {

constexpr VelmoRegisterMap kMaps[] = {
    {.ports = {{{0x2007, 0x2008, 0x2038, 0x2078}, {0x207D, 0x207E, 0x20B0, 0x20F0}}},
     .auxiliary_interval = 0x20F7,
     .auxiliary_enable = 0x20F8,
     .auxiliary_acknowledge = 0x20F9,
     .auxiliary_results = 0x20FA,
     .interrupt_acknowledge = 0x213A,
     .interrupt_mask = 0x214E,
     .rate_offset = 0,
     .first_start_offset = 0x74,
     .second_start_offset = 0x75,
     .auxiliary_result_offset = 0,
     .auxiliary_clear_offset = 6,
     .round_bytes = 3},
    {.ports = {{{0x7E07, 0x8000, 0x81BC, 0x81FC}, {0x7E0B, 0x8080, 0x833C, 0x837C}}},
     .auxiliary_interval = 0x7E11,
     .auxiliary_enable = 0x7E12,
     .auxiliary_acknowledge = 0,
     .auxiliary_results = 0x8418,
     .interrupt_acknowledge = 0x7E34,
     .interrupt_mask = 0x7E48,
     .rate_offset = 0,
     .first_start_offset = 2,
     .second_start_offset = 3,
     .auxiliary_result_offset = 0,
     .auxiliary_clear_offset = 6,
     .round_bytes = 4},
};

/// The intervals of the eight rate levels of each port, µs.
constexpr uint32_t kIntervals[kAdcPorts][8] = {
    {1000, 1000, 2000, 4000, 8000, 16000, 32000, 64000},
    {128000, 128000, 256000, 512000, 1024000, 2048000, 4096000, 8192000},
};
constexpr uint8_t kFirstRateCode = 0x83;
constexpr uint8_t kRateStep = 0x10;
/// Codes of port 0 that switch on auxiliary measurement (code - kFirstAuxiliary).
constexpr uint8_t kFirstAuxiliary = 239;
constexpr uint8_t kLastAuxiliary = 254;
constexpr uint8_t kAuxiliaryResultCode = 0;
constexpr uint32_t kAuxiliaryIntervalUnit = 2000;
constexpr base::Field kRunMode{.shift = 2, .width = 2};
constexpr uint8_t kRunning = 1;
constexpr base::Field kRunBits{.shift = 0, .width = 2};
constexpr base::Bit kMasterOn{0};
constexpr base::Bit kInterruptMasked{0};
constexpr base::Micros kStopSettle{1000};

void velmo_adc_irq(void* client_slot) { pmu_adc_device::Notify(client_slot); }

}  // namespace

// Above the slowest level there is no level of its own: such a client gets the slowest one.
VelmoAdc::Rate VelmoAdc::RateFor(uint32_t port, uint32_t interval) {
  const auto& table = kIntervals[port];
  uint32_t level = 0;
  while (level + 1 < std::size(table) && table[level] < interval) ++level;
  return {table[level], static_cast<uint8_t>(kFirstRateCode + kRateStep * level)};
}

const VelmoRegisterMap& VelmoAdc::map() const {
  return kMaps[config_.variant < std::size(kMaps) ? config_.variant : 1];
}

MRL_status VelmoAdc::Init(uint32_t) {
  MRL_TRY(AttachLines(velmo_adc_irq));
  registers_.Apply(config_.init);
  return MRL_ST_OK;
}

MRL_status VelmoAdc::Attach(uint32_t port, pmu_adc_client* client) {
  velmo_adc_port_enable(port, false);
  clients_[port] = client;
  if (client != nullptr) {
    velmo_adc_port_program(port);
    velmo_adc_port_enable(port, true);
  }
  return MRL_ST_OK;
}

void VelmoAdc::velmo_adc_port_program(uint32_t port) {
  pmu_adc_client* client = clients_[port];
  if (client == nullptr) return;
  client->auxiliary_flags = 0;
  uint8_t written = 0;
  for (const uint8_t code : client->codes) {
    if (port == 0 && code >= kFirstAuxiliary && code <= kLastAuxiliary) {
      client->auxiliary_flags |= code - kFirstAuxiliary;
      continue;
    }
    registers_.Write8(map().ports[port].channel_list + written, code);
    if (code == kEndOfCodes) break;
    ++written;
  }
  channel_counts_[port] = written;
  const Rate rate = RateFor(port, client->interval);
  client->interval = rate.interval;
  registers_.Write8(RateRegister(port), rate.code);
  if (config_.lines[port] == 0) {
    client->callback = nullptr;
    client->callback_argument = 0;
  }
  if (const uint8_t auxiliary = AuxiliaryMaskOf(port); auxiliary != 0) {
    registers_.Write8(map().auxiliary_interval,
                      static_cast<uint8_t>(rate.interval / kAuxiliaryIntervalUnit));
  }
}

void VelmoAdc::PortOn(uint32_t port) {
  const VelmoRegisterMap& m = map();
  const uint16_t control = m.ports[port].control;
  if (config_.lines[port] != 0 && clients_[port] != nullptr &&
      clients_[port]->callback != nullptr) {
    registers_.Write8(control + m.first_start_offset, 1);
    registers_.Write8(control + m.second_start_offset, 1);
    if (port == 0 && m.auxiliary_acknowledge != 0) registers_.Write8(m.auxiliary_acknowledge, 0xFF);
    registers_.Write8(m.interrupt_acknowledge + port, 1);
    registers_.Update8(m.interrupt_mask + port, kInterruptMasked.mask(), 0);
    EnableLine(port, true);
  }
  if (config_.master_enable != 0) registers_.Update8(config_.master_enable, 0, kMasterOn.mask());
  registers_.Update8(RateRegister(port), kRunMode.mask(), kRunMode.of(kRunning));
  if (const uint8_t auxiliary = AuxiliaryMaskOf(port); auxiliary != 0)
    registers_.Write8(m.auxiliary_enable, auxiliary);
}

void VelmoAdc::PortOff(uint32_t port) {
  const VelmoRegisterMap& m = map();
  if (AuxiliaryMaskOf(port) != 0) registers_.Write8(m.auxiliary_enable, 0);
  registers_.Update8(RateRegister(port), kRunBits.mask(), 0);
  MRL_thread_sleep(kStopSettle);
  if (config_.master_enable != 0) registers_.Update8(config_.master_enable, kMasterOn.mask(), 0);
  if (config_.lines[port] != 0) {
    EnableLine(port, false);
    registers_.Update8(m.interrupt_mask + port, 0, kInterruptMasked.mask());
  }
}

MRL_status VelmoAdc::Read(uint32_t port, AdcResults& results) {
  const pmu_adc_client* client = clients_[port];
  if (client == nullptr) return MRL_ST_NOT_INITIALIZED;
  const VelmoRegisterMap& m = map();
  const uint8_t auxiliary = AuxiliaryMaskOf(port);
  std::array<uint8_t, 4 * (kAdcCodes + 8)> raw{};
  const uint32_t channels = channel_counts_[port];
  // The results and the sequence word are two reads even where a full list makes them adjacent:
  // each ends its own sequence on the bus, and a parity error names the block it spoiled.
  registers_.Read(m.ports[port].results, std::span(raw).first(4 * channels));
  uint32_t measurements = 0;
  for (const unsigned bit : base::SetBits(auxiliary)) {
    const uint16_t slot = static_cast<uint16_t>(m.auxiliary_results + 8 * bit);
    registers_.Read(slot + m.auxiliary_result_offset,
                    std::span(raw).subspan(4 * (channels + measurements++), 4));
  }
  const auto word = [&raw](uint32_t index) {
    return uint32_t{raw[4 * index]} | uint32_t{raw[4 * index + 1]} << 8 |
           uint32_t{raw[4 * index + 2]} << 16 | uint32_t{raw[4 * index + 3]} << 24;
  };
  uint32_t next_channel = 0;
  uint32_t next_auxiliary = channels;
  for (uint32_t i = 0; i < kAdcCodes && client->codes[i] != kEndOfCodes; ++i) {
    const bool is_auxiliary = client->codes[i] == kAuxiliaryResultCode;
    const uint32_t index = is_auxiliary ? next_auxiliary++ : next_channel++;
    if (index < channels + measurements) results[i] = word(index);
  }
  results[kRoundCount] = registers_.ReadLe(m.ports[port].rounds, m.round_bytes);
  registers_.Write8(m.ports[port].control + m.second_start_offset, 1);
  if (auxiliary != 0) {
    if (m.auxiliary_acknowledge != 0) registers_.Write8(m.auxiliary_acknowledge, 0xFF);
    for (const unsigned bit : base::SetBits(auxiliary)) {
      std::array<uint8_t, 3> dropped;
      registers_.Read(
          static_cast<uint16_t>(m.auxiliary_results + 8 * bit + m.auxiliary_clear_offset), dropped);
    }
  }
  if (client->callback != nullptr) registers_.Write8(m.interrupt_acknowledge + port, 1);
  return MRL_ST_OK;
}

void VelmoAdc::Sleep() {
  velmo_adc_port_enable(0, false);
  velmo_adc_port_enable(1, false);
}

void VelmoAdc::Wake() {
  for (uint32_t port = 0; port < kAdcPorts; ++port) {
    if (clients_[port] == nullptr) continue;
    velmo_adc_port_program(port);
    velmo_adc_port_enable(port, true);
  }
}

}  // namespace k4417pmp
