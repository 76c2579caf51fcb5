// Register and table access of the register shadow. A shadow keeps each table in its own buffer
// and mirrors only the rewound ports into its register space; a hardware bank passes every access
// to the registers. Offsets beyond the register space are dropped (reads give 0): they name no
// register, and the shadow's memory ends there.
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"

#include <algorithm>
#include <cstring>

#include "q6isp/IspEngine/CIspUUId.h"
#include "q6isp/IspEngine/reg_config_layout.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/os/os.h"

namespace wire = q6isp::wire;
using reg_config::Port;
using reg_config::Table;

namespace {

std::optional<uint32_t> SharedRegisterIndex(uint32_t offset) {
  const auto& registers = wire::kSharedControlRegisters;
  const auto* found = std::find(registers.begin(), registers.end(), offset);
  if (found == registers.end()) return std::nullopt;
  return static_cast<uint32_t>(found - registers.begin());
}

}  // namespace

// Offsets count bytes and the shadow is an array of words: 0x10 reads space_[4]. A shadow without
// memory reads as 0.
uint32_t CIspHWRegConfigQ8::SpaceRead(uint32_t offset) const {
  if (offset >= spaceSize_) return 0;
  if (IsHardware()) return hardwareWindow_.read32(offset);
  return space_ != nullptr ? space_[offset / 4] : 0;
}

void CIspHWRegConfigQ8::SpaceWrite(uint32_t offset, uint32_t value) {
  if (offset >= spaceSize_) return;
  if (IsHardware()) {
    hardwareWindow_.write32(offset, value);
  } else if (space_ != nullptr) {
    space_[offset / 4] = value;
  }
}

// The stride counts words: with a stride of 256, component 2 starts at data + 512. Fetch the
// pointer after Unshare, which may move the table to another buffer.
uint32_t* CIspHWRegConfigQ8::ComponentData(uint32_t table, uint32_t component) const {
  uint32_t* data = tables_[table].data;
  return data == nullptr ? nullptr : data + component * reg_config::ComponentStride(Table(table));
}

// The record must already hold a buffer. The wait for a fresh one has no time limit, and setting a
// new version is left to the caller.
void CIspHWRegConfigQ8::ReplaceTableBuffer(uint32_t table, bool keepData) {
  sTableRecord& record = tables_[table];
  CBuffer* fresh = ppTablePool[table]->Get(os::kForever);
  std::span<std::byte> bytes = fresh->DataGet();
  std::memset(bytes.data(), 0, bytes.size());
  auto* data = reinterpret_cast<uint32_t*>(bytes.data() + reg_config::kTableHeaderBytes);
  // Must come before the Release, after which the old buffer may be handed to another user of the
  // pool.
  if (keepData) std::memcpy(data, record.data, reg_config::DataBytes(Table(table)));
  record.buffer->Release();
  record.buffer = fresh;
  record.data = data;
}

// A count of 1 means that no one else holds the buffer, so it is written in place and keeps its
// version.
void CIspHWRegConfigQ8::Unshare(uint32_t table) {
  sTableRecord& record = tables_[table];
  if (record.buffer == nullptr || record.buffer->GetRetain() <= 1) return;
  ReplaceTableBuffer(table, true);
  record.version = pUUId->Take();
}

void CIspHWRegConfigQ8::WriteRegValue(uint32_t offset, uint32_t value) {
  if (IsHardware()) {
    SpaceWrite(offset, value);
    return;
  }
  if (const auto shared = SharedRegisterIndex(offset)) {
    // Kept twice: WritePipeSelToHW sends shared_, while ReadRegValue knows nothing of it and reads
    // the register space.
    shared_[*shared] = value;
    SpaceWrite(offset, value);
    return;
  }
  if (const auto port = reg_config::TablePortOf(offset)) {
    if (port->port == Port::kControl) {
      ControlWrite(port->table, value);
    } else {
      DataPortWrite(port->table, value);
    }
    return;
  }
  SpaceWrite(offset, value);
}

