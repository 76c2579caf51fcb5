// The ISP's three register banks. Each answers the registers of the map's segments and holes and
// keeps what is written to them; any other offset of a bank fails the run, as the hardware would
// not answer it. Bank 0 holds the configuration block; banks 1 and 2 repeat the double-banked
// units. A loss of power brings back the map's reset image.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "q6isp/IspEngine/wire/register_banks.h"
#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/devices/camera/configuration_block.h"
#include "rig/devices/camera/table_ports.h"

namespace rig::camera {

/// Which words of a bank have registers.
class BankLayout {
 public:
  /// From the register map.
  static const BankLayout& Map();

  bool answers(uint64_t offset) const { return offset / 4 < words_.size() && words_[offset / 4]; }
  /// Fails the run for an offset without a register.
  void Check(const char* bank, uint64_t offset) const;

 private:
  BankLayout();
  void Cover(uint32_t offset, uint32_t last);

  std::vector<bool> words_;
};

/// Banks 1 and 2: storage over the map's registers.
class PlainBank : public Storage {
 public:
  explicit PlainBank(const char* name);

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

  /// What the bank's tables hold, as their ports were written.
  const TablePorts& tables() const { return tables_; }
  TablePorts& tables() { return tables_; }
  /// Hears every write from the bus, before it lands.
  void OnWrite(std::function<void(uint64_t offset)> listener) { on_write_ = std::move(listener); }
  /// Hears every 32-bit write from the bus with its value, after it landed.
  void OnStored(std::function<void(uint64_t offset, uint32_t value)> listener) {
    on_stored_ = std::move(listener);
  }

 private:
  const char* name_;
  TablePorts tables_;
  std::function<void(uint64_t offset)> on_write_;
  std::function<void(uint64_t offset, uint32_t value)> on_stored_;
};

class IspBanks {
 public:
  static constexpr unsigned kBanks = q6isp::wire::kBankCount;
  static constexpr uint64_t kBankSize = q6isp::wire::kBankSize;

  static constexpr uint64_t BankBase(unsigned bank) { return q6isp::wire::BankBase(bank); }

  explicit IspBanks(Board& board);

  ConfigurationBlock& configuration() { return configuration_; }
  Storage& bank(unsigned bank);
  /// The tables of bank 0, 1 or 2.
  const TablePorts& tables(unsigned bank) const;
  /// As after a loss of power.
  void Reset();
  /// Hears every write from the bus into any bank, before it lands.
  void OnWrite(std::function<void(unsigned bank, uint64_t offset)> listener);
  /// Hears each 32-bit write of `offset` in any bank, with its value, after it landed: a port
  /// whose every word a block latches, where the register keeps only the last.
  using PortListener = std::function<void(unsigned bank, uint32_t value)>;
  void OnPortWrite(uint32_t offset, PortListener listener);

 private:
  struct Port {
    uint32_t offset;
    PortListener listener;
  };
  void Stored(unsigned bank, uint64_t offset, uint32_t value);

  ConfigurationBlock configuration_;
  std::array<PlainBank, kBanks - 1> others_;
  std::vector<Port> ports_;
};

}  // namespace rig::camera
