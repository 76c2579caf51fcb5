// The register-access object through which every sensor driver reaches its chip: one bus address on
// a bus controller, with one or more of the controller's channels (targets). It turns register
// reads and writes into transfer lists, runs them, and maps the kernel's answers to the hub's.
//
// A device is used from its driver's loop only; transfers are synchronous.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "zizov/SPU/bus/SCMController.h"
#include "zizov/wire/status.h"

namespace spu::bus {

/// As a driver describes its chip.
struct SMBConfiguration {
  uint32_t mode = 1;
  uint32_t address_bytes = 1;
  uint8_t big_endian = 0;
  uint32_t write_bits = 0;
  uint32_t write_mask = 0;  ///< 0 means all ones.
  uint32_t read_bits = 0;
  uint32_t debug = 0;
  uint8_t controller_byte = 0;
  uint32_t data_bytes = 0;  ///< 0 means 1.
};

/// What a controller's kernel status means for the hub.
Status SPU_map_bus_status(MRL_status status);

/// Command words for an I2C module's program: fills `words` with 0xCC bytes first.
void EncodeI2CCommands(uint8_t address, const BusFormat& format, TransferList list,
                       std::span<uint32_t> words);

}  // namespace spu::bus

class KQSMBDevice {
 public:
  using Status = spu::Status;
  using TransferList = spu::bus::TransferList;
  using SMBConfiguration = spu::bus::SMBConfiguration;
  using BusFormat = spu::bus::BusFormat;

  /// The interrupt mode of every target with a pin.
  static constexpr uint32_t kInterruptMode = 7;

  struct Target {
    SCMTarget state;
    uint32_t interrupt_mode = 0;
  };

  KQSMBDevice(SCMController& controller, std::span<Target> targets,
              const SMBConfiguration& configuration);

  /// Target `index` talks to the 7-bit `address` on `channel`; `gpio` is null without a pin.
  void initTarget(size_t index, uint8_t address, uint16_t channel, uint16_t selector = 0,
                  mrl_gpio_controller* gpio = nullptr, uint16_t pin = 0);

  [[nodiscard]] Status readRegister(uint32_t reg, std::span<std::byte> buffer);
  [[nodiscard]] Status writeRegister(uint32_t reg, std::span<const std::byte> data);
  /// Runs `list` on target 0.
  [[nodiscard]] Status transfer(TransferList list, std::span<std::byte> buffer);
  /// Each word has 24 bits at most.
  [[nodiscard]] Status writeRawWords(std::span<const uint32_t> words, std::span<std::byte> reply);

  // The controller's operations on one target.
  void configureTarget(size_t index, const mrl_scm_channel_config* config = nullptr);
  void armTrigger(size_t index, bool active_high = true);
  void startTriggered(size_t index, mrl_callback<> callback, TransferList list, uint32_t captures);
  void startPeriodic(size_t index, mrl_callback<> callback, TransferList list, uint32_t captures,
                     base::Micros interval);
  void enableTrigger(size_t index, bool on);
  [[nodiscard]] bool fetchCapture(size_t index, TransferList list, std::span<std::byte> buffer,
                                  base::Ticks* time = nullptr);
  void acknowledgeCapture(size_t index);
  void stop(size_t index);
  void setBuffers(size_t index, std::span<uint32_t> program, std::span<uint32_t> captures);

  SCMController& controller() const { return controller_; }
  const BusFormat& format() const { return format_; }
  uint32_t mode() const { return mode_; }
  /// What the chip's driver hands on to the controller unread.
  uint8_t controller_byte() const { return controller_byte_; }
  SCMTarget& target(size_t index) const;

 private:
  SCMController& controller_;
  std::span<Target> targets_;
  uint32_t mode_;
  uint8_t controller_byte_;
  BusFormat format_;
};

/// A register device on one of the board's SCM-driven I2C buses, with an optional second channel
/// that runs a register-read program by itself on the chip's interrupt.
///
/// The read program is built by appending register reads and then committed: from then on the
/// module runs it on each interrupt and keeps two captures. Register writes appended to the write
/// sequence go out together, in one transaction on the first channel. The lists live in storage
/// that the driver which builds them attaches; a device without it builds none.
class KQSMBScmDevice : public KQSMBDevice {
 public:
  static constexpr uint16_t kNoChannel = 255;
  /// What a capture of the read program gives back at most.
  static constexpr size_t kMostSequenceBytes = 256;

  /// Eight register reads or writes a list.
  struct Sequences {
    std::array<spu::bus::TransferOp, 16> writes{};
    std::array<spu::bus::TransferOp, 16> reads{};
    size_t writes_built = 0;
    size_t reads_built = 0;
    TransferList program{};           ///< What the module runs.
    TransferList write_descriptor{};  ///< The writes being run.
  };

  /// `scm` is 0 or 1; `address` has eight bits.
  KQSMBScmDevice(uint32_t scm, uint8_t address, uint16_t direct_channel, uint16_t program_channel,
                 uint16_t pin, const SMBConfiguration& configuration = {});

  /// Configures both targets and arms the second.
  void bindTargets();
  void attachSequences(Sequences& sequences) { sequences_ = &sequences; }

  // The read program on the second channel.
  /// 0xE00002BD when the program is full, or without storage.
  [[nodiscard]] Status appendRegisterRead(uint32_t reg, uint16_t length);
  /// Installs what was appended, with `completion` called in interrupt context on each capture;
  /// the next append starts a new program.
  void commitSequence(mrl_callback<> completion);
  void enableSequence() { enableTrigger(1, true); }
  void disableSequence() { enableTrigger(1, false); }
  /// Acknowledges the last capture and starts the program again.
  void triggerSequence() { acknowledgeCapture(1); }
  /// The oldest capture, at most `kMostSequenceBytes` of it, and its time in counter ticks.
  [[nodiscard]] bool readSequenceResult(std::span<std::byte> buffer, base::Ticks* time = nullptr);

  // The write sequence on the first channel.
  /// At most eight bytes of `data` a write; 0xE00002BD when the sequence is full, or without
  /// storage.
  [[nodiscard]] Status appendRegisterWrite(uint32_t reg, std::span<const std::byte> data);
  /// Runs the queued writes, then a read into `reply` when it is not empty, in one transaction,
  /// and empties the sequence.
  [[nodiscard]] Status runWriteSequence(std::span<std::byte> reply = {});

 private:
  std::array<Target, 2> targets_storage_{};
  bool has_program_;
  Sequences* sequences_ = nullptr;
};
