#include "zizov/SPU/links/SpmiDevice.h"

#include <algorithm>

#include "zizov/SPU/bus/KQSMBDevice.h"
#include "zizov/SPU/profile/profile.h"
#include "zizov/SPU/service/log.h"

namespace {

constexpr uint16_t kFirstLongAddress = 256;

namespace trace {
inline constexpr uint32_t kRegisterZeroWrite = 14, kRegisterRead = 15, kRegisterWrite = 16,
                          kBytesRead = 1, kBytesWritten = 2;
}

}  // namespace

spu::Status SpmiDevice::attachInterrupt(uint8_t index, mrl_interrupt_handler handler) {
  mrl_spmi_interrupt& interrupts = controller_.events();
  MRL_status status = interrupts.Attach(index, handler);
  if (!MRL_ST_IS_ERROR(status)) status = interrupts.Enable(index, true);
  if (MRL_ST_IS_ERROR(status)) {
    SPU_ERROR("CheckMacros: %s error: %x", "attachInterrupt", static_cast<uint32_t>(status));
    return spu::bus::SPU_map_bus_status(status);
  }
  return spu::kOk;
}

spu::Status SpmiDevice::reg0Write(uint8_t value) {
  const MRL_status status = controller_.RegisterZeroWrite(slave_, value & 0x7F);
  spu::profile::RecordSpmiEvent(trace::kRegisterZeroWrite, trace_tag_, status, value);
  if (status == MRL_ST_NOT_READY) {
    SPU_ERROR("SPU SPMI:%s: ignoring NAK on reg 0 write to ID 0x%x\n", "reg0Write", slave_);
    return spu::kOk;
  }
  return spu::bus::SPU_map_bus_status(status);
}

/// A missing acknowledgement of a window access counts as done; the log says which.
spu::Status SpmiDevice::WindowResult(MRL_status status, MRL_status nak, const char* operation,
                                     bool is_long, uint16_t address) const {
  if (status != nak) return spu::bus::SPU_map_bus_status(status);
  const bool read = nak == MRL_ST_BAD_CHECKSUM;
  const char* format =
      read ? (is_long ? "SPU SPMI:%s: ignoring NAK on long read from ID 0x%x addr 0x%x\n"
                      : "SPU SPMI:%s: ignoring NAK on read from ID 0x%x addr 0x%x\n")
           : (is_long ? "SPU SPMI:%s: ignoring NAK on long write to ID 0x%x addr 0x%x\n"
                      : "SPU SPMI:%s: ignoring NAK on write to ID 0x%x addr 0x%x\n");
  SPU_ERROR(format, operation, slave_, address);
  return spu::kOk;
}

spu::Status SpmiDevice::regRead(uint16_t address, spu::MutableBytes buffer) {
  const bool is_long = address >= kFirstLongAddress;
  const MRL_status status = is_long ? controller_.ExtendedReadLong(slave_, address, buffer)
                                    : controller_.ExtendedRead(slave_, address, buffer);
  if (status == MRL_ST_BAD_CHECKSUM) std::ranges::fill(buffer, std::byte{0});
  spu::profile::RecordSpmiEvent(trace::kRegisterRead, trace_tag_, status, address);
  spu::profile::RecordSpmiData(trace::kBytesRead, trace_tag_, buffer);
  return WindowResult(status, MRL_ST_BAD_CHECKSUM, "regRead", is_long, address);
}

spu::Status SpmiDevice::regWrite(uint16_t address, spu::Bytes data) {
  const bool is_long = address >= kFirstLongAddress;
  const MRL_status status = is_long ? controller_.ExtendedWriteLong(slave_, address, data)
                                    : controller_.ExtendedWrite(slave_, address, data);
  spu::profile::RecordSpmiEvent(trace::kRegisterWrite, trace_tag_, status, address,
                                static_cast<uint32_t>(data.size()));
  spu::profile::RecordSpmiData(trace::kBytesWritten, trace_tag_, data);
  return WindowResult(status, MRL_ST_NOT_READY, "regWrite", is_long, address);
}
