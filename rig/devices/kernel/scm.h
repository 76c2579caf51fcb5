// A sensor control module: it fetches its channels' programs from memory, plays them to the chips
// on its bus one run at a time, lowest channel first, and writes time-stamped samples back.
//
// On I2C a program word is a command word of the master, and each byte read gives a sample word. On
// SPI each program word is clocked out at the channel's width, and gives one sample word.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rig/devices/kernel/i2c_master.h"
#include "rig/devices/kernel/scm_channel.h"

namespace rig {

class Scm : public Storage {
 public:
  /// Without an I2C master it drives SPI, whose master is plain storage.
  Scm(Board& board, const std::string& name, uint64_t base, I2cMaster* i2c = nullptr);

  /// The chip stays the caller's.
  void AttachSpi(uint32_t chip_select, SpiSlave& slave) { spi_slaves_[chip_select] = &slave; }
  void ConnectTrigger(uint32_t channel, Line& line);
  Line& data_interrupt() { return data_interrupt_; }
  Line& type1_interrupt() { return type1_interrupt_; }
  Line& error_interrupt() { return error_interrupt_; }

  /// The next run never ends, until the module is reset.
  void HangNextRun() { hang_next_run_ = true; }
  /// A module error: it halts and interrupts. For a missing acknowledge see I2cBus::RefuseNext.
  void RaiseError(uint64_t status);
  bool IsRunning() const;
  uint64_t Runs(uint32_t channel) const { return channels_.at(channel).runs(); }

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  struct Run {
    ScmChannel* channel;
    std::vector<uint32_t> sample = {};
    Duration duration{};
    bool acknowledged = true;
  };

  ScmChannel* ChannelAt(uint64_t offset, uint32_t& within);
  uint32_t Events(bool (ScmChannel::*has_event)() const) const;
  void Reset();
  void Update();
  void Begin(ScmChannel& channel);
  void PlayI2c(std::span<const uint32_t> program, Run& run);
  void PlaySpi(std::span<const uint32_t> program, Run& run);
  void Finish();

  I2cMaster* const i2c_;
  std::map<uint32_t, SpiSlave*> spi_slaves_;
  std::deque<ScmChannel> channels_;
  std::optional<Run> run_;
  std::optional<uint64_t> error_;
  bool hang_next_run_ = false;
  Line data_interrupt_;
  Line type1_interrupt_;
  Line error_interrupt_;
  Timer run_timer_;
};

}  // namespace rig
