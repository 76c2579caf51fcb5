// The peer window, 0xF100_0000 to 0xFFF0_0000, where the host places other co-processors'
// registers: here those that the camera only stores to, the PMP's frequency and bandwidth
// descriptors (data and doorbell words) and the id-clear tables. They keep what is written, read 0
// until then, and every store is recorded with its order. Models that answer a part of the window
// (the link doorbells, the ISP's power domains) lie inside it and hide it.
//
// The id-clear tables are the four that the host names by their bases: one 32-bit register an id,
// id 1 at the base.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/storage.h"

namespace rig::camera {

class PeerRegisters : public Storage {
 public:
  static constexpr uint64_t kFirst = 0xF100'0000, kEnd = 0xFFF0'0000;
  static constexpr unsigned kIdClearTables = 4;

  struct Store {
    uint64_t address;
    uint64_t value;
    unsigned size;
    Time at;
  };

  explicit PeerRegisters(Board& board);
  ~PeerRegisters() override;

  void Write(uint64_t offset, unsigned size, uint64_t value) override;

  /// Every store since construction or the last ClearStores, in order.
  const std::vector<Store>& stores() const { return stores_; }
  /// The values stored at `address`, in order.
  std::vector<uint64_t> StoresAt(uint64_t address) const;
  void ClearStores() { stores_.clear(); }
  /// The 32-bit register at bus address `address`, as kept.
  uint32_t Register(uint64_t address) const;

  /// The id-clear tables' bases, as the scenario has the host give them.
  void SetIdClearBases(const std::array<uint64_t, kIdClearTables>& bases) { id_clear_ = bases; }
  /// The register of `id` (1 or more) in id-clear table `table`.
  uint32_t IdClearRegister(unsigned table, uint32_t id) const;

 private:
  Board& board_;
  std::vector<Store> stores_;
  std::array<uint64_t, kIdClearTables> id_clear_{};
};

}  // namespace rig::camera
