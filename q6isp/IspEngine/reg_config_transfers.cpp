// Transfers of the register shadow: section and table copies between shadows and hardware banks,
// decided by version stamps; the critical-path copy; read-back of what the hardware wrote;
// comparisons; packet lists of a section or a table; and the diagnostics. Every transfer into or
// out of a hardware bank runs through the first PIO engine and waits on the object's semaphores.
#include <algorithm>
#include <cstring>

#include "hal/memory.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/CIspUUId.h"
#include "q6isp/IspEngine/CPIODMA.h"
#include "q6isp/IspEngine/reg_config_layout.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CBundle.h"
#include "vrn/os/os.h"

namespace wire = q6isp::wire;

// Moves register and table contents between shadows and hardware banks, choosing the route by
// which side is hardware. CopySectionFrom and CopyTableFrom are the entry points. Between shadows,
// registers are copied and table buffers are shared by reference count; into a bank, a packet per
// range or table component goes through the PIO engine; out of a bank, registers are read word by
// word and tables by readback packets. Copies of groups and tables carry the source's version
// along, so that a later copy can skip what is already equal. Transfers block until their
// completion callback signals, which lets the scratch packets be reused.
constexpr char kLogSource[] = "q6isp/IspEngine/CIspHWRegConfigQ8";
using reg_config::Table;

namespace {

/// The section that only boards with hardware block 0 have.
constexpr uint32_t kOptionalSection = 43;
/// The critical-path registers, which the first hole keeps out of every PIO transfer.
constexpr uint32_t kCriticalFirst = 0x4000, kCriticalLast = 0x403C;
/// Word pairs that sections 35-37 read back besides their result groups.
struct ExtraResults {
  uint32_t section;
  uint32_t offsets[4];
};
constexpr ExtraResults kExtraResults[] = {
    {35, {0x94FF0, 0x94FF4, 0x9506C, 0x95070}},
    {36, {0x94E78, 0x94E7C, 0x94ED4, 0x94ED8}},
    {37, {0x95150, 0x95154, 0x951AC, 0x951B0}},
};

// The address must be known on the bus and lie below 4 GiB; both are asserted, so callers need no
// check of their own.
uint64_t BusOf(const void* pointer) {
  const auto bus = hal::BusAddressOf(pointer);
  VRN_ASSERT(bus.has_value() && bus->value() < (uint64_t{1} << 32));
  return bus->value();
}

void WriteBackInvalidate(const void* pointer, size_t bytes) {
  WriteBackInvalidateDataCacheRange(hal::AddressOf(pointer), bytes);
}

CIspHWRegConfigQ8* Q8(CIspHWRegConfig* object) { return static_cast<CIspHWRegConfigQ8*>(object); }

bool IsLastTable(const wire::sSectionDesc& row, uint32_t i) { return i + 1 == row.tableCount; }

}  // namespace

// Hands a packet list to the engine and sleeps until PIOCompleteNotify raises writeDone_. The
// length is in words, so one 16-byte packet counts as 4.
void CIspHWRegConfigQ8::RunPio(uint32_t* list, uint32_t words) {
  if (pPioDma->UpdatePIO(BusOf(list), words, this, PIOCompleteNotify, true) == pio_dma::kBusy) {
    VRN_ERROR("%s: no PIO slot", NameGet());
    // The request was not taken, so no callback will come, and waiting on the semaphore here would
    // block.
    return;
  }
  KS_wait(writeDone_);
}

// The counterpart of RunPio for data coming back. It waits on its own semaphore, so a write's
// completion cannot be taken for a read's.
void CIspHWRegConfigQ8::RunReadback(uint32_t* list, uint32_t words, void* destination,
                                    uint32_t destinationWords) {
  if (pPioDma->ReadbackPIO(BusOf(list), words, BusOf(destination), destinationWords, this,
                           PIOCompleteNotify2, true, true) == pio_dma::kBusy) {
    VRN_ERROR("%s: no PIO slot", NameGet());
    return;
  }
  KS_wait(readDone_);
}

