/*
 * Gathers interrupt lines and one inter-processor interrupt into a single output line. Sources set
 * bits in words_ through SetLevel, and firmware raises, masks and unmasks lines through set and
 * clear registers. Any change to this state has to be followed by Update, which works out the
 * output level again. Reading the event register takes a pending event and, for a hardware line,
 * masks it until firmware unmasks it.
 */
#include "rig/devices/kernel/qiv.h"

#include "base/arithmetic.h"
#include "kernel/dev/wire/bit_array.h"
#include "kernel/dev/wire/qiv.h"

namespace rig {

namespace wire = kernel::wire;
namespace qiv = wire::qiv;
using wire::kBitsPerWord;

Qiv::Qiv(Board& board, const std::string& name, uint64_t base, uint32_t line_count,
         uint32_t routing)
    : Storage(qiv::kWindowSize),
      routing_(routing),
      words_(base::DivideRoundingUp(line_count, kBitsPerWord)) {
  board.bus().AddDevice(name, base, qiv::kWindowSize, *this);
  Poke32(qiv::kCapabilities, qiv::kLineCount.of(line_count));
}

void Qiv::Connect(uint32_t line, Line& source) {
  source.Connect([this, line](bool level) { SetLevel(line, level); });
}

void Qiv::SetLevel(uint32_t line, bool level) {
  uint32_t& levels = words_.at(line / kBitsPerWord).levels;
  levels = base::Bit{line % kBitsPerWord}.with(levels, level);
  Update();
}

void Qiv::RaiseIpi() {
  ipi_raised_ = true;
  Update();
}

bool Qiv::IsMasked(uint32_t line) const {
  return words_.at(line / kBitsPerWord).masked & wire::MaskOfBit(line);
}

std::optional<uint32_t> Qiv::PendingLine() const {
  for (uint32_t index = 0; index < words_.size(); ++index) {
    const Word& word = words_[index];
    // A masked line keeps its level and raised bits, so it becomes pending again as soon as it is
    // unmasked if either is still set.
    for (const unsigned bit : base::SetBits((word.levels | word.raised) & ~word.masked)) {
      const uint32_t line = index * kBitsPerWord + bit;
      if (Peek32(wire::WordAt(qiv::kRouting, line)) & routing_) return line;
    }
  }
  return std::nullopt;
}

void Qiv::Update() {
  // The enable bit gates only the output; PendingLine and TakeEvent do not look at it.
  output_.Set(qiv::kEnable.in(Peek32(qiv::kControl)) && (IpiPending() || PendingLine()));
}

uint32_t Qiv::TakeEvent() {
  // The inter-processor interrupt goes ahead of hardware lines. Taking it changes nothing, so it
  // stays pending until it is acknowledged or masked.
  if (IpiPending()) return qiv::kEventKind.of(qiv::EventKind::kInterProcessor);
  const std::optional<uint32_t> line = PendingLine();
  if (!line) return 0;
  words_[*line / kBitsPerWord].masked |= wire::MaskOfBit(*line);
  Update();
  return qiv::kEventKind.of(qiv::EventKind::kHardwareLine) | qiv::kEventLine.of(*line);
}

uint64_t Qiv::Read(uint64_t offset, unsigned size) {
  if (offset == qiv::kEvent) return TakeEvent();
  if (offset == qiv::kIpiMask || offset == qiv::kIpiUnmask) return ipi_masked_ ? qiv::kIpiBit : 0;
  // The mask and unmask registers both read back as the current mask, not as the value last
  // written.
  for (const uint32_t first : {qiv::kMask, qiv::kUnmask}) {
    if (const auto index = wire::WordIndex(offset, first, words_.size())) {
      return words_[*index].masked;
    }
  }
  return Peek(offset, size);
}

void Qiv::Write(uint64_t offset, unsigned size, uint64_t value) {
  // Finds the word that a register of the bank starting at `first` stands for, or null if the
  // offset lies outside that bank. Only one bits act: with masked at 0xFFFFFFFF, writing 0x5 to
  // kUnmask leaves 0xFFFFFFFA.
  const auto word_in = [&](uint32_t first) {
    const auto index = wire::WordIndex(offset, first, words_.size());
    return index ? &words_[*index] : nullptr;
  };
  if (Word* word = word_in(qiv::kRaise)) word->raised |= value;
  if (Word* word = word_in(qiv::kHoldOff)) word->raised &= ~value;
  if (Word* word = word_in(qiv::kMask)) word->masked |= value;
  if (Word* word = word_in(qiv::kUnmask)) word->masked &= ~value;
  if (value & qiv::kIpiBit) {
    if (offset == qiv::kIpiRaise) ipi_raised_ = true;
    if (offset == qiv::kIpiAcknowledge) ipi_raised_ = false;
    if (offset == qiv::kIpiMask) ipi_masked_ = true;
    if (offset == qiv::kIpiUnmask) ipi_masked_ = false;
  }
  Poke(offset, size, value);
  // This comes after the Poke because Update reads the control and routing registers from storage.
  Update();
}

}  // namespace rig
