#include "k4417pmp/pmp/dev_pmu_adc_pbatt/sensor_bank.h"

namespace k4417pmp {
namespace {

namespace sb = wire::sensor_bank;

}  // namespace

MRL_status SensorBank::Read(uint32_t bank, uint32_t channel, int32_t& value) {
  value = kSensorNoValue;
  if (bank == 0 || bank >= config_.bank_offsets.size() || config_.bank_offsets[bank] == 0)
    return MRL_ST_BAD_ARGUMENT;
  const uint64_t offset = config_.bank_offsets[bank] +
                          channel * (bank == sb::kWideBank ? sb::kWideStride : sb::kStride);
  if (!is_mapped() || !registers() || offset + 4 > register_range().size)
    return MRL_ST_BAD_ARGUMENT;
  const uint32_t sample = registers().read32(offset);
  if (!sb::sample::kValid.in(sample)) return kSensorNoSample;
  value = static_cast<int32_t>(sb::sample::kValue.signed_in(sample));
  return MRL_ST_OK;
}

MRL_status SensorBank::RecordWord(uint32_t index, uint64_t& word) const {
  const auto& banks = config_.bank_offsets;
  // Once mapped, the record holds the mapped address in place of the physical base.
  const uint64_t base = is_mapped() && mapped_base() ? mapped_base().value() : config_.base.value();
  const uint64_t words[] = {
      reinterpret_cast<uintptr_t>(methods().data()),
      base,
      config_.size,
      uint64_t{is_mapped() ? kMappedFlag : 0u} | uint64_t{banks[1]} << 32,
      uint64_t{banks[2]} | uint64_t{banks[3]} << 32,
      uint64_t{banks[4]} | uint64_t{banks[5]} << 32,
      uint64_t{banks[6]} | uint64_t{banks[7]} << 32,
  };
  if (index >= std::size(words)) return MRL_ST_BAD_ARGUMENT;
  word = words[index];
  return MRL_ST_OK;
}

MRL_status SensorBank::sensor_bank_control(mrl_dev_operation operation, mrl_argument argument,
                                           mrl_argument out) {
  switch (operation) {
    case MRL_DEV_INIT:
      return MapRegisters() == MRL_ST_OK ? MRL_ST_OK : MRL_ST_NO_MEMORY;
    case kGetWord:
      if (out.pointer<uint64_t>() == nullptr) return MRL_ST_BAD_ARGUMENT;
      return RecordWord(argument.number(), *out.pointer<uint64_t>());
    case kRead:
      if (out.pointer<int32_t>() == nullptr) return MRL_ST_BAD_ARGUMENT;
      return Read(argument.number() >> 16, argument.number() & 0xFFFF, *out.pointer<int32_t>());
    default:
      return IgnoreCommon(operation);
  }
}

}  // namespace k4417pmp