// Copies one section from the source into this object. Flag c copies groups even if their versions
// match, and forces the table copies when the source is a bank. Flag b lets result tables be
// shared between two shadows. Flag a is passed on with the section's last table. From bank to bank
// nothing is copied.
void CIspHWRegConfigQ8::CopySectionFrom(CIspHWRegConfig* source, uint32_t section, bool a, bool b,
                                        bool c) {
  if (source == nullptr || section >= sectionCount_) return;
  if (section == kOptionalSection && (CSystemConfigurator::instance == nullptr ||
                                      !CSystemConfigurator::instance->IsHWBlockSupported(0)))
    return;
  CIspHWRegConfigQ8& src = *Q8(source);
  const wire::sSectionDesc& row = wire::Sections()[section];
  if (!IsHardware() && !src.IsHardware()) {
    CopyGroupsFrom(src, section, c);
    // The section now mirrors the source, so changes noted before the copy no longer count.
    sections_[section].dirtyLow = kClean;
    ShareTablesFrom(src, section, b);
    // Comes after the groups, so that where a group's range covers a shared control register, the
    // value kept in shared_ is the one that stands.
    CopySharedFrom(src, section);
  } else if (!IsHardware()) {
    CopyGroupsFrom(src, section, c);
    for (uint32_t i = 0; i < row.tableCount; ++i)
      CopyTableFrom(&src, row.tables[i], c, a && IsLastTable(row, i));
    CopySharedFrom(src, section);
  } else if (!src.IsHardware()) {
    // Only a shadow can be loaded into a bank, and this route ignores b and c: registers are sent
    // each time, and tables only if their version differs.
    LoadSectionIntoBank(src, section, a);
  }
}

// Returns false with nothing copied when either side has no image or the range ends outside one of
// them. The caller then copies word by word.
bool CIspHWRegConfigQ8::CopyRangeOfImages(const CIspHWRegConfigQ8& src, const wire::sRange& range) {
  // Between two register images a range is one copy: a shadow's construction copies the default
  // shadow whole.
  uint32_t* mine = RegisterImage();
  const uint32_t* theirs = src.RegisterImage();
  if (mine == nullptr || theirs == nullptr || range.last >= spaceSize_ ||
      range.last >= src.spaceSize_)
    return false;
  // The last field names the final word itself, hence the 1: a range from 0x100 to 0x10C is 4
  // words, starting at index 0x40.
  const uint32_t words = (range.last - range.offset) / 4 + 1;
  std::copy_n(theirs + range.offset / 4, words, mine + range.offset / 4);
  return true;
}

// Versions are kept per group and not per section. A group that two sections list is copied for
// the first and skipped for the second, unless all is set.
void CIspHWRegConfigQ8::CopyGroupsFrom(CIspHWRegConfigQ8& src, uint32_t section, bool all) {
  const wire::sSectionDesc& row = wire::Sections()[section];
  for (uint32_t i = 0; i < row.groupCount; ++i) {
    const uint32_t g = row.groups[i];
    if (!all && groups_[g].version == src.groups_[g].version) continue;
    const wire::sGroupDesc& group = wire::Groups()[g];
    for (uint32_t r = 0; r < group.rangeCount; ++r) {
      const wire::sRange& range = group.ranges[r];
      // Such a range holds no whole word.
      if (range.size < 4) continue;
      if (CopyRangeOfImages(src, range)) continue;
      for (uint32_t offset = range.offset; offset <= range.last; offset += 4)
        SpaceWrite(offset, src.SpaceRead(offset));
    }
    // Taking over the source's stamp marks both sides as equal until one of them is given a new
    // one.
    groups_[g].version = src.groups_[g].version;
  }
}

// Makes this shadow use the source's table buffer instead of copying its entries. From then on the
// buffer has more than one holder, and a writer must replace it first, as ReadTableFromBank does.
void CIspHWRegConfigQ8::ShareTableFrom(CIspHWRegConfigQ8& src, uint32_t t) {
  sTableRecord& mine = tables_[t];
  const sTableRecord& theirs = src.tables_[t];
  // Retain comes before Release because both records may hold the same buffer, and releasing first
  // could drop its last hold.
  if (theirs.buffer != nullptr) theirs.buffer->Retain();
  if (mine.buffer != nullptr) mine.buffer->Release();
  mine = theirs;
  const uint32_t control = Table(t).control;
  // The control word and data port word in the register space belong to the table's state and
  // follow it.
  SpaceWrite(control, src.SpaceRead(control));
  SpaceWrite(control + 4, src.SpaceRead(control + 4));
}

