#include "k4417pmp/pmp/dev_pmu_adc_dialog/dialog_adc.h"

#include "base/bits.h"
#include "kernel/dev/support.h"
#include "kernel/endpoints/syslog.h"

namespace k4417pmp {
namespace {

struct DialogRegisterMap {
  std::array<uint16_t, kAdcPorts> bases;
  uint16_t auxiliary_mask;         ///< 0: none
  uint16_t interrupt_acknowledge;  ///< + port
  uint16_t interrupt_mask;         ///< bit 2 + port masks the port
  uint8_t control, mode, status, list, results, rounds, acknowledge;  ///< From a port's base
  uint16_t unlock;
  uint8_t unlock_ready;
  uint8_t result_bytes, round_bytes;
};

constexpr DialogRegisterMap kMaps[] = {
    {{0x4008, 0x4075}, 0, 0, 0, 0, 1, 4, 7, 0x3A, 0x6A, 0x6C, 0x7000, 0x04, 3, 2},
    {{0x3008, 0x30AA}, 0x314C, 0x314D, 0x3220, 0, 5, 8, 0xB, 0x3E, 0x9E, 0xA1, 0x7000, 0x08, 4, 3},
    {{0x4008, 0x40AA}, 0x414C, 0x414D, 0x4220, 0, 5, 8, 0xB, 0x3E, 0x9E, 0xA1, 0xA000, 0x08, 4, 3},
};

constexpr uint32_t kIntervals[kAdcPorts][8] = {
    {0, 1000, 2000, 4000, 8000, 16000, 32000, 64000},
    {250000, 500000, 1000000, 2000000, 4000000, 8000000, 16000000, 32000000},
};
constexpr uint8_t kFirstRateCode = 0x07;
constexpr uint8_t kRateStep = 0x20;
constexpr uint8_t kPlainMode = 1, kAuxiliaryMode = 2;
constexpr base::Field kBusy{.shift = 0, .width = 2};
constexpr uint8_t kTrimBias = 0x81;
/// The bounds of the three waits on the PMU, which the chip may never end.
constexpr base::Micros kWaitLimit{2000};
/// Command words of the FIFO path: the operation, the register's address and the byte written.
constexpr uint32_t kFifoWrite = 0x60000000, kFifoRead = 0x40000000;
constexpr base::Field kFifoAddress{.shift = 8, .width = 16}, kFifoValue{.shift = 0, .width = 8};

/// The driver's set-up of the PMU.
constexpr PmuInitEntry kInitList[] = {
    {0x1E00, 0x00, 0x20},
    {0x1E08, 0x80, 0x80},
    {0x1E0C, 0x80, 0x80},
    {0x1E10, 0x80, 0x80},
    {0x1E14, 0x80, 0x80},
    {0x1E20, 0x00, 0x24},
    {0x1E21, 0x00, 0xE2},
    {0x1E05, 0x00, 0x20},
    {0x1E09, 0x00, 0x20},
    {0x1E0D, 0x00, 0x20},
    {0x1E11, 0x00, 0x20},
    {0x1E06, 0x00, 0x02},
    {0x1E0A, 0x00, 0x02},
    {0x1E0E, 0x00, 0x03},
    {0x1E12, 0x00, 0x03},
    {0x1E07, 0x00, 0x00},
    {0x1E0B, 0x00, 0x00},
    {0x1E01, 0x00, 0xF4},
    {0x1E02, 0x00, 0xF4},
    {0x1E03, 0x00, 0x34},
    {0x1E04, 0x00, 0x34},
    {0x1E30, 0x00, 0x00},
    {0x1E31, 0x00, 0x00},
    {0x1E32, 0x00, 0x40},
    {0x1E33, 0x00, 0x00},
    {0x1E34, 0x00, 0x00},
    {0x1E35, 0x00, 0x20},
    {0x1E40, 0x00, 0x00},
    {0x1E41, 0x00, 0x00},
    {0x1E42, 0x00, 0x40},
    {0x1E43, 0x00, 0x00},
    {0x1E44, 0x00, 0x00},
    {0x1E45, 0x00, 0x20},
    {0x1E50, 0x00, 0x00},
    {0x1E51, 0x00, 0x40},
    {0x1E52, 0x00, 0x00},
    {0x1E53, 0x00, 0x20},
    {0x1E60, 0x00, 0x00},
    {0x1E61, 0x00, 0x40},
    {0x1E62, 0x00, 0x00},
    {0x1E63, 0x00, 0x20},
    {0x1E80, 0x00, 0x00},
    {0x1E81, 0x00, 0x02},
    {0x1E88, 0x00, 0x00},
    {0x1E89, 0x00, 0x02},
    {0x1E90, 0x00, 0x02},
    {0x1E98, 0x00, 0x02},
    {0x314C, 0x00, 0x0F},
    {0, 0, 0},
};

void dialog_adc_irq(void* client_slot) { pmu_adc_device::Notify(client_slot); }

}  // namespace

// Above the slowest level there is none of its own: such a client gets the slowest one.
DialogAdc::Rate DialogAdc::RateFor(uint32_t port, uint32_t interval) {
  const auto& table = kIntervals[port];
  uint32_t level = 0;
  while (level + 1 < std::size(table) && table[level] < interval) ++level;
  return {table[level], static_cast<uint8_t>(kFirstRateCode + kRateStep * level)};
}

uint16_t DialogAdc::Base(uint32_t port) const { return kMaps[variant_].bases[port]; }

uint8_t DialogAdc::AuxiliaryMaskOf(uint32_t port) const {
  const pmu_adc_client* client = clients_[port];
  if (client == nullptr) return 0;
  return variant_ == 0 ? static_cast<uint8_t>(client->auxiliary_flags & 0xFF)
                       : AuxiliaryMask(client->auxiliary_flags);
}

void DialogAdc::Write8(uint16_t address, uint8_t value) const {
  if (registers_.present()) return registers_.Write8(address, value);
  if (dialog_.command_fifo == nullptr) return;
  auto word = static_cast<uint32_t>(kFifoWrite | kFifoAddress.of(address) | kFifoValue.of(value));
  size_t moved = 0;
  static_cast<void>(dialog_.command_fifo->Transfer(
      MRL_XFER_MEM_TO_DEV, std::as_writable_bytes(std::span(&word, 1)), moved));
}

void DialogAdc::dialog_adc_read_reg(uint16_t address, std::span<uint8_t> data) const {
  if (registers_.present()) return registers_.Read(address, data);
  if (dialog_.command_fifo == nullptr) return;
  for (uint8_t& byte : data) {
    auto word = static_cast<uint32_t>(kFifoRead | kFifoAddress.of(address++));
    size_t moved = 0;
    static_cast<void>(dialog_.command_fifo->Transfer(
        MRL_XFER_MEM_TO_DEV, std::as_writable_bytes(std::span(&word, 1)), moved));
    uint32_t answer = 0;
    static_cast<void>(kernel::PollFor(kWaitLimit, [&] {
      return dialog_.command_fifo->Transfer(MRL_XFER_DEV_TO_MEM,
                                            std::as_writable_bytes(std::span(&answer, 1)),
                                            moved) != MRL_ST_NOT_READY;
    }));
    byte = static_cast<uint8_t>(answer);
  }
}

uint8_t DialogAdc::Read8(uint16_t address) const {
  uint8_t value = 0;
  dialog_adc_read_reg(address, {&value, 1});
  return value;
}

void DialogAdc::UnlockTestMode() {
  const DialogRegisterMap& m = kMaps[variant_];
  const uint8_t sequence[] = {
      static_cast<uint8_t>(dialog_.unlock), static_cast<uint8_t>(dialog_.unlock >> 8),
      static_cast<uint8_t>(dialog_.unlock >> 16), static_cast<uint8_t>(dialog_.unlock >> 24)};
  if (registers_.present()) {
    registers_.Write(m.unlock + 1, sequence, "pmu_adc_enable_test_mode");
  } else {
    for (uint32_t i = 0; i < std::size(sequence); ++i)
      Write8(static_cast<uint16_t>(m.unlock + 1 + i), sequence[i]);
  }
  if (!kernel::PollFor(kWaitLimit, [&] { return (Read8(m.unlock) & m.unlock_ready) != 0; })) {
    MRL_syslog_printf(MRL_SYSLOG_INFO | MRL_SYSLOG_NO_WAIT, "pmp/dev_pmu_adc_dialog", __LINE__,
                      "PMU: test mode not unlocked\n");
  }
}

MRL_status DialogAdc::Init(uint32_t test_mode) {
  variant_ = config_.variant < std::size(kMaps) ? config_.variant : 1;
  if (registers_.present()) {
    if (variant_ < 1) variant_ = 1;
    MRL_TRY(AttachLines(dialog_adc_irq));
  } else {
    variant_ = 0;
  }
  if (test_mode != 0) UnlockTestMode();
  const PmuInitEntry* list = config_.init != nullptr ? config_.init : kInitList;
  for (; list->address != 0; ++list) {
    if (list->mask != 0) {
      Update8(list->address, list->mask, list->value);
    } else {
      Write8(list->address, list->value);
    }
  }
  if (dialog_.trims != nullptr) {
    for (uint32_t group = 0; group < kDialogTrimGroups; ++group) {
      const uint16_t trim = (*dialog_.trims)[group].trim_register;
      if (trim != 0) trims_[group] = static_cast<int8_t>(Read8(trim) + kTrimBias);
    }
  }
  return MRL_ST_OK;
}

MRL_status DialogAdc::Attach(uint32_t port, pmu_adc_client* client) {
  dialog_adc_port_enable(port, false);
  clients_[port] = client;
  if (client != nullptr) {
    dialog_adc_port_program(port);
    dialog_adc_port_enable(port, true);
  }
  return MRL_ST_OK;
}

void DialogAdc::dialog_adc_port_program(uint32_t port) {
  pmu_adc_client* client = clients_[port];
  if (client == nullptr) return;
  const DialogRegisterMap& m = kMaps[variant_];
  uint8_t written = 0;
  for (uint32_t i = 0; i < kAdcCodes; ++i) {
    Write8(static_cast<uint16_t>(Base(port) + m.list + i), client->codes[i]);
    if (client->codes[i] == kEndOfCodes) break;
    ++written;
  }
  channel_counts_[port] = written;
  if (client->auxiliary_flags != 0 && m.auxiliary_mask != 0)
    Write8(m.auxiliary_mask, AuxiliaryMaskOf(port));
  const Rate rate = RateFor(port, client->interval);
  client->interval = rate.interval;
  if (!registers_.present() || config_.lines[port] == 0) {
    client->callback = nullptr;
    client->callback_argument = 0;
  }
  Write8(static_cast<uint16_t>(Base(port) + m.control), rate.code);
}

void DialogAdc::PortOn(uint32_t port) {
  const DialogRegisterMap& m = kMaps[variant_];
  const uint8_t port_bit = static_cast<uint8_t>(1u << (2 + port));
  if (config_.lines[port] != 0 && clients_[port] != nullptr &&
      clients_[port]->callback != nullptr) {
    Write8(static_cast<uint16_t>(m.interrupt_acknowledge + port), 1);
    Update8(m.interrupt_mask, port_bit, 0);
    EnableLine(port, true);
  }
  const uint8_t auxiliary = AuxiliaryMaskOf(port);
  Write8(static_cast<uint16_t>(Base(port) + m.mode), auxiliary != 0 ? kAuxiliaryMode : kPlainMode);
  if (auxiliary != 0 && config_.auxiliary_enable != 0)
    Update8(config_.auxiliary_enable, 0, auxiliary);
}

void DialogAdc::PortOff(uint32_t port) {
  const DialogRegisterMap& m = kMaps[variant_];
  if (config_.lines[port] != 0) {
    EnableLine(port, false);
    Update8(m.interrupt_mask, 0, static_cast<uint8_t>(1u << (2 + port)));
  }
  const uint8_t auxiliary = AuxiliaryMaskOf(port);
  if (auxiliary != 0 && config_.auxiliary_enable != 0)
    Update8(config_.auxiliary_enable, auxiliary, 0);
  Write8(static_cast<uint16_t>(Base(port) + m.control), 0);
  static_cast<void>(kernel::PollFor(kWaitLimit, [&] {
    return kBusy.in(Read8(static_cast<uint16_t>(Base(port) + m.status))) == 0;
  }));
}

MRL_status DialogAdc::Read(uint32_t port, AdcResults& results) {
  const pmu_adc_client* client = clients_[port];
  if (client == nullptr) return MRL_ST_NOT_INITIALIZED;
  const DialogRegisterMap& m = kMaps[variant_];
  const uint32_t count = channel_counts_[port];
  std::array<uint8_t, 4 * kAdcCodes> raw{};
  dialog_adc_read_reg(static_cast<uint16_t>(Base(port) + m.results),
                      std::span(raw).first(m.result_bytes * count));
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t value = 0;
    for (uint32_t b = m.result_bytes; b-- > 0;) value = value << 8 | raw[m.result_bytes * i + b];
    // A result of three bytes is a signed 24-bit value.
    if (m.result_bytes == 3)
      value = static_cast<uint32_t>(base::Field{.shift = 0, .width = 24}.signed_in(value));
    results[i] = value;
  }
  std::array<uint8_t, 4> round{};
  dialog_adc_read_reg(static_cast<uint16_t>(Base(port) + m.rounds),
                      std::span(round).first(m.round_bytes));
  results[kRoundCount] = uint32_t{round[0]} | uint32_t{round[1]} << 8 | uint32_t{round[2]} << 16;
  static_cast<void>(Read8(static_cast<uint16_t>(Base(port) + m.acknowledge)));
  if (client->callback != nullptr) Write8(static_cast<uint16_t>(m.interrupt_acknowledge + port), 1);
  if (dialog_.trims == nullptr) return MRL_ST_OK;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t code = client->codes[i];
    for (uint32_t group = 0; group < kDialogTrimGroups; ++group) {
      const DialogTrimGroup& trim = (*dialog_.trims)[group];
      if (trim.trim_register == 0 || !base::Bit{code % 64u}.in(trim.channels[code / 64])) continue;
      // Signed 32-bit arithmetic that wraps, as the PMU's own correction does.
      const int64_t correction =
          int64_t{static_cast<int32_t>(results[kRoundCount])} * trims_[group];
      results[i] += static_cast<uint32_t>(correction);
    }
  }
  return MRL_ST_OK;
}

void DialogAdc::Sleep() {
  dialog_adc_port_enable(0, false);
  dialog_adc_port_enable(1, false);
}

void DialogAdc::Wake() {
  for (uint32_t port = 0; port < kAdcPorts; ++port) {
    if (clients_[port] == nullptr) continue;
    dialog_adc_port_program(port);
    dialog_adc_port_enable(port, true);
  }
}

}  // namespace k4417pmp
