// How a back-end block driver changes its registers: it reads the word from the register shadow,
// replaces its field and stores it back, and the shadow's dirty range grows to take the offset in,
// so that the next upload carries it. Offsets are byte offsets in the ISP register space.
#pragma once

#include <cstdint>

#include "base/bits.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"

class ShadowRegisters {
 public:
  explicit ShadowRegisters(CIspHWRegConfigQ8* shadow) : shadow_(shadow) {}

  CIspHWRegConfigQ8* Shadow() const { return shadow_; }
  /// The first word of a unit's block in the shadow's register image, for the units that keep a
  /// pointer into it. The shadow must have a register image.
  uint32_t* Block(uint32_t offset) const;
  uint32_t Read(uint32_t offset) const { return shadow_->ReadRegValue(offset); }
  /// The whole word.
  void Write(uint32_t offset, uint32_t value) {
    shadow_->WriteRegValue(offset, value);
    shadow_->MarkDirty(offset, offset);
  }
  /// The bits of `mask` from `value`, the others kept.
  void Merge(uint32_t offset, uint32_t mask, uint32_t value) {
    Write(offset, (Read(offset) & ~mask) | (value & mask));
  }
  void SetField(uint32_t offset, base::Field field, uint64_t value) {
    Write(offset, field.with(Read(offset), value));
  }
  void SetBit(uint32_t offset, unsigned bit, bool on) {
    Write(offset, base::Bit{bit}.with(Read(offset), on));
  }
  bool Bit(uint32_t offset, unsigned bit) const { return base::Bit{bit}.in(Read(offset)); }
  /// Writes the word back unchanged, so that it lies in the dirty range.
  void Touch(uint32_t offset) { Write(offset, Read(offset)); }

  template <typename Element>
  void WriteTable(uint32_t table, const Element* data, uint32_t count, uint32_t component = 0) {
    shadow_->AccessTable(table, const_cast<Element*>(data), count, 0, component, 1);
  }
  template <typename Element>
  void ReadTable(uint32_t table, Element* data, uint32_t count, uint32_t component = 0) {
    shadow_->AccessTable(table, data, count, 0, component, 0);
  }
  template <typename Element>
  void AccessTable(uint32_t table, Element* data, uint32_t count, bool write,
                   uint32_t component = 0) {
    shadow_->AccessTable(table, data, count, 0, component, write ? 1 : 0);
  }

  /// Loads a constant list of {offset, value} pairs, in order.
  void Load(const uint32_t* pairs, uint32_t count) {
    shadow_->LoadRegisterSettings(pairs, count * 8);
    for (uint32_t i = 0; i < count; ++i) shadow_->MarkDirty(pairs[2 * i], pairs[2 * i]);
  }

 private:
  CIspHWRegConfigQ8* shadow_;
};