void CIspHWRegConfigQ8::ShareTablesFrom(CIspHWRegConfigQ8& src, uint32_t section, bool results) {
  const wire::sSectionDesc& row = wire::Sections()[section];
  for (uint32_t i = 0; i < row.tableCount; ++i) {
    const uint32_t t = row.tables[i];
    // The same buffer on both sides means the same contents. Two objects without table memory also
    // end here, since both pointers are null.
    if (tables_[t].buffer == src.tables_[t].buffer) continue;
    // Tables with a nonzero result field are left alone unless asked for, so this shadow keeps its
    // own results.
    if (!results && Table(t).result != 0) continue;
    ShareTableFrom(src, t);
  }
}

// Updates both places where a shared control register is kept, shared_ and the register space. A
// bank as source is read directly, while a shadow gives its shared_ value.
void CIspHWRegConfigQ8::CopySharedFrom(const CIspHWRegConfigQ8& src, uint32_t section) {
  const wire::SectionSharedRegisters& carried = wire::kSectionSharedRegisters[section];
  for (uint32_t i = 0; i < carried.count; ++i) {
    const uint32_t index = carried.registers[i];
    const uint32_t offset = wire::kSharedControlRegisters[index];
    shared_[index] = src.IsHardware() ? src.SpaceRead(offset) : src.shared_[index];
    SpaceWrite(offset, shared_[index]);
  }
}

// Sends the source's registers as one packet per hole-free range, then its tables. Result tables
// are left out, since the hardware is the one that fills them.
void CIspHWRegConfigQ8::LoadSectionIntoBank(CIspHWRegConfigQ8& src, uint32_t section, bool last) {
  // Must come first: the engine reads the source's register space from memory, so pending values
  // have to be there before the ranges go out.
  src.SyncWholeSectionTableValueToRegSpace(section);
  const sSectionRecord& record = src.sections_[section];
  auto* packet = reinterpret_cast<PIODMA_Generic_PacketHeader_u*>(scratch_[0]);
  for (uint32_t r = 0; r < record.pioRangeCount; ++r) {
    const sRun& range = record.pioRanges[r];
    if (range.size < 4) continue;
    // The source's ranges are absolute bus addresses; subtracting its base gives the register
    // offset that both sides share.
    const uint64_t offset = range.address - src.spaceBase_;
    // The engine reads memory and not the cache, so values still held in the cache must be written
    // out first.
    WriteBackInvalidate(src.space_ + offset / 4, range.size);
    // Destinations count from the start of bank 0. For bank 0 this is the register offset itself,
    // and for bank 1 the distance between the banks is added.
    const uint64_t destination = spaceBase_ - wire::kBank0Base + offset;
    CPIODMA::GeneratebackGenericPIO(packet, true, true, false, true, range.address, destination,
                                    range.size & ~3u, kPioBank);
    // Returns after the engine has finished, so the next round may overwrite the same scratch
    // packet.
    RunPio(scratch_[0], sizeof(*packet) / 4);
  }
  const wire::sSectionDesc& row = wire::Sections()[section];
  // Finds the last table that will really be sent. With results 0, 0 and 1 for three tables this
  // gives 1, and the flag goes with the second table. If the section has no such table the value
  // stays at tableCount and matches none.
  uint32_t lastTable = row.tableCount;
  for (uint32_t i = 0; i < row.tableCount; ++i) {
    if (Table(row.tables[i]).result == 0) lastTable = i;
  }
  for (uint32_t i = 0; i < row.tableCount; ++i) {
    if (Table(row.tables[i]).result != 0) continue;
    CopyTableFrom(&src, row.tables[i], false, last && i == lastTable);
  }
}

