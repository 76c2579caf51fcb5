// An I2C master with the SMBus transactions and their optional packet error code.
//
// One transaction runs at a time, under the device lock, and its caller sleeps until the bus is
// done. Between transactions a sensor control module may drive the master; it hears of bus errors
// through its callback. Addresses have seven bits.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/time.h"
#include "kernel/core/lock.h"
#include "kernel/core/semaphore.h"
#include "kernel/dev/interrupt.h"
#include "kernel/dev/power_manager.h"
#include "kernel/dev/wire/i2c.h"

inline constexpr mrl_dev_operation MRL_I2C_SET_DIVIDER = 20;
inline constexpr mrl_dev_operation MRL_I2C_SET_BUS_ERROR_CALLBACK = 21;  ///< (function, argument)

struct mrl_i2c_config {
  hal::BusAddress base;
  const char* name = nullptr;
  mrl_interrupt_id interrupt;
  uint32_t clock_divider;
  std::array<uint32_t, kernel::wire::i2c::kTimingWords> timing;  ///< None may be 0.
  /// Of one transaction, its address, command and code included; 0 means 128.
  uint32_t max_read_length = 0;
  uint32_t max_write_length = 0;
  mrl_power_manager* power_manager = nullptr;  ///< Null: always powered.
  uint32_t power_key = 0;
  bool auto_power = false;  ///< Power the domain for each transaction.
  bool reset_on_error = false;
  base::Micros timeout{};  ///< Zero waits without limit.
  bool packet_error_code = false;
};

/// A transaction answers MRL_ST_NOT_FOUND when it is not acknowledged, MRL_ST_TRANSFER_ERROR for a
/// bus error or a short transfer, MRL_ST_BAD_CHECKSUM, MRL_ST_TIMED_OUT, MRL_ST_NOT_READY without
/// power, and MRL_ST_BAD_ARGUMENT when it is too long.
class mrl_i2c_controller final : public mrl_device {
 public:
  using Data = std::span<const std::byte>;
  using Buffer = std::span<std::byte>;

  constexpr explicit mrl_i2c_controller(const mrl_i2c_config& config)
      : mrl_device({config.base, kernel::wire::i2c::kWindowSize}),
        config_(config),
        clock_divider_(config.clock_divider) {}

  /// The first byte of `data` is the command.
  MRL_status WriteBuffer(uint8_t address, Data data);
  MRL_status Read(uint8_t address, Buffer buffer);
  MRL_status Write(uint8_t address, uint8_t command, Data data);
  /// The address alone, with `bit` in place of the read flag.
  MRL_status QuickCommand(uint8_t address, bool bit);
  MRL_status ReadWithCommand(uint8_t address, uint8_t command, Buffer buffer);
  MRL_status WriteThenRead(uint8_t address, Data data, Buffer buffer);
  /// The device gives the `length`. MRL_ST_TOO_SMALL when the block does not fit.
  MRL_status BlockRead(uint8_t address, uint8_t command, Buffer buffer, size_t& length);
  MRL_status BlockWrite(uint8_t address, uint8_t command, Data data);
  MRL_status ProcessCall(uint8_t address, uint8_t command, uint16_t value, uint16_t& reply);
  /// Data and reply together are at most 32 bytes.
  MRL_status BlockProcessCall(uint8_t address, uint8_t command, Data data, Buffer buffer,
                              size_t& length);
  MRL_status LineLevels(bool& clock, bool& data);

  /// Resets the domain and, if it is powered, sets the master up again. For any context.
  MRL_status Reinitialize();
  /// Counted. Also MRL_DEV_WAKE and MRL_DEV_IDLE.
  MRL_status PowerUp();
  MRL_status PowerDown();
  /// The callback runs in interrupt context; the FIFOs are flushed after it.
  void SetBusErrorCallback(mrl_callback<MRL_status> callback);

 private:
  /// What goes over the bus: an optional write phase, then an optional read phase.
  struct Transaction {
    uint8_t address;
    Data header = {};  ///< The command and, for a block, its length.
    Data data = {};
    Buffer reply = {};
    size_t* block_length = nullptr;  ///< The reply is a block: where its length goes.
    bool quick_read = false;

    bool reads() const { return !reply.empty() || block_length != nullptr; }
    bool writes() const { return !header.empty() || !data.empty(); }
  };

  enum class Mode : uint8_t { kWatchingBus, kTransaction, kAwaitingBlockLength };

  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument,
                       mrl_argument out) override;
  mrl_method_table methods() const override;
  MRL_status Init();
  void Program();
  void WatchBus();
  void FlushFifos();
  size_t WriteCrashSection(std::span<std::byte> space) const;

  MRL_status Run(const Transaction& transaction);
  MRL_status WhilePowered(auto work);
  bool Fits(const Transaction& transaction) const;
  MRL_status Exchange(const Transaction& transaction);
  uint8_t QueueCommands(const Transaction& transaction);
  MRL_status AwaitCompletion(const Transaction& transaction);
  MRL_status TakeReply(const Transaction& transaction, uint8_t code);
  uint32_t code_length() const { return config_.packet_error_code ? 1 : 0; }

  void OnInterrupt();
  void ContinueBlockRead();
  void ReportBusError();

  const mrl_i2c_config config_;
  uint32_t clock_divider_;
  mrl_lock lock_;
  mrl_semaphore completion_;
  uint32_t powered_count_ = 0;
  uint32_t times_programmed_ = 0;
  mrl_callback<MRL_status> on_bus_error_;
  Mode mode_ = Mode::kWatchingBus;
  uint8_t block_length_ = 0;
};
