/*
 * Backs the peer window with plain storage and a log: Write keeps the value and appends it with
 * its bus address and time, Register reads what is kept, and StoresAt filters the log.
 */
#include "rig/devices/camera/peer_registers.h"

#include "rig/board/failure.h"

namespace rig::camera {
namespace {

constexpr char kName[] = "peer registers";

}  // namespace

PeerRegisters::PeerRegisters(Board& board) : Storage(kEnd - kFirst), board_(board) {
  board_.bus().AddDevice(kName, kFirst, kEnd - kFirst, *this);
}

PeerRegisters::~PeerRegisters() { board_.bus().Remove(kName); }

void PeerRegisters::Write(uint64_t offset, unsigned size, uint64_t value) {
  Poke(offset, size, value);
  // Offsets count from the window's start, so kFirst is added to log the address that StoresAt
  // compares.
  stores_.push_back({kFirst + offset, value, size, board_.now()});
}

std::vector<uint64_t> PeerRegisters::StoresAt(uint64_t address) const {
  std::vector<uint64_t> values;
  for (const Store& store : stores_) {
    if (store.address == address) values.push_back(store.value);
  }
  return values;
}

uint32_t PeerRegisters::Register(uint64_t address) const {
  if (address < kFirst || address + sizeof(uint32_t) > kEnd) {
    Fail("%#lx lies outside the peer window", address);
  }
  return Peek32(address - kFirst);
}

uint32_t PeerRegisters::IdClearRegister(unsigned table, uint32_t id) const {
  if (id == 0) Fail("id-clear ids count from 1");
  // Id 3 lies 8 bytes past its table's base.
  return Register(id_clear_.at(table) + (uint64_t{id} - 1) * sizeof(uint32_t));
}

}  // namespace rig::camera