// Picks the route for one table. Force overrides the version check when loading a bank or sharing
// between shadows; reading from a bank takes place whatever the versions say.
void CIspHWRegConfigQ8::CopyTableFrom(CIspHWRegConfig* source, uint32_t table, bool force,
                                      bool /*last*/) {
  if (source == nullptr || table >= tableCount_) return;
  CIspHWRegConfigQ8& src = *Q8(source);
  if (IsHardware() && !src.IsHardware()) {
    LoadTableIntoBank(src, table, force);
  } else if (!IsHardware() && src.IsHardware()) {
    ReadTableFromBank(src, table);
  } else if (!IsHardware()) {
    if (force || tables_[table].version != src.tables_[table].version) ShareTableFrom(src, table);
  }
  // Runs for each route, even when equal versions meant that no table data moved.
  SyncTableValueToRegSpace(table);
}

// Sends each component as one packet to the table's data port. Before each packet the control word
// selects the component and rewinds it to entry 0 with increment on, so the port itself steps
// through the entries.
void CIspHWRegConfigQ8::LoadTableIntoBank(CIspHWRegConfigQ8& src, uint32_t table, bool force) {
  if (!force && tables_[table].version == src.tables_[table].version) return;
  const wire::sTableDesc& row = Table(table);
  // A source built without memory has no entries to send, and the bank's version is left as it
  // was.
  if (src.tables_[table].data == nullptr) return;
  auto* packet = reinterpret_cast<PIODMA_Generic_PacketHeader_u*>(scratch_[0]);
  // The data port is the word after the control register, counted from bank 0 like the register
  // destinations.
  const uint64_t port = spaceBase_ - wire::kBank0Base + row.control + 4;
  for (uint32_t k = 0; k < row.components; ++k) {
    const uint32_t control = reg_config::ComponentControl(row, k);
    // Safe to change here because RunPio waited for the previous component; otherwise its
    // remaining entries would land in the newly selected one.
    SpaceWrite(row.control, control);
    const uint32_t* data = src.ComponentData(table, k);
    // Covers the entries alone; the four spare words after them are never sent.
    WriteBackInvalidate(data, row.entries * 4);
    CPIODMA::GeneratebackGenericPIO(packet, true, false, false, true, BusOf(data), port,
                                    row.entries * 4, kPioBank);
    RunPio(scratch_[0], sizeof(*packet) / 4);
  }
  // From now on a copy without force skips this table until the source's version changes.
  tables_[table].version = src.tables_[table].version;
}

// Fills this shadow's table from the bank through the same data port, one component at a time.
void CIspHWRegConfigQ8::ReadTableFromBank(CIspHWRegConfigQ8& src, uint32_t table) {
  sTableRecord& record = tables_[table];
  if (record.data == nullptr) return;
  const wire::sTableDesc& row = Table(table);
  // Other shadows may be using this buffer and must keep their contents, so this shadow moves to
  // another one first. The pointers are therefore fetched inside the loop, after the exchange.
  if (record.buffer->GetRetain() > 1) ReplaceTableBuffer(table, false);
  // A new stamp, because the entries read back may differ from those that the old version stood
  // for.
  record.version = pUUId->Take();
  auto* packet = reinterpret_cast<PIODMA_Generic_PacketHeader_u*>(scratch_[1]);
  const uint64_t port = src.spaceBase_ - wire::kBank0Base + row.control + 4;
  for (uint32_t k = 0; k < row.components; ++k) {
    const uint32_t control = reg_config::ComponentControl(row, k);
    src.SpaceWrite(row.control, control);
    uint32_t* data = ComponentData(table, k);
    CPIODMA::GeneratebackGenericPIO(packet, true, false, true, false, port, BusOf(data),
                                    row.entries * 4, kPioBank);
    // Clears the destination out of the cache before the engine writes it. A dirty line written
    // back later would overwrite the entries that had just arrived.
    WriteBackInvalidate(data, row.entries * 4);
    RunReadback(scratch_[1], sizeof(*packet) / 4, data, row.entries);
    // Drops lines that were loaded during the transfer, so that the processor sees what the engine
    // wrote.
    InvalidateDataCacheRange(hal::AddressOf(data), row.entries * 4);
  }
}

