// The ISP's configuration block, at the start of register bank 0. It holds the identification
// word of the register map, the interrupt status and enable words of every unit (status words are
// write-one-to-clear; line 32 + row is high while an entry of that row of the line map has a bit
// in status & enable & mask), the go words that start a data source, the time code, the busy and
// AXI error words; the rest of the bank keeps what is written.
//
// The plain face plays the pipeline: units raise their sources, data sources finish, blocks stay
// busy, a bus error comes, a sensor interface latches the time code; a scenario hears each go and
// each block reset.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/devices/camera/table_ports.h"
#include "rig/devices/camera/time_code.h"

namespace rig::camera {

class ConfigurationBlock : public Storage {
 public:
  static constexpr unsigned kLines = 63;

  /// What a go word latched for its data source.
  struct LatchedGo {
    unsigned source;
    unsigned bank;
    uint32_t primary;          ///< 25 bits, of the go word.
    uint32_t secondary_bank0;  ///< 16 bits each.
    uint32_t secondary_bank1;
    uint32_t primary_bank1;
  };
  using GoListener = std::function<void(const LatchedGo&)>;

  ConfigurationBlock(Board& board, uint64_t size);

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

  /// The interrupt line of ISP line 32 + `row`.
  Line& line(unsigned row) { return lines_.at(row); }
  TimeCode& time_code() { return time_code_; }

  // The pipeline around the block.

  /// Interrupt source `source` (0-76) reports `bits` within its mask.
  void Raise(unsigned source, uint32_t bits);
  /// Data source `source` (0-35) is done: its bit in the front-end or back-end done word.
  void SourceDone(unsigned source);
  /// Hears each go of data source `source`. A go without a listener fails the run.
  void OnGo(unsigned source, GoListener listener);
  /// The busy word at `offset` (0x514-0x520) reads `bits`.
  void SetBusy(uint32_t offset, uint32_t bits);
  /// Sensor interface `sif` (0-4) latches the time code.
  void LatchSifTimeCode(unsigned sif);
  /// The AXI error word at `offset` (front end 0x024, 0x028, back end 0x7F4) reports `bits`
  /// until they are written back.
  void InjectAxiError(uint32_t offset, uint32_t bits);
  /// Hears each pulse of the statistics pipes' block resets (bits 13 and 14 of the reset word).
  void OnBlockReset(std::function<void(uint32_t bits)> listener) {
    block_reset_ = std::move(listener);
  }
  /// A write of the block-reset word, which lies in the host interface block.
  void BlockResetWritten(uint32_t value);

  /// As after a loss of power, once the bank holds its reset image: the counter stopped at 0, the
  /// lines as the image leaves them.
  void Reset();
  /// Hears every write from the bus, before it lands.
  void OnWrite(std::function<void(uint64_t offset)> listener) { on_write_ = std::move(listener); }
  /// Hears every 32-bit write of a plain register with its value, after it landed.
  void OnStored(std::function<void(uint64_t offset, uint32_t value)> listener) {
    on_stored_ = std::move(listener);
  }
  /// Sensor interface `sif` (0-4)'s queue chain as last written: its high word over its low.
  uint64_t SifQueueChain(unsigned sif) const;
  /// What bank 0's tables hold, as their ports were written.
  const TablePorts& tables() const { return tables_; }

 private:
  /// Which rows of the line map read a word, for the words below the sensor interfaces.
  static constexpr unsigned kWatchedWords = 0x800 / 4;

  bool IsStatusWord(uint64_t offset) const;
  void UpdateRowsOf(uint64_t offset);
  void UpdateRow(unsigned row);
  void Start(unsigned source, uint32_t word);

  TimeCode time_code_;
  std::array<Line, kLines> lines_;
  std::array<std::vector<uint8_t>, kWatchedWords> rows_of_word_;
  std::array<bool, kWatchedWords> status_word_{};
  std::vector<GoListener> go_listeners_;
  std::function<void(uint32_t)> block_reset_;
  std::function<void(uint64_t)> on_write_;
  std::function<void(uint64_t, uint32_t)> on_stored_;
  TablePorts tables_;
};

}  // namespace rig::camera
