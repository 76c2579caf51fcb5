/*
 * Models the configuration block as stored words with side effects. A write is sorted in a fixed
 * order: a status word has bits cleared, a go word starts a data source, a few words belong to the
 * time code, and the rest is stored. Clearing and storing then recompute the interrupt lines that
 * use the word. Raise, SourceDone and InjectAxiError set status bits from the device's side and
 * end in the same recomputation, so a line follows from the status and enable words in storage.
 */
#include "rig/devices/camera/configuration_block.h"

#include <algorithm>

#include "q6isp/IspEngine/wire/register_map.h"
#include "q6isp/drivers/FE/wire/config_block.h"
#include "q6isp/drivers/FE/wire/interrupt_lines.h"
#include "rig/board/failure.h"
#include "rig/devices/camera/isp_banks.h"

namespace rig::camera {
namespace {

namespace wire = q6isp::wire;
using namespace wire::config_block;

/// The done words of the front-end and the back-end data sources.
constexpr wire::eQeltInterruptSource kFrontEndDone = 67, kBackEndDone = 68;
constexpr unsigned kFrontEndDoneSources = 22;
constexpr uint32_t kAxiErrorWords[] = {kFrontEndAxiError, kFrontEndAxiError2, kBackEndAxiError};

// A row ends at its first kEndOfLine entry or at the end of its array, so a full row needs no
// terminator.
template <typename Visit>
void ForEachEntry(const wire::InterruptLineRow& row, Visit visit) {
  for (const wire::InterruptLineEntry& entry : row.entries) {
    if (entry.source == wire::kEndOfLine) return;
    visit(entry);
  }
}

constexpr bool IsGoWord(uint64_t offset) {
  return offset >= Go(0) && offset < Go(wire::kDataSourceCount) && offset % 4 == 0;
}

}  // namespace

// Inverts the line map into a list, for each word, of the rows that use it as status or enable, so
// a write recomputes only those. Entries of one row may share a word; the search keeps the row
// from being listed twice.
ConfigurationBlock::ConfigurationBlock(Board& board, uint64_t size)
    : Storage(size), time_code_(board), go_listeners_(wire::kDataSourceCount) {
  for (unsigned row = 0; row < kLines; ++row) {
    ForEachEntry(wire::interruptLineMap[row], [&](const wire::InterruptLineEntry& entry) {
      for (const uint32_t word : {entry.status, entry.enable}) {
        std::vector<uint8_t>& rows = rows_of_word_.at(word / 4);
        if (std::ranges::find(rows, row) == rows.end()) rows.push_back(row);
      }
      status_word_.at(entry.status / 4) = true;
    });
  }
  for (const uint32_t word : kAxiErrorWords) {
    if (word / 4 < kWatchedWords) status_word_[word / 4] = true;
  }
}

bool ConfigurationBlock::IsStatusWord(uint64_t offset) const {
  // Tested by name, so it counts as a status word whether or not it lies among the watched words.
  if (offset == kBackEndAxiError) return true;
  return offset / 4 < kWatchedWords && status_word_[offset / 4];
}

uint64_t ConfigurationBlock::Read(uint64_t offset, unsigned size) {
  BankLayout::Map().Check("ISP bank 0", offset);
  switch (offset) {
    case kIdentification:
      return wire::IdentificationWord();
    case kTimeCodeControl:
      return time_code_.control();
    case kTimeCodeLow:
      return time_code_.ReadLow();
    case kTimeCodeHigh:
      return time_code_.latched_high();
    default:
      if (size == sizeof(uint32_t)) {
        // The tables get the first say on 32-bit reads; when they give no value, the stored word
        // answers.
        if (const std::optional<uint32_t> value = tables_.Read(static_cast<uint32_t>(offset)))
          return *value;
      }
      return Peek(offset, size);
  }
}

void ConfigurationBlock::Write(uint64_t offset, unsigned size, uint64_t value) {
  BankLayout::Map().Check("ISP bank 0", offset);
  // Runs before the write takes effect, so the listener still finds the old contents, and it runs
  // for writes that are then ignored.
  if (on_write_) on_write_(offset);
  if (size == sizeof(uint32_t) && IsStatusWord(offset)) {
    // Writing a one clears the bit: with 0b0110 stored, writing 0b0010 leaves 0b0100.
    Poke32(offset, Peek32(offset) & ~value);
    return UpdateRowsOf(offset);
  }
  // A write to a go word without its go bit starts nothing and is stored like a plain word.
  if (size == sizeof(uint32_t) && IsGoWord(offset) && kGo.in(value)) {
    return Start((offset - Go(0)) / 4, value);
  }
  switch (offset) {
    case kIdentification:
    case kTimeCodeLow:
    case kTimeCodeHigh:
      return;
    case kTimeCodeControl:
      Poke32(offset, value);
      return time_code_.Control(value);
    default:
      Poke(offset, size, value);
      if (size == sizeof(uint32_t)) {
        tables_.Write(static_cast<uint32_t>(offset), static_cast<uint32_t>(value));
        if (on_stored_) on_stored_(offset, static_cast<uint32_t>(value));
      }
      return UpdateRowsOf(offset);
  }
}

void ConfigurationBlock::UpdateRowsOf(uint64_t offset) {
  if (offset / 4 >= kWatchedWords) return;
  for (const uint8_t row : rows_of_word_[offset / 4]) UpdateRow(row);
}

void ConfigurationBlock::UpdateRow(unsigned row) {
  bool pending = false;
  ForEachEntry(wire::interruptLineMap[row], [&](const wire::InterruptLineEntry& entry) {
    // One pending and enabled bit is enough to hold the line, so clearing one source does not drop
    // a line that another still needs.
    pending |= (Peek32(entry.status) & Peek32(entry.enable) & entry.mask) != 0;
  });
  lines_[row].Set(pending);
}

void ConfigurationBlock::Start(unsigned source, uint32_t word) {
  // Copies the destinations at the moment of the go, so later writes to those registers do not
  // alter what the listener was given. Only `primary` and the bank come from the go word itself.
  const LatchedGo go{
      .source = source,
      .bank = kGoBank.in(word),
      .primary = static_cast<uint32_t>(kGoDestinations.in(word)),
      .secondary_bank0 = static_cast<uint32_t>(
          kSecondaryDestinations.in(Peek32(SecondaryDestinationsBank0(source)))),
      .secondary_bank1 = static_cast<uint32_t>(
          kSecondaryDestinations.in(Peek32(SecondaryDestinationsBank1(source)))),
      .primary_bank1 =
          static_cast<uint32_t>(kPrimaryDestinations.in(Peek32(PrimaryDestinationsBank1(source)))),
  };
  // The block takes the go at once, so the word reads back clear.
  Poke32(Go(source), 0);
  if (!go_listeners_[source]) {
    Fail("data source %u was started, but nothing in this scenario takes its data", source);
  }
  go_listeners_[source](go);
}

void ConfigurationBlock::Raise(unsigned source, uint32_t bits) {
  const std::optional<wire::sInterruptSourceEntry> entry = wire::SourceEntry(source);
  if (!entry) Fail("the ISP has no interrupt source %u", source);
  // Bits outside the source's mask are dropped; the others add to those already pending until
  // software clears them.
  Poke32(entry->status, Peek32(entry->status) | (bits & entry->mask));
  UpdateRowsOf(entry->status);
}

void ConfigurationBlock::SourceDone(unsigned source) {
  if (source >= wire::kDataSourceCount) Fail("the ISP has no data source %u", source);
  // Source 21 sets bit 21 of the front-end word, and source 22 starts again at bit 0 of the
  // back-end word.
  if (source < kFrontEndDoneSources) return Raise(kFrontEndDone, 1u << source);
  Raise(kBackEndDone, 1u << (source - kFrontEndDoneSources));
}

void ConfigurationBlock::OnGo(unsigned source, GoListener listener) {
  // Replaces any listener set earlier for this source.
  go_listeners_.at(source) = std::move(listener);
}

void ConfigurationBlock::SetBusy(uint32_t offset, uint32_t bits) {
  if (offset < kBusyFirst || offset > kBusyLast || offset % 4 != 0) {
    Fail("%#x is no busy word of the configuration block", offset);
  }
  Poke32(offset, bits);
}

void ConfigurationBlock::LatchSifTimeCode(unsigned sif) {
  if (sif >= wire::kSensorInterfaceCount) Fail("the ISP has no sensor interface %u", sif);
  // One reading supplies both halves; two readings could straddle a carry from the low word into
  // the high one.
  const uint64_t now = time_code_.Now();
  Poke32(SifTimeCodeLow(sif), base::Low32(now));
  Poke32(SifTimeCodeHigh(sif), base::High32(now));
}

void ConfigurationBlock::InjectAxiError(uint32_t offset, uint32_t bits) {
  if (std::ranges::find(kAxiErrorWords, offset) == std::end(kAxiErrorWords)) {
    Fail("%#x is no AXI error word of the configuration block", offset);
  }
  Poke32(offset, Peek32(offset) | bits);
  UpdateRowsOf(offset);
}

void ConfigurationBlock::BlockResetWritten(uint32_t value) {
  // Passes on just the two statistics pipes' reset bits; a value with neither calls nobody.
  const uint32_t pulsed = value & (wire::isp_host_words::kStatisticsPipe0Reset.mask() |
                                   wire::isp_host_words::kStatisticsPipe1Reset.mask());
  if (pulsed != 0 && block_reset_) block_reset_(pulsed);
}

void ConfigurationBlock::Reset() {
  time_code_.Reset();
  tables_.Clear();
  // The lines follow the stored words as they stand at this call, so any clearing of the storage
  // has to come first.
  for (unsigned row = 0; row < kLines; ++row) UpdateRow(row);
}

uint64_t ConfigurationBlock::SifQueueChain(unsigned sif) const {
  constexpr unsigned kSensorInterfaces = 5;
  if (sif >= kSensorInterfaces) Fail("there is no sensor interface %u", sif);
  const uint32_t block = SensorInterface(sif);
  // The high word is widened before the shift, since a 32-bit value cannot be shifted by 32.
  return uint64_t{Peek32(block + kSifQueueChainHigh)} << 32 | Peek32(block + kSifQueueChainLow);
}

}  // namespace rig::camera
