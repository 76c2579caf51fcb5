// Each check reads through SectionRecord, which answers nothing for a record that does not lie
// wholly within its section, so a check fails rather than read outside.
#include "ombrelfw/bryx/ombrelEngine/program/CProgramVerifier.h"

#include <array>

#include "ombrelfw/wire/task_descriptor.h"

namespace ombrel {
namespace {

using namespace wire;
using Bytes = CProgramVerifier::Bytes;

constexpr uint64_t kMaxGenericType = 5;
/// Device addresses in programs are 32-bit.
constexpr uint64_t kAddressSpace = uint64_t{1} << 32;

/// The offset of entry `i` of a table of `Entry` records after the section's count.
template <typename Entry>
constexpr uint64_t EntryOffset(uint64_t i) {
  return kListEntries + i * sizeof(Entry);
}

/// Whether a table of `count` entries fits, after its count, in `size` bytes.
template <typename Entry>
constexpr bool TableFits(uint64_t count, uint64_t size) {
  return EntryOffset<Entry>(count) <= size;
}

bool Present(const sCBryxBufferDescriptor& descriptor) {
  return descriptor.buffer != 0 && descriptor.valid();
}

std::optional<sCBryxCmdProgramOperationProperty> Operation(Bytes section, uint32_t i) {
  return SectionRecord<sCBryxCmdProgramOperationProperty>(
      section, EntryOffset<sCBryxCmdProgramOperationProperty>(i));
}

std::optional<TdPropEntry> TdProperty(Bytes section, uint32_t i) {
  return SectionRecord<TdPropEntry>(section, EntryOffset<TdPropEntry>(i));
}

std::optional<sCBryxBufferDescriptor> GenericBuffer(Bytes section, uint32_t i) {
  return SectionRecord<sCBryxBufferDescriptor>(
      section,
      sizeof(sCBryxCmdProgramGenericSection) + uint64_t{i} * sizeof(sCBryxBufferDescriptor));
}

/// Entries {offset, size} in order, none overlapping its predecessor, all within `limit`.
template <typename Entry>
bool OrderedWithin(Bytes section, uint32_t count, uint64_t limit,
                   std::pair<uint64_t, uint64_t> (*extent)(const Entry&)) {
  uint64_t previous_end = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const auto entry = SectionRecord<Entry>(section, EntryOffset<Entry>(i));
    if (!entry) return false;
    const auto [offset, size] = extent(*entry);
    if (offset < previous_end || !base::Fits(offset, size, limit)) return false;
    previous_end = offset + size;
  }
  return true;
}

std::pair<uint64_t, uint64_t> ExtentOf(const sCBryxCmdProgramProcedureProperty& entry) {
  return {entry.offset, entry.size};
}
std::pair<uint64_t, uint64_t> ExtentOf(const KernelPropEntry& entry) {
  return {entry.offset, entry.size};
}
std::pair<uint64_t, uint64_t> ExtentOf(const TdPropEntry& entry) {
  return {entry.offset, entry.len};
}

Bytes ItemOf(Bytes procedure, const sCBryxCmdProgramProcedureProperty& entry) {
  return procedure.subspan(entry.offset, entry.size);
}

std::optional<uint32_t> ItemType(Bytes item) {
  const auto type = SectionRecord<Le<uint32_t>>(item, offsetof(ProcedureItem, type));
  if (!type) return std::nullopt;
  return type->get();
}

/// The operation index of an engine procedure, if the item holds it.
std::optional<uint32_t> OperationIndexOf(Bytes item) {
  const auto head = SectionRecord<ProcedureItem>(item, 0);
  if (!head) return std::nullopt;
  const auto index =
      SectionRecord<Le<uint32_t>>(item, kOperationIndexBias + uint64_t{head->eventMaskOffset});
  if (!index) return std::nullopt;
  return index->get();
}

/// A procedure item holds the fields that set-up reads of it.
bool ItemFieldsFit(Bytes item) {
  const auto type = ItemType(item);
  if (!type) return false;
  return *type != ProcedureItem::kEngine || OperationIndexOf(item).has_value();
}

std::optional<sCBryxCmdProgramProcedureProperty> ProcedureEntry(Bytes section, uint32_t i) {
  return SectionRecord<sCBryxCmdProgramProcedureProperty>(
      section, EntryOffset<sCBryxCmdProgramProcedureProperty>(i));
}

/// The TD's header fits in its length: 28 bytes, or 32 with the eighth word.
bool TdHeaderFits(Bytes td, const TdPropEntry& property) {
  const auto header = TdHeaderAt(td, property.offset);
  if (!header || property.len < kShortTdHeader) return false;
  return !hdr4::kTDE.in(header->Hdr4) || property.len >= sizeof(ombrel_TD_HEADER_t);
}

/// Whether every register record of the TD names registers inside the register image and keeps
/// its data words inside the TD: the engine's parser stops the firmware on the first and refuses
/// the second, and the host's TDs must be refused before either.
bool TdRecordsFit(Bytes td, const TdPropEntry& property) {
  const Bytes bytes = td.subspan(property.offset, property.len);
  const auto header = TdHeaderAt(td, property.offset);
  size_t position = hdr4::kTDE.in(header->Hdr4) ? sizeof(ombrel_TD_HEADER_t) : kShortTdHeader;
  while (position + sizeof(uint32_t) <= bytes.size()) {
    const uint32_t command = *SectionRecord<Le<uint32_t>>(bytes, position);
    const uint64_t index = td_record::kWordIndex.in(command);
    const uint64_t words = td_record::kWordsMinusOne.in(command) + 1;
    if (position + sizeof(uint32_t) * (1 + words) > bytes.size()) return false;
    if (index + words > kRegisterWords) return false;
    position += sizeof(uint32_t) * (1 + words);
  }
  return true;
}

}  // namespace

