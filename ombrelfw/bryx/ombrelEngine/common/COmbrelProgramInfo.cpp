#include "ombrelfw/bryx/ombrelEngine/common/COmbrelProgramInfo.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "ombrelfw/bryx/common/Debug/CDebugUtility.h"
#include "ombrelfw/bryx/common/Debug/CTraceBuffer.h"
#include "ombrelfw/bryx/ombrelEngine/program/CProgramVerifier.h"
#include "ombrelfw/wire/command.h"
#include "ombrelfw/wire/procedure_call.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/host_memory.h"

namespace {

constexpr char kLogSource[] = "./bryx/ombrelEngine/common/COmbrelProgramInfo";

namespace wire = ombrel::wire;
using ombrel::CProgramVerifier;
using Bytes = std::span<const std::byte>;

constexpr size_t kMaxFileName = 63;

std::optional<std::span<std::byte>> Resolve(const wire::sCBryxBufferDescriptor& descriptor) {
  return vrn::ResolveHostMemory(hal::Address(descriptor.buffer.get()), descriptor.size.get());
}

/// The printed lines go to the trace ring, at the level that its own lines carry.
template <typename... Arguments>
void Trace(const char* format, Arguments... arguments) {
  if (CTraceBuffer::instance == nullptr) return;
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-security"
#pragma clang diagnostic ignored "-Wformat-nonliteral"
  CTraceBuffer::instance->addItem(CTraceBuffer::kPrintedLevel, format, arguments...);
#pragma clang diagnostic pop
}

void FailedCheck(const char* text) {
  VRN_LOG_AT(vrn::kErrorLevel, vrn::kErrorLevel, "ERR: ", "%s", text);
  VRN_ASSERT(0);
}

}  // namespace

COmbrelProgramInfo::COmbrelProgramInfo() {
  VRN_ASSERT(!instance);
  instance = this;
}

COmbrelProgramInfo::~COmbrelProgramInfo() {
  VRN_ASSERT(instance);
  instance = nullptr;
}

void COmbrelProgramInfo::reportProcedure(uint32_t type) {
  VRN_ASSERT(type < eProgramProcedureEvent_max);
  ++procedureEvents_[type];
}

void COmbrelProgramInfo::reportAbort(uint32_t type, uint32_t n) {
  VRN_ASSERT(type < eProcedureAbort_max);
  aborts_[type] += n == 0 ? 1 : n;
}

void COmbrelProgramInfo::print(uint32_t type) {
  bool* const switches[] = {&commandInfo_, &sectionInfo_, &check1_, &check2_};
  if (type < 2 || type > 9) return;
  *switches[(type - 2) / 2] = type % 2 == 0;
}

void COmbrelProgramInfo::printCommandInfo(uint32_t commandId, Bytes record) {
  if (!commandInfo_) return;
  switch (commandId) {
    case wire::CBRYX_CMD_LOAD_PROGRAM:
      if (const auto load = base::Load<wire::sCBryxCmdProgramLoad>(record))
        printProgramSection(*load);
      return;
    case wire::CBRYX_CMD_CREATE_PROCESS:
      return;
    case wire::CBRYX_CMD_PROCEDURE_CALL:
      PrintCallBuffers(record);
      return;
    default:
      Trace("wrong command id");
  }
}

/// The call's buffer descriptors that its record holds, at most 64.
void COmbrelProgramInfo::PrintCallBuffers(Bytes record) {
  constexpr size_t kFirst = offsetof(wire::sCBryxCmdProcedureCall, buffers);
  const auto count =
      base::Load<wire::Le<uint32_t>>(record, offsetof(wire::sCBryxCmdProcedureCall, nbfOfbuffers));
  if (!count) return;
  const uint32_t printed = std::min(count->get(), kMaxPrintedCallBuffers);
  for (uint32_t i = 0; i < printed; ++i) {
    const auto descriptor = base::Load<wire::sCBryxBufferDescriptor>(
        record, kFirst + i * sizeof(wire::sCBryxBufferDescriptor));
    if (!descriptor) return;
    PrintBufDesc(&*descriptor, "procBuf");
  }
}

void COmbrelProgramInfo::printProgramSection(const wire::sCBryxCmdProgramLoad& load) {
  const std::pair<const wire::sCBryxBufferDescriptor*, const char*> sections[] = {
      {&load.genericSection, "genericSection"},
      {&load.kernelSection, "kernelSection"},
      {&load.tdSection, "tdSection"},
      {&load.operationSection, "operationSection"},
      {&load.procedureSection, "procedureSection"},
      {&load.kernelPropSection, "kernelPropSection"},
      {&load.tdPropSection, "tdPropSection"},
      {&load.opDbgSection, "opDbgSection"},
      {&load.procPropSection, "procPropSection"},
  };
  for (const auto& [descriptor, name] : sections) PrintBufDesc(descriptor, name);
  CheckSections(load);
}