// The index is not checked against the table's size here, so the data port code must test it
// before it touches memory.
void CIspHWRegConfigQ8::ControlWrite(uint32_t table, uint32_t value) {
  sTableRecord& record = tables_[table];
  record.index = value & reg_config::kIndexMask;
  record.increment = (value & reg_config::kIncrement) != 0 ? 1 : 0;
  record.select = value >> reg_config::kSelectShift;
}

// Wraps at the end: in a table of 256 entries, 0 follows 255. An index that a control word set
// beyond the table also returns to 0 after one access.
void CIspHWRegConfigQ8::AdvanceIndex(uint32_t table) {
  sTableRecord& record = tables_[table];
  record.index += 1;
  if (record.index >= Table(table).entries) record.index = 0;
}

void CIspHWRegConfigQ8::DataPortWrite(uint32_t table, uint32_t value) {
  const wire::sTableDesc& row = Table(table);
  sTableRecord& record = tables_[table];
  if (record.data == nullptr) return;
  Unshare(table);
  // A new version also when the buffer was this shadow's alone: a bank that took the old one
  // would skip the table at its next load.
  record.version = pUUId->Take();
  if (record.index < row.entries) {
    // Selection 0 broadcasts: with three components, one write sets the same entry in all three.
    // Selection 2 reaches component 1 alone.
    if (record.select == 0) {
      for (uint32_t k = 0; k < row.components; ++k) ComponentData(table, k)[record.index] = value;
    } else if (record.select <= row.components) {
      ComponentData(table, record.select - 1)[record.index] = value;
    }
  }
  AdvanceIndex(table);
  SyncTableValueToRegSpace(table);
}

// Reading a shadow's data port has an effect: the index advances, so two reads in a row give two
// entries. The control port is rebuilt from the record, because the register space holds only the
// rewound word.
void CIspHWRegConfigQ8::ReadRegValue(uint32_t offset, uint32_t& value) {
  if (IsHardware()) {
    value = SpaceRead(offset);
    return;
  }
  const auto port = reg_config::TablePortOf(offset);
  if (!port) {
    value = SpaceRead(offset);
    return;
  }
  const sTableRecord& record = tables_[port->table];
  if (port->port == Port::kControl) {
    value = record.index | record.increment << 16 | record.select << reg_config::kSelectShift;
    return;
  }
  const wire::sTableDesc& row = Table(port->table);
  const uint32_t component = record.select == 0 ? 0 : record.select - 1;
  const bool valid =
      record.data != nullptr && component < row.components && record.index < row.entries;
  value = valid ? ComponentData(port->table, component)[record.index] : 0;
  AdvanceIndex(port->table);
}

// Shared by the three element widths. A read keeps only the low bits that fit: a stored 0x1234
// comes back as 0x34 in a uint8_t buffer.
template <typename Element>
void CIspHWRegConfigQ8::AccessTableOf(uint32_t table, Element* buffer, uint32_t count,
                                      uint32_t component, uint32_t write) {
  if (table >= tableCount_ || buffer == nullptr) return;
  const wire::sTableDesc& row = Table(table);
  if (IsHardware()) {
    AccessHardwareTable(table, buffer, count, component, write);
    return;
  }
  sTableRecord& record = tables_[table];
  if (record.data == nullptr) return;
  count = std::min(count, row.entries);
  if (write != 0) {
    Unshare(table);
    record.version = pUUId->Take();
    // Component 0 copies the buffer to every component. With three components, 0 gives first 0 and
    // last 2, and 2 gives 1 for both; 4 gives 3, which the loop condition rejects. A table with
    // one component ignores the argument.
    const bool every = row.components > 1 && component == 0;
    const uint32_t first = row.components == 1 || every ? 0 : component - 1;
    const uint32_t last = row.components == 1 || !every ? first : row.components - 1;
    for (uint32_t k = first; k <= last && k < row.components; ++k) {
      uint32_t* data = ComponentData(table, k);
      for (uint32_t i = 0; i < count; ++i) data[i] = static_cast<uint32_t>(buffer[i]);
    }
  } else {
    const uint32_t k = row.components == 1 || component == 0 ? 0 : component - 1;
    if (k < row.components) {
      const uint32_t* data = ComponentData(table, k);
      for (uint32_t i = 0; i < count; ++i) buffer[i] = static_cast<Element>(data[i]);
    }
  }
  SyncTableValueToRegSpace(table);
}

