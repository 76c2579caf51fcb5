// One channel of the SoC's SPMI master. Commands are serialised by the device lock.
//
// A write that the slave does not acknowledge answers MRL_ST_NOT_READY; a read with a bad byte
// answers MRL_ST_BAD_CHECKSUM and leaves what arrived in the buffer. MRL_DEV_IDLE and MRL_DEV_WAKE
// save and restore the interrupt enables.
#pragma once

#include <cstdint>
#include <span>

#include "base/time.h"
#include "kernel/core/lock.h"
#include "kernel/core/semaphore.h"
#include "kernel/dev/spmi_interrupt.h"
#include "kernel/dev/wrapper_icu.h"

struct mrl_spmi_config {
  hal::BusAddress base;
  mrl_interrupt_id interrupt;
  mrl_interrupt_controller* interrupt_controller = &MRL_dev_wrapper_icu;
  uint32_t channel = 0;
  bool polling = true;     ///< Poll for completion even where the caller could sleep.
  base::Micros timeout{};  ///< Zero waits without limit.
  bool reset_channel = false;
};

class mrl_spmi_controller final : public mrl_device {
 public:
  using Data = std::span<const std::byte>;
  using Buffer = std::span<std::byte>;

  constexpr explicit mrl_spmi_controller(const mrl_spmi_config& config)
      : mrl_device({config.base, kernel::wire::spmi::kWindowSize}),
        config_(config),
        events_({config.base, kernel::wire::spmi::kWindowSize}, config.channel) {}

  mrl_spmi_interrupt& events() { return events_; }

  /// These four take any length, and split it over commands to consecutive addresses.
  MRL_status ExtendedWrite(uint8_t slave, uint16_t address, Data data, bool priority = false);
  MRL_status ExtendedRead(uint8_t slave, uint16_t address, Buffer buffer, bool priority = false);
  MRL_status ExtendedWriteLong(uint8_t slave, uint16_t address, Data data, bool priority = false);
  MRL_status ExtendedReadLong(uint8_t slave, uint16_t address, Buffer buffer,
                              bool priority = false);
  /// `value` has seven bits.
  MRL_status RegisterZeroWrite(uint8_t slave, uint8_t value, bool priority = false);
  MRL_status WakeUp(uint8_t slave, bool priority = false);
  MRL_status RegisterWrite(uint8_t slave, uint8_t address, uint8_t value, bool priority = false);
  MRL_status RegisterRead(uint8_t slave, uint8_t address, uint8_t& value, bool priority = false);

  /// A word that the channel's owner keeps with the device.
  void SetParameter(uint64_t value) { parameter_ = value; }
  uint64_t parameter() const { return parameter_; }

 private:
  using Opcode = kernel::wire::spmi::Opcode;

  /// A run of extended commands. It has either `data` or `buffer`.
  struct Sequence {
    Opcode opcode;
    uint32_t bytes_per_command;
    uint8_t slave;
    uint16_t address;
    bool priority;
    Data data = {};
    Buffer buffer = {};
  };

  MRL_status OnControl(mrl_dev_operation operation, mrl_argument, mrl_argument) override;
  mrl_method_table methods() const override;
  MRL_status Init();
  MRL_status ResetChannel();
  hal::Window block() const {
    return registers().at(kernel::wire::spmi::ChannelBlock(config_.channel));
  }

  MRL_status RunSequence(const Sequence& sequence);
  MRL_status RunRound(const Sequence& sequence, size_t begin, size_t end);
  MRL_status RunSingle(uint32_t command, Buffer reply);
  void DiscardStaleResponses();
  void Queue(uint32_t command, Data data);
  MRL_status AwaitCompletion();
  MRL_status TakeResponse(Buffer reply);

  // This master has no bus to open or close, and lacks some of the commands.
  MRL_status NothingToDo() { return MRL_ST_OK; }
  MRL_status Unsupported() { return MRL_ST_BAD_REQUEST; }

  const mrl_spmi_config config_;
  mrl_spmi_interrupt events_;
  mrl_lock lock_;
  mrl_semaphore completion_;
  bool awaiting_interrupt_ = false;
  bool timed_out_ = false;  ///< The last commands' responses may still arrive.
  uint64_t parameter_ = 0;
};

inline MRL_status _mrl_spmi_write_long(mrl_spmi_controller* device, uint8_t slave, uint16_t address,
                                       std::span<const std::byte> data) {
  return device->ExtendedWriteLong(slave, address, data);
}
inline MRL_status _mrl_spmi_read_long(mrl_spmi_controller* device, uint8_t slave, uint16_t address,
                                      std::span<std::byte> buffer) {
  return device->ExtendedReadLong(slave, address, buffer);
}