/// Each valid section that the firmware reads passes its check; the generic one's buffers are
/// printed too.
void COmbrelProgramInfo::CheckSections(const wire::sCBryxCmdProgramLoad& load) {
  const auto bytesOf = [](const wire::sCBryxBufferDescriptor& descriptor) -> Bytes {
    if (!descriptor.valid()) return {};
    const auto bytes = Resolve(descriptor);
    return bytes ? Bytes(*bytes) : Bytes{};
  };
  struct Check {
    const wire::sCBryxBufferDescriptor& descriptor;
    bool (*verify)(Bytes);
    const char* failure;
  };
  const Check checks[] = {
      {load.operationSection, CProgramVerifier::verifyOperationSection,
       "[Fail] Operation section sanity check\n"},
      {load.procedureSection, CProgramVerifier::verifyProcedureSection,
       "[Fail] Procedure section sanity check\n"},
      {load.kernelPropSection, CProgramVerifier::verifyKernelPropSection,
       "[Fail] KernelProp section sanity check\n"},
  };
  const Bytes generic = bytesOf(load.genericSection);
  if (!generic.empty()) {
    if (!CProgramVerifier::verifyGenericSection(generic))
      FailedCheck("[Fail] Generic section sanity check\n");
    PrintGenericBuffers(generic);
  }
  for (const Check& check : checks) {
    const Bytes section = bytesOf(check.descriptor);
    if (!section.empty() && !check.verify(section)) FailedCheck(check.failure);
  }
  const Bytes tdProp = bytesOf(load.tdPropSection);
  if (!tdProp.empty() && !CProgramVerifier::verifyTdSection(tdProp, bytesOf(load.tdSection)))
    FailedCheck("[Fail] TdProp section sanity check\n");
}

void COmbrelProgramInfo::PrintGenericBuffers(Bytes generic) {
  const auto header = base::Load<wire::sCBryxCmdProgramGenericSection>(generic);
  if (!header) return;
  for (uint32_t i = 0; i < header->totalBufferNbr.get(); ++i) {
    const auto descriptor = base::Load<wire::sCBryxBufferDescriptor>(
        generic, sizeof(wire::sCBryxCmdProgramGenericSection) +
                     uint64_t{i} * sizeof(wire::sCBryxBufferDescriptor));
    if (!descriptor) return;
    PrintBufDesc(&*descriptor, "genericBuffer");
  }
}

void COmbrelProgramInfo::PrintBufDesc(const wire::sCBryxBufferDescriptor* pbuf, const char* pName) {
  VRN_ASSERT(pbuf);
  VRN_ASSERT(pName);
  Trace("%s: flags %#x idx %u type %u buffer %#x size %u", pName, pbuf->flags.get(),
        pbuf->bufIdx.get(), pbuf->type.get(), pbuf->buffer.get(), pbuf->size.get());
  if (!fileDump_ || !pbuf->valid() || pbuf->buffer.get() == 0 || pbuf->size.get() == 0) return;
  if (CDebugUtility::instance == nullptr) {
    VRN_LOG_AT(vrn::kErrorLevel, vrn::kErrorLevel, "ERR: ", "CDebugUtility null");
    return;
  }
  const auto bytes = Resolve(*pbuf);
  if (!bytes) return;
  char fileName[kMaxFileName + 1];
  std::snprintf(fileName, sizeof fileName, "%s.bin", pName);
  (void)CDebugUtility::instance->saveDataFile(fileName, kMaxFileName, bytes->data(),
                                              pbuf->size.get());
}

void COmbrelProgramInfo::printInfo(const Program* pProgram, void*) {
  VRN_ASSERT(pProgram);
  if (sectionInfo_) {
    VRN_ASSERT_TEXT(pProgram->pCmd, "pCmd");
    printProgramSection(*pProgram->pCmd);
  } else if (!check1_ && !check2_) {
    return;
  }
  VRN_ASSERT_TEXT(pProgram->pCmd, "pCmd");
  VRN_ASSERT_TEXT(pProgram->pTdProp, "pTdProp");
  VRN_ASSERT_TEXT(pProgram->pOp, "pOp");
  VRN_ASSERT_TEXT(pProgram->pTdBase, "pTdBase");
}