// Copies the critical registers with plain register writes, since LoadSectionIntoBank does not
// carry them. It searches the source's runs and not its PIO ranges, from which those registers
// have been cut out.
void CIspHWRegConfigQ8::HWCriticalPathCopy(CIspHWRegConfig* source, uint32_t section) {
  if (source == nullptr || section >= sectionCount_) return;
  CIspHWRegConfigQ8& src = *Q8(source);
  const sSectionRecord& record = src.sections_[section];
  for (uint32_t r = 0; r < record.runCount && r < kRuns; ++r) {
    const uint64_t first = record.runs[r].address - src.spaceBase_;
    const uint64_t last = first + record.runs[r].size - 4;
    // The run must contain the whole block from 0x4000 to 0x403C. One from 0x3000 to 0x5000
    // qualifies and copies all 16 registers; one that starts at 0x4010 does not.
    if (first > kCriticalFirst || last < kCriticalLast) continue;
    for (uint32_t offset = kCriticalFirst; offset <= kCriticalLast; offset += 4)
      SpaceWrite(offset, src.SpaceRead(offset));
  }
}

// Brings what the hardware produced for a section into this shadow: result registers, then result
// tables, then the extra word pairs. Other registers keep the shadow's values. A bank object, an
// index out of range or an empty bank slot makes the call do nothing.
void CIspHWRegConfigQ8::ReadResultFromHW(uint32_t section, uint32_t bank) {
  if (IsHardware() || section >= sectionCount_ || bank >= kHardwareBanks) return;
  CIspHWRegConfig* hardware = pHWBank[bank];
  if (hardware == nullptr || !hardware->IsHardware()) return;
  CIspHWRegConfigQ8& src = *Q8(hardware);
  const wire::sSectionResults& results = wire::SectionResults()[section];
  for (uint32_t i = 0; i < results.count; ++i) {
    const wire::sResultGroup& group = wire::ResultGroups()[results.groups[i]];
    for (uint32_t r = 0; r < group.rangeCount; ++r) {
      const wire::sResultRange& range = group.ranges[r];
      if (range.size < 4) continue;
      for (uint32_t offset = range.offset; offset <= range.last; offset += 4)
        SpaceWrite(offset, src.SpaceRead(offset));
    }
  }
  const wire::sSectionDesc& row = wire::Sections()[section];
  for (uint32_t i = 0; i < row.tableCount; ++i) {
    // The bank's version says nothing about what the hardware has written since, so the copy does
    // not depend on it.
    if (Table(row.tables[i]).result != 0) CopyTableFrom(&src, row.tables[i], true, true);
  }
  for (const ExtraResults& extra : kExtraResults) {
    if (extra.section != section) continue;
    for (uint32_t offset : extra.offsets) SpaceWrite(offset, src.SpaceRead(offset));
  }
}

// Compares two shadows word by word and goes on after a difference. Where there is nothing to
// compare, such as a null source or a bank, the answer is true, while CmpTableFrom and
// CmpSectionFrom answer false.
bool CIspHWRegConfigQ8::CmpSegmentFrom(CIspHWRegConfig* source, uint32_t segment) {
  if (source == nullptr || IsHardware() || source->IsHardware()) return true;
  if (segment >= wire::kSegmentCount) return true;
  CIspHWRegConfigQ8& src = *Q8(source);
  const wire::sSegmentDesc& row = wire::Segments()[segment];
  bool equal = true;
  for (uint32_t offset = row.offset; offset <= row.last; offset += 4) {
    if (SpaceRead(offset) == src.SpaceRead(offset)) continue;
    equal = false;
    KS_delay(0, 1);
  }
  return equal;
}

bool CIspHWRegConfigQ8::CmpTableFrom(CIspHWRegConfig* source, uint32_t table) {
  if (source == nullptr || IsHardware() || source->IsHardware() || table >= tableCount_)
    return false;
  CIspHWRegConfigQ8& src = *Q8(source);
  const wire::sTableDesc& row = Table(table);
  bool equal = true;
  for (uint32_t k = 0; k < row.components; ++k) {
    const uint32_t* mine = ComponentData(table, k);
    const uint32_t* theirs = src.ComponentData(table, k);
    // Two tables without memory count as equal; if only one has data, they differ.
    if (mine == nullptr || theirs == nullptr) return mine == theirs;
    // The spare words after the entries are left out, so differences there do not count.
    for (uint32_t i = 0; i < row.entries; ++i) {
      if (mine[i] == theirs[i]) continue;
      equal = false;
      KS_delay(0, 1);
    }
  }
  return equal;
}

