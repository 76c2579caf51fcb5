/*
 * Puts the ISP's register banks on the bus and passes their writes on to listeners. Banks 1 and 2
 * check each access against a layout built from the register map, then keep the value both as
 * plain storage and in their table ports. The constructor hooks the stored writes of all banks to
 * Stored(), which picks the port listeners by offset, and finishes by loading the reset image.
 */
#include "rig/devices/camera/isp_banks.h"

#include <string>

#include "q6isp/IspEngine/wire/register_map.h"
#include "rig/board/failure.h"

namespace rig::camera {
namespace {

namespace wire = q6isp::wire;

/// Puts the map's reset image into a bank.
void LoadResetImage(Storage& bank) {
  bank.Wipe();
  for (const wire::sResetWord& word : wire::ResetImage()) bank.Poke32(word.offset, word.value);
}

}  // namespace

BankLayout::BankLayout() : words_(IspBanks::kBankSize / 4) {
  for (const wire::sSegmentDesc& segment : wire::Segments()) Cover(segment.offset, segment.last);
  for (const wire::sHoleDesc& hole : wire::Holes()) Cover(hole.offset, hole.last);
}

// Built on first use and then shared, so the map is walked only once.
const BankLayout& BankLayout::Map() {
  static const BankLayout layout;
  return layout;
}

// `last` is inclusive and whole words are marked: 0x10-0x18 covers words 4, 5 and 6.
void BankLayout::Cover(uint32_t offset, uint32_t last) {
  if (last >= IspBanks::kBankSize || last < offset) {
    Fail("the register map names %#x-%#x, outside a bank", offset, last);
  }
  for (uint32_t word = offset / 4; word <= last / 4; ++word) words_[word] = true;
}

void BankLayout::Check(const char* bank, uint64_t offset) const {
  if (!answers(offset)) Fail("%s has no register at %#lx", bank, offset);
}

PlainBank::PlainBank(const char* name) : Storage(IspBanks::kBankSize), name_(name) {}

uint64_t PlainBank::Read(uint64_t offset, unsigned size) {
  BankLayout::Map().Check(name_, offset);
  if (size == sizeof(uint32_t)) {
    // A table port may answer in place of the register; without a value from it, the stored word
    // is read.
    if (const std::optional<uint32_t> value = tables_.Read(static_cast<uint32_t>(offset)))
      return *value;
  }
  return Peek(offset, size);
}

void PlainBank::Write(uint64_t offset, unsigned size, uint64_t value) {
  BankLayout::Map().Check(name_, offset);
  // Runs before the store, so the listener can still read the old value. Narrower writes than 32
  // bits stop after the store and reach neither the tables nor on_stored_.
  if (on_write_) on_write_(offset);
  Poke(offset, size, value);
  if (size != sizeof(uint32_t)) return;
  tables_.Write(static_cast<uint32_t>(offset), static_cast<uint32_t>(value));
  if (on_stored_) on_stored_(offset, static_cast<uint32_t>(value));
}

IspBanks::IspBanks(Board& board)
    : configuration_(board, kBankSize), others_{PlainBank("ISP bank 1"), PlainBank("ISP bank 2")} {
  for (unsigned index = 0; index < kBanks; ++index) {
    board.bus().AddDevice("ISP bank " + std::to_string(index), BankBase(index), kBankSize,
                          bank(index));
  }
  // These hooks capture `this`, so the object must stay at its address.
  configuration_.OnStored([this](uint64_t offset, uint32_t value) { Stored(0, offset, value); });
  for (unsigned index = 1; index < kBanks; ++index) {
    others_.at(index - 1).OnStored(
        [this, index](uint64_t offset, uint32_t value) { Stored(index, offset, value); });
  }
  Reset();
}

Storage& IspBanks::bank(unsigned index) {
  // Bank 1 is others_[0]. The cast gives both branches the common type Storage&.
  return index == 0 ? static_cast<Storage&>(configuration_) : others_.at(index - 1);
}

void IspBanks::OnWrite(std::function<void(unsigned bank, uint64_t offset)> listener) {
  configuration_.OnWrite([listener](uint64_t offset) { listener(0, offset); });
  for (unsigned index = 1; index < kBanks; ++index)
    others_.at(index - 1).OnWrite([listener, index](uint64_t offset) { listener(index, offset); });
}

void IspBanks::OnPortWrite(uint32_t offset, PortListener listener) {
  // Adds a listener, where OnWrite() replaces the one that banks 1 and 2 had.
  ports_.push_back({offset, std::move(listener)});
}

void IspBanks::Stored(unsigned bank, uint64_t offset, uint32_t value) {
  // Listeners of one offset run in the order they were added. They must not add ports themselves,
  // which could invalidate this loop.
  for (const Port& port : ports_) {
    if (port.offset == offset) port.listener(bank, value);
  }
}

void IspBanks::Reset() {
  LoadResetImage(configuration_);
  configuration_.Reset();
  for (PlainBank& plain : others_) {
    LoadResetImage(plain);
    // The tables live beside the storage, so reloading the registers does not empty them.
    plain.tables().Clear();
  }
}

const TablePorts& IspBanks::tables(unsigned bank) const {
  return bank == 0 ? configuration_.tables() : others_.at(bank - 1).tables();
}

}  // namespace rig::camera