bool CProgramVerifier::verifyProgramSection(const Load& load, const vrn::AddressRange& window) {
  const std::array<const Descriptor*, 7> sections = {
      &load.genericSection,   &load.kernelSection,     &load.tdSection,    &load.operationSection,
      &load.procedureSection, &load.kernelPropSection, &load.tdPropSection};
  for (const Descriptor* section : sections) {
    const bool empty = section->buffer == 0 && section->size == 0;
    const uint64_t end = uint64_t{section->buffer} + section->size;
    if (empty) continue;
    if (end > kAddressSpace || !window.Contains(hal::Address(section->buffer), section->size))
      return false;
  }
  return true;
}

bool CProgramVerifier::verifyGenericSection(Bytes section) {
  const auto header = SectionRecord<sCBryxCmdProgramGenericSection>(section, 0);
  if (!header || header->format != sCBryxCmdProgramGenericSection::kFormat) return false;
  if (header->second > sCBryxCmdProgramGenericSection::kMaxSecond) return false;
  const uint32_t count = header->totalBufferNbr;
  if (count < 1 || count > maxGenericBuffers) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const auto buffer = GenericBuffer(section, i);
    if (!buffer || !buffer->valid() || buffer->type > kMaxGenericType) return false;
  }
  return true;
}

bool CProgramVerifier::verifyOperationSection(Bytes section) {
  const auto count = SectionCount<sCBryxCmdProgramOperationSectionListHeader>(section);
  if (!count || *count > maxOperationPerProgram) return false;
  if (!TableFits<sCBryxCmdProgramOperationProperty>(*count, section.size())) return false;
  for (uint32_t i = 0; i < *count; ++i) {
    const auto op = Operation(section, i);
    if (op->type > sCBryxCmdProgramOperationProperty::kMaxType) return false;
    if (op->type != sCBryxCmdProgramOperationProperty::kEngine) continue;
    if (op->ombrel.limited > 8 || op->ombrel.barCount > maxBarsPerOperation) return false;
    for (uint32_t k = 0; k < op->ombrel.barCount; ++k) {
      if (op->ombrel.bars[k].barIndex >= maxBarsPerOperation) return false;
    }
  }
  return true;
}

bool CProgramVerifier::verifyProcedureSection(Bytes section) {
  const auto count = SectionCount<sCBryxCmdProgramProcedureSectionListHeader>(section);
  if (!count || *count > maxProcPerProgram) return false;
  if (!TableFits<sCBryxCmdProgramProcedureProperty>(*count, section.size())) return false;
  if (!OrderedWithin<sCBryxCmdProgramProcedureProperty>(section, *count, section.size(), ExtentOf))
    return false;
  for (uint32_t i = 0; i < *count; ++i) {
    if (!ItemFieldsFit(ItemOf(section, *ProcedureEntry(section, i)))) return false;
  }
  return true;
}