// Compares the segments first and then the tables. Segments with a nonzero skip field take part
// only if all is set.
bool CIspHWRegConfigQ8::CmpSectionFrom(CIspHWRegConfig* source, uint32_t section, bool all) {
  if (source == nullptr || IsHardware() || source->IsHardware() || section >= sectionCount_)
    return false;
  const wire::sSectionDesc& row = wire::Sections()[section];
  bool equal = true;
  for (uint32_t i = 0; i < row.segmentCount; ++i) {
    if (!all && wire::Segments()[row.segments[i]].skip != 0) continue;
    // The call stands before the && so that the remaining segments are still compared after one
    // has differed.
    equal = CmpSegmentFrom(source, row.segments[i]) && equal;
  }
  for (uint32_t i = 0; i < row.tableCount; ++i)
    equal = CmpTableFrom(source, row.tables[i]) && equal;
  return equal;
}

// Splits the words into packets of at most kMaxPacketWords, each led by its header, and returns
// the number of words written. With a limit of n, 2n + 5 words become three packets. It only adds
// to packets, so the caller sets the starting count.
uint32_t CIspHWRegConfigQ8::AppendPackets(uint32_t* out, uint32_t room, uint32_t offset,
                                          const uint32_t* values, uint32_t words, bool increment,
                                          uint32_t& packets) const {
  uint32_t written = 0;
  for (uint32_t done = 0; done < words;) {
    const uint32_t count = std::min<uint32_t>(words - done, pio_dma::kMaxPacketWords);
    // A packet goes in whole or not at all: it needs its header and all its values. A caller that
    // must detect a short buffer has to compare the returned length.
    if (written + 1 + count > room) break;
    PIODMA_PacketHeader_u header{};
    CPIODMA::GeneratebackPIO(count, offset, increment, false, header, kPioBank);
    out[written++] = header.word;
    if (values != nullptr) {
      std::memcpy(out + written, values + done, count * 4);
    } else {
      // Without values, the object's own registers from this offset on are the data.
      for (uint32_t i = 0; i < count; ++i) out[written + i] = SpaceRead(offset + 4 * i);
    }
    written += count;
    done += count;
    // A data port stays at one address for all packets, while a register range moves on by what
    // was just written.
    if (increment) offset += count * 4;
    ++packets;
  }
  return written;
}

namespace {

/// Whether write packets reach the table's ports: its control word and its data port.
bool PacketsReachTable(uint32_t table) {
  return CPIODMA::WritePacketReaches(Table(table).control, 2, true);
}

/// Whether write packets reach every register that a section's packet list writes. Above offset
/// 0x40000 a header would name another register.
bool PacketsReachSection(const wire::sSectionDesc& row) {
  // Each word range must be within reach; one range outside makes the whole section unusable as a
  // packet list.
  for (uint32_t i = 0; i < row.groupCount; ++i) {
    const wire::sGroupDesc& group = wire::Groups()[row.groups[i]];
    for (uint32_t r = 0; r < group.rangeCount; ++r) {
      const wire::sRange& range = group.ranges[r];
      if (!CPIODMA::WritePacketReaches(range.offset, range.size / 4, true)) return false;
    }
  }
  return std::all_of(row.tables, row.tables + row.tableCount, PacketsReachTable);
}

}  // namespace

// Writes the section as a packet list, register groups first and then tables, and returns its
// length in bytes. A return of 0 with no packets means a bad argument or a section out of reach.
uint32_t CIspHWRegConfigQ8::GenSectionPIOCfg(uint32_t section, uint32_t& packets, void* buffer,
                                             uint32_t bytes) {
  packets = 0;
  if (section >= sectionCount_ || buffer == nullptr) return 0;
  // Checked before anything is written, so a refused section leaves the buffer untouched.
  if (!PacketsReachSection(wire::Sections()[section])) {
    VRN_ERROR("%s: section %u lies beyond the reach of write packets", NameGet(), section);
    return 0;
  }
  auto* out = static_cast<uint32_t*>(buffer);
  // Whole words only: a buffer of 10 bytes has room for 2.
  const uint32_t room = bytes / 4;
  uint32_t written = 0;
  const wire::sSectionDesc& row = wire::Sections()[section];
  for (uint32_t i = 0; i < row.groupCount; ++i) {
    const wire::sGroupDesc& group = wire::Groups()[row.groups[i]];
    for (uint32_t r = 0; r < group.rangeCount; ++r) {
      const wire::sRange& range = group.ranges[r];
      written += AppendPackets(out + written, room - written, range.offset, nullptr, range.size / 4,
                               true, packets);
    }
  }
  for (uint32_t i = 0; i < row.tableCount; ++i) {
    uint32_t tablePackets = 0;
    written += GenTablePIOCfg(row.tables[i], tablePackets, out + written, (room - written) * 4) / 4;
    // GenTablePIOCfg resets the counter it is given, so each table counts separately and is added
    // here.
    packets += tablePackets;
  }
  return written * 4;
}