// The control write sets entry 0, the increment flag and the component, and every access after it
// uses the one data port at control + 4. Other users of this table's ports must therefore stay out
// until the loop ends. The count is used as given.
template <typename Element>
void CIspHWRegConfigQ8::AccessHardwareTable(uint32_t table, Element* buffer, uint32_t count,
                                            uint32_t component, uint32_t write) {
  const wire::sTableDesc& row = Table(table);
  const uint32_t control = row.components == 1
                               ? reg_config::kIncrement
                               : reg_config::kIncrement | component << reg_config::kSelectShift;
  SpaceWrite(row.control, control);
  if (write != 0) {
    for (uint32_t i = 0; i < count; ++i)
      SpaceWrite(row.control + 4, static_cast<uint32_t>(buffer[i]));
    // The bank's table now matches no shadow's, so its record takes a number that none of them has
    // and a later load is not skipped.
    tables_[table].version = pUUId->Take();
  } else {
    for (uint32_t i = 0; i < count; ++i)
      buffer[i] = static_cast<Element>(SpaceRead(row.control + 4));
  }
}

// The fourth argument (a start entry in some callers) is not used: every access works from entry
// 0 of its component.
void CIspHWRegConfigQ8::AccessTable(uint32_t table, uint32_t* buffer, uint32_t count,
                                    uint32_t /*unused*/, uint32_t component, uint32_t write) {
  AccessTableOf(table, buffer, count, component, write);
}

void CIspHWRegConfigQ8::AccessTable(uint32_t table, uint16_t* buffer, uint32_t count,
                                    uint32_t /*unused*/, uint32_t component, uint32_t write) {
  AccessTableOf(table, buffer, count, component, write);
}

void CIspHWRegConfigQ8::AccessTable(uint32_t table, uint8_t* buffer, uint32_t count,
                                    uint32_t /*unused*/, uint32_t component, uint32_t write) {
  AccessTableOf(table, buffer, count, component, write);
}

// Mirrors the table as a rewound port, with the first word of component 0 behind it. SpaceWrite is
// used because WriteRegValue would route both writes to the port code, which would change the
// record and, through DataPortWrite, call this method again.
void CIspHWRegConfigQ8::SyncTableValueToRegSpace(uint32_t table) {
  if (IsHardware() || table >= tableCount_) return;
  const wire::sTableDesc& row = Table(table);
  SpaceWrite(row.control, reg_config::RewindWord(row));
  const uint32_t* data = ComponentData(table, 0);
  SpaceWrite(row.control + 4, data != nullptr ? data[0] : 0);
}

void CIspHWRegConfigQ8::SyncWholeSectionTableValueToRegSpace(uint32_t section) {
  if (IsHardware() || section >= sectionCount_) return;
  const wire::sSectionDesc& row = wire::Sections()[section];
  for (uint32_t i = 0; i < row.tableCount; ++i) SyncTableValueToRegSpace(row.tables[i]);
}

bool CIspHWRegConfigQ8::IsMemConfigReg(uint32_t offset) {
  const auto port = reg_config::TablePortOf(offset);
  return port && port->port == Port::kControl;
}

// A bank gives the address of the control port, a shadow that of its first data word in memory,
// which changes when the table's buffer is replaced.
uint64_t CIspHWRegConfigQ8::GetTableBaseAddress(uint32_t table) {
  if (table >= tableCount_) return 0;
  if (IsHardware()) return spaceBase_ + Table(table).control;
  return reinterpret_cast<uintptr_t>(tables_[table].data);
}

// Section 0 is settled by its upper bound, so the search skips segment 0. Both bounds of a segment
// are inclusive.
uint32_t CIspHWRegConfigQ8::GetSectionIdFromOffset(uint32_t offset) {
  if (offset <= wire::kSectionZeroLast) return 0;
  const auto segments = wire::Segments();
  for (uint32_t s = 1; s < wire::kSegmentCount; ++s) {
    if (segments[s].offset <= offset && segments[s].last >= offset) return segments[s].section;
  }
  return 0xFFFF'FFFF;
}