bool CProgramVerifier::verifyKernelPropSection(Bytes section) {
  const auto count = SectionCount<sCBryxCmdProgramKernelSectionListHeader>(section);
  if (!count || !TableFits<KernelPropEntry>(*count, section.size())) return false;
  return OrderedWithin<KernelPropEntry>(section, *count, section.size(), ExtentOf);
}

bool CProgramVerifier::verifyTdSection(Bytes tdProp, Bytes td) {
  const auto count = SectionCount<sCBryxCmdProgramTDSectionListHeader>(tdProp);
  if (!count || !TableFits<TdPropEntry>(*count, tdProp.size())) return false;
  if (!OrderedWithin<TdPropEntry>(tdProp, *count, td.size(), ExtentOf)) return false;
  for (uint32_t k = 0; k < *count; ++k) {
    const TdPropEntry property = *TdProperty(tdProp, k);
    if (!TdHeaderFits(td, property) || !TdRecordsFit(td, property)) return false;
  }
  return true;
}

bool CProgramVerifier::verifySetupBounds(const Load& load, const ProgramSections& sections) {
  if (sections.generic.empty() || sections.td.empty() || sections.tdProp.empty()) return false;
  if (!load.operationSection.valid() || sections.operation.empty()) return false;
  if (!load.procedureSection.valid() || sections.procedure.empty()) return false;
  if (!verifyOperationSection(sections.operation) || !verifyProcedureSection(sections.procedure))
    return false;
  if (!verifyTdSection(sections.tdProp, sections.td)) return false;

  // Set-up turns a count of 0 operations into 1, and makes a single operation span all TDs.
  const uint32_t tds = *SectionCount<sCBryxCmdProgramTDSectionListHeader>(sections.tdProp);
  const uint32_t operations = std::max<uint32_t>(
      *SectionCount<sCBryxCmdProgramOperationSectionListHeader>(sections.operation), 1);
  if (tds == 0 || !Operation(sections.operation, operations - 1)) return false;
  if (operations > 1) {
    for (uint32_t i = 0; i < operations; ++i) {
      const auto op = Operation(sections.operation, i);
      if (op->type != sCBryxCmdProgramOperationProperty::kEngine) continue;
      if (op->ombrel.firstTd > op->ombrel.lastTd || op->ombrel.lastTd >= tds) return false;
    }
    const uint32_t procedures =
        *SectionCount<sCBryxCmdProgramProcedureSectionListHeader>(sections.procedure);
    for (uint32_t i = 0; i < procedures; ++i) {
      const Bytes item = ItemOf(sections.procedure, *ProcedureEntry(sections.procedure, i));
      if (ItemType(item) == ProcedureItem::kEngine && *OperationIndexOf(item) >= operations)
        return false;
    }
  }
  return true;
}

bool CProgramVerifier::verifyTDs(Bytes tdProp, Bytes td, Bytes operation) {
  const auto operations = SectionCount<sCBryxCmdProgramOperationSectionListHeader>(operation);
  const auto tds = SectionCount<sCBryxCmdProgramTDSectionListHeader>(tdProp);
  if (!operations || !tds) return false;
  for (uint32_t i = 0; i < *operations; ++i) {
    const auto op = Operation(operation, i);
    if (!op) return false;
    if (op->type != sCBryxCmdProgramOperationProperty::kEngine) continue;
    const uint32_t first = op->ombrel.firstTd, last = op->ombrel.lastTd;
    if (first > last || last >= *tds) return false;
    std::optional<ombrel_TD_HEADER_t> previous;
    for (uint32_t k = first; k <= last; ++k) {
      const auto property = TdProperty(tdProp, k);
      if (!property) return false;
      const auto header = TdHeaderAt(td, property->offset);
      if (!header) return false;
      const uint32_t task_id = hdr0::kTaskId.in(header->Hdr0);
      if (task_id != property->taskId || task_id != k - first) return false;
      if (previous) {
        if (previous->Hdr5 != property->offset) return false;
        if (uint64_t{hdr1::kNextSize.in(previous->Hdr1)} * 4 + 4 != property->len) return false;
      }
      previous = header;
    }
  }
  return true;
}