// For each component writes a one-word packet to the control register and then the entries to the
// data port. Played back in this order, the list selects a component before it fills it.
uint32_t CIspHWRegConfigQ8::GenTablePIOCfg(uint32_t table, uint32_t& packets, void* buffer,
                                           uint32_t bytes) {
  packets = 0;
  if (table >= tableCount_ || buffer == nullptr) return 0;
  if (!PacketsReachTable(table)) {
    VRN_ERROR("%s: table %u lies beyond the reach of write packets", NameGet(), table);
    return 0;
  }
  auto* out = static_cast<uint32_t*>(buffer);
  const uint32_t room = bytes / 4;
  uint32_t written = 0;
  const wire::sTableDesc& row = Table(table);
  for (uint32_t k = 0; k < row.components; ++k) {
    // The same words that ComponentControl gives: 0x1010000 for the first of several components
    // and 0x3010000 for the third.
    const uint32_t control =
        row.components == 1 ? reg_config::kRewindOne : reg_config::kRewindFirst + (k << 24);
    written +=
        AppendPackets(out + written, room - written, row.control, &control, 1, false, packets);
    const uint32_t* data = ComponentData(table, k);
    // An object without table memory yields the control packets alone.
    if (data == nullptr) continue;
    written += AppendPackets(out + written, room - written, row.control + 4, data, row.entries,
                             false, packets);
  }
  return written * 4;
}

// Plays a ready-made list, such as one from GenSectionPIOCfg, into the hardware and waits for the
// end. On a shadow it does nothing. The list must have a bus address below 4 GiB, which BusOf
// asserts.
void CIspHWRegConfigQ8::WriteRegisterFromPIOPackets(uint32_t* list, uint32_t words) {
  if (!IsHardware() || list == nullptr || words == 0) return;
  RunPio(list, words);
}

namespace {

/// Words that a hardware bank's dump reads at a time.
constexpr uint32_t kDumpChunkWords = 64;

}  // namespace

// Reads registers in chunks of 64 words, so the stack holds just 256 bytes, and writes each chunk
// to its place in the file. With port set, one offset is read again and again, and the table's own
// index moves on.
void CIspHWRegConfigQ8::DumpWords(CBundle& bundle, uint32_t file, uint32_t fileOffset,
                                  uint32_t offset, uint32_t words, bool port) {
  uint32_t chunk[kDumpChunkWords];
  for (uint32_t done = 0; done < words;) {
    const uint32_t count = std::min(words - done, kDumpChunkWords);
    for (uint32_t i = 0; i < count; ++i)
      chunk[i] = SpaceRead(port ? offset : offset + 4 * (done + i));
    (void)bundle.WriteFile(file, std::as_bytes(std::span(chunk, count)), fileOffset + 4 * done);
    done += count;
  }
}