// The list holds pairs of offset and value, replayed in order through WriteRegValue, so a control
// word followed by data words can load a table. A size of 20 bytes gives 20 / 4 / 2 = 2 pairs, and
// the odd word at the end is ignored.
void CIspHWRegConfigQ8::LoadRegisterSettings(const uint32_t* list, uint32_t bytes) {
  if (list == nullptr) return;
  const uint32_t pairs = bytes / 4 / 2;
  for (uint32_t i = 0; i < pairs; ++i) WriteRegValue(list[2 * i], list[2 * i + 1]);
}

void CIspHWRegConfigQ8::ResetSection(uint32_t section) {
  auto* defaults = static_cast<CIspHWRegConfigQ8*>(pDefaultHWRegValue);
  if (IsHardware() || section >= sectionCount_ || defaults == nullptr || defaults == this ||
      defaults->IsHardware() || space_ == nullptr || defaults->space_ == nullptr)
    return;
  const wire::sSectionDesc& row = wire::Sections()[section];
  for (uint32_t i = 0; i < row.segmentCount; ++i) {
    const wire::sSegmentDesc& segment = wire::Segments()[row.segments[i]];
    if (segment.skip != 0) continue;
    std::memcpy(space_ + segment.offset / 4, defaults->space_ + segment.offset / 4, segment.size);
  }
  // New versions throughout: a bank or shadow that took the old ones would skip the defaults.
  for (uint32_t i = 0; i < row.groupCount; ++i) groups_[row.groups[i]].version = pUUId->Take();
  for (uint32_t i = 0; i < row.tableCount; ++i) {
    const uint32_t t = row.tables[i];
    if (tables_[t].data == nullptr || defaults->tables_[t].data == nullptr) continue;
    // Takes a private buffer first, or the defaults would also overwrite the table of every shadow
    // that shares it.
    Unshare(t);
    std::memcpy(tables_[t].data, defaults->tables_[t].data, reg_config::DataBytes(Table(t)));
    tables_[t].version = pUUId->Take();
  }
}

// Hands its number to the section-wide operation, as every caller expects.
void CIspHWRegConfigQ8::ResetTableCfg(uint32_t n) { SyncWholeSectionTableValueToRegSpace(n); }

// The values come from this object's shared_, not from its register space, and only the registers
// listed for the section are sent.
void CIspHWRegConfigQ8::WritePipeSelToHW(uint32_t section, uint32_t bank) {
  if (section >= sectionCount_ || bank >= kHardwareBanks || pHWBank[bank] == nullptr) return;
  const wire::SectionSharedRegisters& carried = wire::kSectionSharedRegisters[section];
  for (uint32_t i = 0; i < carried.count; ++i) {
    const uint32_t index = carried.registers[i];
    pHWBank[bank]->WriteRegValue(wire::kSharedControlRegisters[index], shared_[index]);
  }
}

// The range only grows: from clean, marking 0x100 to 0x10C and then 0x80 to 0x84 leaves 0x80 to
// 0x10C, with the unmarked registers between them included.
void CIspHWRegConfigQ8::MarkDirty(uint32_t first, uint32_t last) {
  sSectionRecord& record = sections_[0];
  record.dirtyLow = std::min(record.dirtyLow, first);
  record.dirtyHigh = std::max(record.dirtyHigh, last);
}

// Which group versions to renew is read from the group row numbered as the section: each of its
// ranges that overlaps the dirty range renews the group record of the range's position.
void CIspHWRegConfigQ8::UpdatePartVer(uint32_t section) {
  if (section >= sectionCount_) return;
  sSectionRecord& record = sections_[section];
  // A clean record has low 0xFFFFFFFF and high 0, so nothing was marked since the last call.
  if (record.dirtyHigh < record.dirtyLow) return;
  const wire::sGroupDesc& row = wire::Groups()[std::min<uint32_t>(section, kGroups - 1)];
  const uint32_t groups = wire::Sections()[section].groupCount;
  for (uint32_t g = 0; g < groups; ++g) {
    for (uint32_t k = 0; k < row.rangeCount && k < kGroups; ++k) {
      const wire::sRange& range = row.ranges[k];
      if (range.offset <= record.dirtyHigh && range.last >= record.dirtyLow)
        groups_[k].version = pUUId->Take();
    }
  }
  record.dirtyLow = kClean;
  record.dirtyHigh = 0;
}