bool CProgramVerifier::checkBarEachOmbrelOp(const sCBryxCmdProgramOperationOMBRELProperty& op,
                                            Bytes generic, const Descriptor& td,
                                            const Descriptor* kernel) {
  if (op.barCount > maxBarsPerOperation) return false;
  const auto header = SectionRecord<sCBryxCmdProgramGenericSection>(generic, 0);
  if (!header || header->totalBufferNbr > maxGenericBuffers) return false;
  for (uint32_t k = 0; k < op.barCount; ++k) {
    if (op.bars[k].barIndex >= maxBarsPerOperation) return false;
    const uint32_t wanted = op.bars[k].bufIdx;
    int matches = (kernel != nullptr && wanted == kernel->bufIdx) + (wanted == td.bufIdx);
    for (uint32_t j = 0; j < header->totalBufferNbr; ++j) {
      const auto buffer = GenericBuffer(generic, j);
      if (!buffer || !buffer->valid()) return false;  // generic->buffers[j].valid
      matches += buffer->bufIdx == wanted;
    }
    if (matches != 1) return false;
  }
  return true;
}

bool CProgramVerifier::verifyBAR(const Load& load, const ProgramSections& sections) {
  if (!Present(load.operationSection) || !Present(load.genericSection)) return false;
  const auto header = SectionRecord<sCBryxCmdProgramGenericSection>(sections.generic, 0);
  if (!header || header->totalBufferNbr == 0) return false;
  if (!load.tdSection.valid() || load.tdSection.size == 0) return false;
  const Descriptor* kernel = nullptr;
  if (load.kernelSection.valid()) {
    if (load.kernelSection.size == 0) return false;
    kernel = &load.kernelSection;
  }
  const auto operations =
      SectionCount<sCBryxCmdProgramOperationSectionListHeader>(sections.operation);
  if (!operations) return false;
  for (uint32_t i = 0; i < *operations; ++i) {
    const auto op = Operation(sections.operation, i);
    if (!op) return false;
    if (op->type != sCBryxCmdProgramOperationProperty::kEngine) continue;
    if (!checkBarEachOmbrelOp(op->ombrel, sections.generic, load.tdSection, kernel)) return false;
  }
  return true;
}

bool CProgramVerifier::verifyProgram(const Load& load, const ProgramSections& sections) {
  for (const Descriptor* section : {&load.genericSection, &load.tdSection, &load.tdPropSection,
                                    &load.operationSection, &load.procedureSection}) {
    if (!Present(*section)) return false;
  }
  if (!verifyGenericSection(sections.generic)) return false;
  if (!verifyOperationSection(sections.operation)) return false;
  if (!verifyProcedureSection(sections.procedure)) return false;
  if (load.kernelPropSection.valid() &&
      (load.kernelPropSection.buffer == 0 || !verifyKernelPropSection(sections.kernelProp)))
    return false;
  if (load.kernelSection.valid() && load.kernelSection.buffer == 0) return false;
  if (!verifyTdSection(sections.tdProp, sections.td)) return false;
  if (!verifyTDs(sections.tdProp, sections.td, sections.operation)) return false;
  return verifyBAR(load, sections);
}

bool CProgramVerifier::verifyProcedure(const Load& load, Bytes generic,
                                       const sCBryxCmdProcedureCall& call) {
  const uint32_t count = call.nbfOfbuffers;
  if (count < 1 || count > maxOmbrelIpcProgCallBufNbr) return false;
  const auto header = SectionRecord<sCBryxCmdProgramGenericSection>(generic, 0);
  if (load.genericSection.buffer == 0 || !header || header->totalBufferNbr == 0) return false;
  const uint32_t generic_count = std::min<uint32_t>(header->totalBufferNbr, maxGenericBuffers);
  for (uint32_t i = 0; i < count; ++i) {
    const Descriptor& buffer = call.buffers[i];
    if (!buffer.valid() || buffer.size == 0) return false;
    if (buffer.bufIdx == load.tdSection.bufIdx) return false;
    if (load.kernelSection.valid() && buffer.bufIdx == load.kernelSection.bufIdx) return false;
    std::optional<Descriptor> bound;
    for (uint32_t j = 0; j < generic_count; ++j) {
      const auto candidate = GenericBuffer(generic, j);
      if (!candidate) return false;
      if (candidate->bufIdx != buffer.bufIdx) continue;
      if (bound) return false;
      bound = candidate;
    }
    if (!bound || !bound->valid() || bound->size < 1 || bound->size > buffer.size) return false;
  }
  return true;
}

}  // namespace ombrel
