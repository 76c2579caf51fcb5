#include "k4417pmp/pmp/dev_pmu_adc_velmo/pmu_adc.h"

#include <cstring>

#include "kernel/dev/spmi.h"
#include "kernel/endpoints/syslog.h"

namespace k4417pmp {

// The callers may be the endpoint work loop itself, which frees log space: a line that cannot be
// written at once is dropped rather than waited for.
void PmuRegisters::Write(uint16_t address, std::span<const uint8_t> data,
                         const char* caller) const {
  if (spmi_ == nullptr) return;
  if (_mrl_spmi_write_long(spmi_, slave_, address, std::as_bytes(data)) == MRL_ST_NOT_READY) {
    MRL_syslog_printf(MRL_SYSLOG_INFO | MRL_SYSLOG_NO_WAIT, source_, __LINE__,
                      "PMU:%s:SPMI: Ignoring NAK on SPMI long write to id=0x%x address=0x%x\n",
                      caller, slave_, address);
  }
}

void PmuRegisters::Read(uint16_t address, std::span<uint8_t> data) const {
  if (spmi_ == nullptr) return;
  if (_mrl_spmi_read_long(spmi_, slave_, address, std::as_writable_bytes(data)) ==
      MRL_ST_BAD_CHECKSUM) {
    MRL_syslog_printf(MRL_SYSLOG_INFO | MRL_SYSLOG_NO_WAIT, source_, __LINE__,
                      "PMU:%s:SPMI: Ignoring parity error on SPMI long read from id=0x%x "
                      "address=0x%x\n",
                      "pmu_adc_read_reg", slave_, address);
  }
}

uint32_t PmuRegisters::ReadLe(uint16_t address, uint32_t bytes) const {
  std::array<uint8_t, 4> data{};
  Read(address, std::span(data).first(bytes));
  uint32_t value = 0;
  for (uint32_t i = bytes; i-- > 0;) value = value << 8 | data[i];
  return value;
}

void PmuRegisters::Apply(const PmuInitEntry* list) const {
  for (; list != nullptr && list->address != 0; ++list) {
    if (list->mask != 0) {
      Update8(list->address, list->mask, list->value);
    } else {
      Write8(list->address, list->value);
    }
  }
}

MRL_status pmu_adc_device::RecordWord(uint32_t index, uint64_t& word) const {
  const uint64_t words[] = {
      config_.variant,
      reinterpret_cast<uintptr_t>(config_.spmi),
      config_.slave,
      reinterpret_cast<uintptr_t>(config_.init),
      config_.auxiliary_enable,
      config_.master_enable,
      uint64_t{config_.lines[0]} | uint64_t{config_.lines[1]} << 8,
      uint64_t{channel_counts_[0]} | uint64_t{channel_counts_[1]} << 8,
      reinterpret_cast<uintptr_t>(clients_[0]),
      reinterpret_cast<uintptr_t>(clients_[1]),
  };
  if (index >= std::size(words)) return MRL_ST_BAD_ARGUMENT;
  word = words[index];
  return MRL_ST_OK;
}

MRL_status pmu_adc_device::OnControl(mrl_dev_operation operation, mrl_argument argument,
                                     mrl_argument out) {
  switch (operation) {
    case MRL_DEV_INIT:
      return Init(argument.number());
    case MRL_DEV_STOP:
    case MRL_DEV_REINIT:
      return MRL_ST_OK;
    case MRL_DEV_IDLE:
      Sleep();
      return MRL_ST_OK;
    case MRL_DEV_WAKE:
      Wake();
      return MRL_ST_OK;
    case kGetWord:
      if (out.pointer<uint64_t>() == nullptr) return MRL_ST_BAD_ARGUMENT;
      return RecordWord(argument.number(), *out.pointer<uint64_t>());
    case kAttach:
      if (argument.number() >= kAdcPorts) return MRL_ST_BAD_ARGUMENT;
      return Attach(argument.number(), out.pointer<pmu_adc_client>());
    case kRead:
      if (argument.number() >= kAdcPorts) return MRL_ST_BAD_ARGUMENT;
      return Read(argument.number(), *out.pointer<AdcResults>());
    default:
      return MRL_ST_BAD_REQUEST;
  }
}

MRL_status pmu_adc_device::AttachLines(void (*handler)(void* client_slot)) {
  if (config_.spmi == nullptr) return MRL_ST_OK;
  for (uint32_t port = 0; port < kAdcPorts; ++port) {
    if (config_.lines[port] == 0) continue;
    MRL_TRY(_mrl_spmi_line_attach(&config_.spmi->events(), config_.lines[port], handler,
                                  &clients_[port]));
  }
  return MRL_ST_OK;
}

void pmu_adc_device::EnableLine(uint32_t port, bool on) const {
  if (config_.spmi == nullptr || config_.lines[port] == 0) return;
  static_cast<void>(_mrl_spmi_line_enable(&config_.spmi->events(), config_.lines[port], on));
}

void pmu_adc_device::Notify(void* client_slot) {
  const pmu_adc_client* client = *static_cast<pmu_adc_client* const*>(client_slot);
  if (client != nullptr && client->callback != nullptr) client->callback(client->callback_argument);
}

}  // namespace k4417pmp
