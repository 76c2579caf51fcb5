// Set-up of the built-in programs: each network's load record points at its sections in the image,
// except the TD section, which set-up rewrites and which therefore lives in a copy in shared
// memory. The engine reads these sections by 32-bit device address.
#include <cstring>

#include "hal/memory.h"
#include "ombrelfw/bryx/common/Debug/CTraceBuffer.h"
#include "ombrelfw/bryx/common/framework/CRPCClient.h"
#include "ombrelfw/bryx/ombrelEngine/progManager/COmbrelProgramManagerQ7.h"
#include "ombrelfw/bryx/server/ombrelServer/COmbrelServer.h"
#include "ombrelfw/bryx/server/ombrelServer/networks/BuiltinNetworks.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CSharedMemory.h"

namespace ombrel {
namespace {

namespace trace = wire::trace;
using wire::sCBryxBufferDescriptor;
using wire::sCBryxCmdProgramLoad;

constexpr char kLogSource[] = "./bryx/server/ombrelServer/COmbrelServer";
constexpr uint32_t kTdCopyTag = 0x4D495343;  // 'MISC'
/// The load record's section slots, in the order of `Sections`.
enum SectionSlot : size_t { kGeneric, kKernel, kTd, kOperation, kProcedure, kTdProp };

struct SectionTemplate {
  sCBryxBufferDescriptor sCBryxCmdProgramLoad::* descriptor;
  uint32_t bufIdx;
  uint32_t type;
};
constexpr SectionTemplate kTemplate[] = {
    {&sCBryxCmdProgramLoad::genericSection, 1002, 4},
    {&sCBryxCmdProgramLoad::kernelSection, 1, 3},
    {&sCBryxCmdProgramLoad::tdSection, 0, 4},
    {&sCBryxCmdProgramLoad::operationSection, 1003, 4},
    {&sCBryxCmdProgramLoad::procedureSection, 1004, 4},
    {&sCBryxCmdProgramLoad::tdPropSection, 1005, 4},
};

/// The template of every built-in program's load record.
sCBryxCmdProgramLoad LoadTemplate() {
  sCBryxCmdProgramLoad load{};
  load.header.host_word = 0;
  load.header.id = wire::CBRYX_CMD_LOAD_PROGRAM;
  for (const SectionTemplate& slot : kTemplate) {
    sCBryxBufferDescriptor& descriptor = load.*slot.descriptor;
    descriptor.flags = sCBryxBufferDescriptor::kValid;
    descriptor.bufIdx = slot.bufIdx;
    descriptor.type = slot.type;
    descriptor.copied = 1;
  }
  load.mode = COmbrelServer::kInvalid;
  return load;
}

/// The 32-bit device address of image data or of shared memory; 0 when it has none or when it
/// lies above 4 GiB, where a descriptor cannot name it.
uint32_t DeviceAddressOf(const void* pointer) {
  const std::optional<hal::BusAddress> bus = hal::BusAddressOf(pointer);
  if (!bus || bus->value() > UINT32_MAX) return 0;
  return static_cast<uint32_t>(bus->value());
}

}  // namespace

void COmbrelServer::CmdProgramSetup() {
  TraceLine(*this, "CmdProgramSetup starting %d", static_cast<int>(programSetupDone));
  VRN_ASSERT(!programSetupDone);
  progIn = {};
  progInTd = {};
  sections_ = {};
  for (wire::sCBryxCmdProgramLoad& load : progIn) load.mode = kInvalid;
  for (ProcInfo& info : progProcInfo) info = {kInvalid, kInvalid, false};
  // The networks come in set-up order: 0, 2, 3, 8, 9, 13, 10, 11, 12.
  for (const networks::BuiltinNetwork& network : networks::BuiltinNetworks()) {
    VRN_ASSERT(network.id < maxProgramServerSupported);
    SetUpProgram(network);
  }
  programSetupDone = true;
}

void COmbrelServer::SetUpProgram(const networks::BuiltinNetwork& network) {
  const uint32_t id = network.id;
  sCBryxCmdProgramLoad& load = progIn[id];
  load = LoadTemplate();
  Sections& sections = sections_[id];
  const auto point = [&](SectionSlot slot, std::span<std::byte> bytes) {
    sCBryxBufferDescriptor& descriptor = load.*kTemplate[slot].descriptor;
    const uint32_t address = DeviceAddressOf(bytes.data());
    VRN_ASSERT(address != 0);  // The engine reads the section by a 32-bit device address.
    descriptor.buffer = address;
    descriptor.size = static_cast<uint32_t>(bytes.size());
    sections.bytes[slot] = bytes;
    sections.address[slot] = address;
  };
  // The sections other than the TDs are only read, by the program manager and the engine.
  const auto image = [](std::span<const std::byte> bytes) {
    return std::span(const_cast<std::byte*>(bytes.data()), bytes.size());
  };
  point(kGeneric, image(network.generic));
  point(kKernel, image(network.kernel));

  progInTd[id] = CSharedMemory::instance->Malloc(network.td.size(), kTdCopyTag);
  const auto copy = hal::Resolve(progInTd[id], network.td.size());
  if (!progInTd[id] || !copy) {
    CLogger::Assert(vrn::prefix::kAssert, kLogSource, __LINE__, "progInTd[%s]\n", network.name);
    hal::Stop();
  }
  std::memcpy(copy->data(), network.td.data(), network.td.size());
  point(kTd, *copy);

  point(kOperation, image(network.operation));
  point(kProcedure, image(network.procedure));
  point(kTdProp, image(network.tdProp));
  InitProgrm(id);
}

void COmbrelServer::InitProgrm(uint32_t id) {
  HostTracePoint(trace::kProgramSetupBegin, id);
  ProcInfo& info = progProcInfo[id];
  VRN_ASSERT(!info.valid);
  COmbrelProgramManagerQ7& manager = *COmbrelProgramManagerQ7::instance;
  const auto resolve = [this, id](const sCBryxBufferDescriptor& section) {
    return Resolve(id, section);
  };
  const SectionResolver resolver = resolve;
  info.progId = manager.AddProgram(progIn[id], &resolver);
  VRN_ASSERT(info.progId != kInvalid);
  progIn[id].mode = info.progId;
  info.procId = manager.CreateProcess(info.progId, nullptr);
  VRN_ASSERT(info.procId != kInvalid);
  info.valid = true;
  HostTracePoint(trace::kProgramSetupEnd, id, info.progId, info.procId);
}

/// The bytes of one of the id's sections, named as its load record names it.
std::optional<std::span<std::byte>> COmbrelServer::Resolve(
    uint32_t id, const sCBryxBufferDescriptor& section) const {
  const Sections& sections = sections_[id];
  for (size_t slot = 0; slot < sections.bytes.size(); ++slot) {
    if (sections.address[slot] == section.buffer && section.size <= sections.bytes[slot].size())
      return sections.bytes[slot].first(section.size);
  }
  return std::nullopt;
}

}  // namespace ombrel