// Fresh numbers make the section and its tables differ from every record they were copied to or
// from, so a later transfer cannot take them for already done.
void CIspHWRegConfigQ8::PowerOffSection(uint32_t section) {
  if (section >= sectionCount_) return;
  sections_[section].version = pUUId->Take();
  const wire::sSectionDesc& row = wire::Sections()[section];
  for (uint32_t i = 0; i < row.tableCount; ++i) tables_[row.tables[i]].version = pUUId->Take();
}

void CIspHWRegConfigQ8::PowerOnSection(uint32_t section) {
  InfoPrint("Section %d is Powered On now\n", section);
}

// Bit 4 of the status register picks the context: when it is clear, the words at context + 0 and +
// 8 are zeroed, when set, those at + 4 and + 12. The partner is cleared in the same set, chosen by
// this DMA's status and not by its own.
void CIspHWRegConfigQ8::cmpnDmaCntxtReset(eCmpnDMAIdx dma, eRegisterBank bank) {
  constexpr uint32_t kPartnered = 7;
  constexpr uint32_t kSecondContext = 1u << 4;
  if (dma >= kPartnered || bank >= kHardwareBanks || pHWBank[bank] == nullptr) return;
  CIspHWRegConfig& hardware = *pHWBank[bank];
  const wire::sCmpnDmaDesc& row = wire::CmpnDmas()[dma];
  const uint32_t set = (hardware.ReadRegValue(row.status) & kSecondContext) != 0 ? 4 : 0;
  auto clear = [&](const wire::sCmpnDmaDesc& r) {
    hardware.WriteRegValue(r.context + set, 0);
    hardware.WriteRegValue(r.context + set + 8, 0);
  };
  clear(row);
  if (row.partner != wire::kNoPartner) clear(wire::CmpnDmas()[row.partner]);
}

// Clears the stream field only while it still holds dsid, so another stream's number survives.
// With dsid 0x12 the word 0x00051203 becomes 0x00050003; with dsid 0x13 nothing is written.
void CIspHWRegConfigQ8::cmpnDmaDsidReset(eCmpnDMAIdx dma, eRegisterBank bank, uint32_t dsid) {
  constexpr uint32_t kStreamShift = 8, kStreamMask = 0xFF00;
  if (dma >= wire::kCmpnDmaCount || bank >= kHardwareBanks || pHWBank[bank] == nullptr) return;
  CIspHWRegConfig& hardware = *pHWBank[bank];
  const uint32_t offset = wire::CmpnDmas()[dma].streamId;
  const uint32_t word = hardware.ReadRegValue(offset);
  if (((word & kStreamMask) >> kStreamShift) == dsid)
    hardware.WriteRegValue(offset, word & ~kStreamMask);
}

void CIspHWRegConfigQ8::DumpSectionRegister(uint32_t section) {
  if (section >= sectionCount_) return;
  const wire::sSectionDesc& row = wire::Sections()[section];
  for (uint32_t i = 0; i < row.segmentCount; ++i) {
    const wire::sSegmentDesc& segment = wire::Segments()[row.segments[i]];
    for (uint32_t offset = segment.offset; offset <= segment.last; offset += 4) {
      InfoPrint("0x%05x = 0x%08x\n", offset, ReadRegValue(offset));
      KS_delay(0, 2);
    }
  }
}

// Works through the table's own ports, so on a shadow the previous index and selection are lost.
// Each entry must be read exactly once, since the read itself moves the port to the next one.
void CIspHWRegConfigQ8::DumpTableRegister(uint32_t table) {
  if (table >= tableCount_) return;
  const wire::sTableDesc& row = Table(table);
  for (uint32_t k = 0; k < row.components; ++k) {
    WriteRegValue(row.control, reg_config::ComponentControl(row, k));
    for (uint32_t i = 0; i < row.entries; ++i) {
      InfoPrint("table %u comp %u [%u] = 0x%08x\n", table, k, i, ReadRegValue(row.control + 4));
      KS_delay(0, 2);
    }
  }
}
