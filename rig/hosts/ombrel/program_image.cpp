#include "rig/hosts/ombrel/program_image.h"

#include <cstring>

#include "ombrelfw/wire/engine_model.h"

namespace rig::ombrel {
namespace {

template <typename Record>
void Put(std::vector<std::byte>& bytes, size_t offset, const Record& record) {
  if (bytes.size() < offset + sizeof(Record)) bytes.resize(offset + sizeof(Record));
  std::memcpy(bytes.data() + offset, &record, sizeof(Record));
}

sCBryxBufferDescriptor Buffer(uint32_t index, uint32_t type, uint32_t size) {
  return {.flags = sCBryxBufferDescriptor::kValid, .bufIdx = index, .type = type, .size = size};
}

std::vector<std::byte> GenericOfP() {
  std::vector<std::byte> bytes;
  sCBryxCmdProgramGenericSection header{};
  header.format = sCBryxCmdProgramGenericSection::kFormat;
  header.totalBufferNbr = 2;
  Put(bytes, 0, header);
  Put(bytes, sizeof(header), Buffer(p::kInput, 0, p::kIoSize));
  Put(bytes, sizeof(header) + sizeof(sCBryxBufferDescriptor), Buffer(p::kOutput, 1, p::kIoSize));
  return bytes;
}

/// TD j runs the engine model's toy operation over its quarter of the buffers: one record writes
/// the operation's offset and length. The rest of the TD is records that write 0 to word 0.
std::vector<std::byte> TdsOfP() {
  namespace toy = toy_operation;
  constexpr uint32_t kQuarter = p::kIoSize / p::kTds;
  std::vector<std::byte> bytes((p::kTds - 1) * p::kTdStride + p::kTdLength);
  for (uint32_t j = 0; j < p::kTds; ++j) {
    const bool last = j + 1 == p::kTds;
    ombrel_TD_HEADER_t header{};
    header.Hdr0 = hdr0::kTaskId.with(0u, j);
    header.Hdr1 = last ? 0u : hdr1::kNextSize.with(0u, p::kTdLength / 4 - 1);
    header.Hdr3 = hdr3::kEventEnables.with(0u, hdr3::kEdgeEvents);
    header.Hdr5 = last ? 0 : (j + 1) * p::kTdStride;
    header.Hdr6 = hdr6::kENE.with(0u, EnabledEngines(0));
    const size_t at = j * p::kTdStride;
    std::memcpy(bytes.data() + at, &header, kShortTdHeader);
    static_assert(toy::kLengthWord == toy::kOffsetWord + 1);
    const uint32_t command =
        td_record::kWordIndex.with(0u, toy::kOffsetWord) | td_record::kWordsMinusOne.with(0u, 1);
    Put(bytes, at + kShortTdHeader, Le<uint32_t>(command));
    Put(bytes, at + kShortTdHeader + 4, Le<uint32_t>(j * kQuarter));
    Put(bytes, at + kShortTdHeader + 8, Le<uint32_t>(kQuarter));
  }
  return bytes;
}

std::vector<std::byte> OperationOfP() {
  std::vector<std::byte> bytes;
  Put(bytes, 0, sCBryxCmdProgramOperationSectionListHeader{1});
  sCBryxCmdProgramOperationProperty op{};
  op.type = sCBryxCmdProgramOperationProperty::kEngine;
  op.ombrel.firstTd = 0;
  op.ombrel.lastTd = p::kTds - 1;
  op.ombrel.barCount = 4;
  const uint32_t bound[] = {p::kTd, p::kKernel, p::kInput, p::kOutput};
  for (uint32_t k = 0; k < 4; ++k) op.ombrel.bars[k] = {k, bound[k]};
  Put(bytes, kListEntries, op);
  return bytes;
}

std::vector<std::byte> ProcedureOfP() {
  constexpr uint32_t kItemOffset = 12, kEventMaskOffset = 8;
  std::vector<std::byte> bytes;
  Put(bytes, 0, sCBryxCmdProgramProcedureSectionListHeader{1});
  ProcedureItem item{
      .type = ProcedureItem::kEngine, .nbrOfEventMask = 1, .eventMaskOffset = kEventMaskOffset};
  Put(bytes, kListEntries, sCBryxCmdProgramProcedureProperty{kItemOffset, sizeof(item) + 4});
  Put(bytes, kItemOffset, item);
  Put(bytes, kItemOffset + kOperationIndexBias + kEventMaskOffset, Le<uint32_t>(0));
  return bytes;
}

std::vector<std::byte> TdPropOfP() {
  std::vector<std::byte> bytes;
  Put(bytes, 0, sCBryxCmdProgramTDSectionListHeader{p::kTds});
  for (uint32_t j = 0; j < p::kTds; ++j) {
    Put(bytes, kListEntries + j * sizeof(TdPropEntry),
        TdPropEntry{.taskId = j, .offset = j * p::kTdStride, .len = p::kTdLength});
  }
  return bytes;
}

/// One entry, whose extent lies in the section after the table.
std::vector<std::byte> KernelPropOfP() {
  constexpr uint32_t kPayload = kListEntries + sizeof(KernelPropEntry), kPayloadSize = 16;
  std::vector<std::byte> bytes(kPayload + kPayloadSize);
  Put(bytes, 0, sCBryxCmdProgramKernelSectionListHeader{1});
  Put(bytes, kListEntries, KernelPropEntry{.offset = kPayload, .size = kPayloadSize});
  return bytes;
}

/// Synthetic weights.
std::vector<std::byte> KernelOfP() {
  std::vector<std::byte> bytes(p::kKernelSize);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::byte(0xA5 ^ (i * 7));
  return bytes;
}

constexpr uint32_t RoundUp(uint32_t value, uint32_t step) {
  return (value + step - 1) / step * step;
}

}  // namespace

ProgramImage ProgramP() {
  return {.generic = GenericOfP(),
          .kernel = KernelOfP(),
          .td = TdsOfP(),
          .operation = OperationOfP(),
          .procedure = ProcedureOfP(),
          .kernelProp = KernelPropOfP(),
          .tdProp = TdPropOfP()};
}

std::span<std::byte> PlacedProgram::Section(const sCBryxBufferDescriptor& descriptor) {
  return std::span(bytes).subspan(descriptor.buffer - base, descriptor.size);
}

PlacedProgram Place(const ProgramImage& image, uint32_t base) {
  PlacedProgram placed{.base = base};
  const auto place = [&](sCBryxBufferDescriptor& descriptor, const std::vector<std::byte>& bytes,
                         uint32_t index, uint32_t type) {
    const uint32_t at = RoundUp(placed.bytes.size(), 64);
    placed.bytes.resize(at + bytes.size());
    std::memcpy(placed.bytes.data() + at, bytes.data(), bytes.size());
    descriptor = Buffer(index, type, bytes.size());
    descriptor.buffer = base + at;
  };
  sCBryxCmdProgramLoad& load = placed.load;
  load.header.id = CBRYX_CMD_LOAD_PROGRAM;
  place(load.genericSection, image.generic, p::kGeneric, 4);
  place(load.kernelSection, image.kernel, p::kKernel, 3);
  place(load.tdSection, image.td, p::kTd, 4);
  place(load.operationSection, image.operation, p::kOperation, 4);
  place(load.procedureSection, image.procedure, p::kProcedure, 4);
  place(load.kernelPropSection, image.kernelProp, p::kKernelProp, 4);
  place(load.tdPropSection, image.tdProp, p::kTdProp, 4);
  return placed;
}

sCBryxCmdProcedureCall CallOfP(uint32_t program, uint32_t process, uint32_t input, uint32_t output,
                               uint32_t priority, uint64_t uuid) {
  sCBryxCmdProcedureCall call{};
  call.header.id = CBRYX_CMD_PROCEDURE_CALL;
  call.programId = program;
  call.processId = process;
  call.procedureId = 0;
  call.priority = priority;
  call.uuid = uuid;
  call.nbfOfbuffers = 2;
  call.buffers[0] = Buffer(p::kInput, 0, p::kIoSize);
  call.buffers[0].buffer = input;
  call.buffers[1] = Buffer(p::kOutput, kOutputBuffer, p::kIoSize);
  call.buffers[1].buffer = output;
  return call;
}

}  // namespace rig::ombrel