// Writes the first 64 KiB of the register space and one file per table. Without a bundle it uses
// the shared one that Init made. An object without memory that is not a bank has nothing to dump.
void CIspHWRegConfigQ8::DumpConfig(CBundle* bundle) {
  if (bundle == nullptr) bundle = pDumpBundle;
  if (bundle == nullptr || (space_ == nullptr && !IsHardware())) return;
  constexpr uint32_t kBankDumpBytes = 0x1'0000;
  const uint32_t directory = bundle->CreateDir("Q8Config", CBundle::kNone);
  const uint32_t bankFile = bundle->CreateFile("Bank", kBankDumpBytes, directory, 0);
  if (IsHardware()) {
    DumpWords(*bundle, bankFile, 0, 0, kBankDumpBytes / 4, false);
  } else {
    (void)bundle->WriteFile(bankFile, std::as_bytes(std::span(space_, kBankDumpBytes / 4)));
  }
  for (uint32_t t = 0; t < tableCount_; ++t) {
    const wire::sTableDesc& row = Table(t);
    char name[16];
    std::snprintf(name, sizeof(name), "Table_%d", static_cast<int>(t));
    const uint32_t file = bundle->CreateFile(name, row.bytes, directory, 0);
    for (uint32_t k = 0; k < row.components; ++k) {
      // Components are packed without the spare words that separate them in memory. With 256
      // entries, component 2 starts at byte 2048.
      const uint32_t at = k * row.entries * 4;
      if (IsHardware()) {
        // The bank's own table, read through its ports.
        SpaceWrite(row.control, reg_config::ComponentControl(row, k));
        // This moves the index of the live table, so the bank's control state is not what it was
        // before the dump.
        DumpWords(*bundle, file, at, row.control + 4, row.entries, true);
        continue;
      }
      const uint32_t* data = ComponentData(t, k);
      if (data == nullptr) continue;
      (void)bundle->WriteFile(file, std::as_bytes(std::span(data, row.entries)), at);
    }
    // The tags give a reader the table's shape, which is needed to split the packed file into
    // components again.
    bundle->SetTag(file, 0, t);
    bundle->SetTag(file, 1, row.components);
    bundle->SetTag(file, 2, row.entries);
    bundle->SetTag(file, 3, row.control);
    bundle->SetTag(file, 4, row.result);
  }
  bundle->FlushAll();
}

// Tests the table ports by writing a pattern, reading it back and then writing one value too many.
// It overwrites the contents of each table it visits; result tables are skipped.
void CIspHWRegConfigQ8::CheckTableInfo() {
  // The pattern can never produce this value: a square leaves 0 or 1 when divided by 4, and so
  // does its remainder modulo 128, while 90 leaves 2. Reading 90 thus proves that the extra write
  // was stored there.
  constexpr uint32_t kExtra = 90;
  for (uint32_t t = 0; t < tableCount_; ++t) {
    const wire::sTableDesc& row = Table(t);
    if (row.result != 0) continue;
    for (uint32_t k = 0; k < row.components; ++k) {
      const uint32_t control = reg_config::ComponentControl(row, k);
      WriteRegValue(row.control, control);
      // Entry 12 gets 144 & 127 = 16.
      for (uint32_t j = 0; j < row.entries; ++j) WriteRegValue(row.control + 4, (j * j) & 127);
      // Writing moved the index to the end, so the component is selected again before it is read.
      WriteRegValue(row.control, control);
      for (uint32_t j = 0; j < row.entries; ++j) {
        const uint32_t read = ReadRegValue(row.control + 4), expected = (j * j) & 127;
        if (read == expected) continue;
        InfoPrint("table %d comp %d item %d (0x%x 0x%x)\n", t, k, j, read, expected);
        KS_delay(0, 2);
      }
      // One value past the last entry: a port that wraps puts it at entry 0.
      WriteRegValue(row.control, control);
      for (uint32_t j = 0; j < row.entries; ++j) WriteRegValue(row.control + 4, (j * j) & 127);
      WriteRegValue(row.control + 4, kExtra);
      WriteRegValue(row.control, control);
      const uint32_t first = ReadRegValue(row.control + 4);
      // Reads the remaining entries only to move the index on, so that the next read falls one
      // place past the last entry.
      for (uint32_t j = 1; j < row.entries; ++j) (void)ReadRegValue(row.control + 4);
      if (first == kExtra) continue;
      const uint32_t beyond = ReadRegValue(row.control + 4);
      // The port neither wrapped nor dropped the extra value but kept it behind the last entry,
      // which is reported.
      if (beyond == kExtra) {
        InfoPrint("Extra : table %d Comp %d item %d (0x%x 0x%x)\n", t, k, row.entries, beyond,
                  kExtra);
      }
    }
  }
}
