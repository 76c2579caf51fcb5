#include "ombrelfw/bryx/ombrelEngine/program/COmbrelProgramQ7.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "ombrelfw/bryx/common/Debug/CDebugUtility.h"
#include "ombrelfw/bryx/common/Debug/CTraceBuffer.h"
#include "ombrelfw/bryx/common/framework/CRPCClient.h"
#include "ombrelfw/bryx/drivers/td/CBryxTDDrv.h"
#include "ombrelfw/bryx/drivers/tm/CBryxTMDrv.h"
#include "ombrelfw/bryx/ombrelEngine/program/CProgramVerifier.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/mmu.h"
#include "vrn/os/owned.h"

namespace ombrel {
namespace {

constexpr char kLogSource[] = "./bryx/ombrelEngine/program/COmbrelProgramQ7";
constexpr size_t kScratchImages = 2;
/// The network id that set-up gives every TD.
constexpr uint32_t kPreparedNetId = 1;

using namespace wire;

using Load = COmbrelProgramQ7::Load;

/// One section of the record, with the names its log lines use.
struct SectionOf {
  sCBryxBufferDescriptor Load::* descriptor;
  std::span<std::byte> ProgramSections::* bytes;
  const char* name;
  bool always;  ///< Wired whatever its address; the others only with one.
};
constexpr SectionOf kMapped[] = {
    {&Load::genericSection, &ProgramSections::generic, "genericSection", true},
    {&Load::tdSection, &ProgramSections::td, "tdSection", true},
    {&Load::tdPropSection, &ProgramSections::tdProp, "tdPropSection", true},
    {&Load::operationSection, &ProgramSections::operation, "operationSection", false},
    {&Load::procedureSection, &ProgramSections::procedure, "procedureSection", false},
    {&Load::kernelPropSection, &ProgramSections::kernelProp, "kernelPropSection", false},
};

constexpr uint64_t TdEntryOffset(uint32_t k) {
  return kListEntries + uint64_t{k} * sizeof(TdPropEntry);
}

}  // namespace

/// The scratch register images that set-ups in progress share, and who may use them.
struct COmbrelProgramQ7::Shared {
  os::OwnedMutex mutexGlobal;
  uint32_t refCount = 0;
  CIndexPool pOmbrelRegIdxPool{kScratchImages};
  wire::OMBRELRegs_t* pOutOmbrel[kScratchImages] = {};

  ~Shared() {
    for (wire::OMBRELRegs_t* image : pOutOmbrel) delete image;
  }
};

COmbrelProgramQ7::Shared* COmbrelProgramQ7::shared_ = nullptr;

COmbrelProgramQ7::COmbrelProgramQ7(const char* name, CObject* parent) : CObject(name, parent) {
  if (shared_ == nullptr) {
    shared_ = new Shared;
    VRN_ASSERT_TEXT(shared_->mutexGlobal != 0, "mutexGlobal != (VRNMUTEX) 0");
    for (wire::OMBRELRegs_t*& image : shared_->pOutOmbrel) {
      image = new wire::OMBRELRegs_t;
      VRN_ASSERT_TEXT(nullptr != image, "__null != pOutOmbrel[i]");
    }
  }
  {
    CScopedLock lock(shared_->mutexGlobal);
    ++shared_->refCount;
  }
  prog_ = new Load{};
  VRN_ASSERT_TEXT(nullptr != prog_, "__null != prog");
  HostTracePoint(trace::kProgramConstructed);
}

COmbrelProgramQ7::~COmbrelProgramQ7() {
  HostTracePoint(trace::kProgramDestroyed);
  bool last = false;
  {
    CScopedLock lock(shared_->mutexGlobal);
    VRN_ASSERT_TEXT(shared_->refCount, "refCount");
    last = --shared_->refCount == 0;
  }
  if (last) {
    delete shared_;
    shared_ = nullptr;
  }
  delete prog_;
}

bool COmbrelProgramQ7::SetProgram(const Load& load, bool tdCheck, const SectionResolver* image) {
  std::memcpy(prog_, &load, kProgramLoadKept);
  if (image != nullptr) {
    sections_ = ResolveSections(*prog_, *image);
    wired_ = false;
  } else if (!MapProgram()) {
    return false;
  }
  // Everything below reads and writes only what this check has held against its section.
  if (!CProgramVerifier::verifySetupBounds(*prog_, sections_) || !parseOperation()) {
    UnSetProgram();
    return false;
  }
  size_t scratch = CIndexPool::invalidIndex;
  {
    CScopedLock lock(shared_->mutexGlobal);
    scratch = shared_->pOmbrelRegIdxPool.Get();
  }
  VRN_ASSERT_TEXT(scratch < kScratchImages, "ombrelPoolIdx < 2");
  wire::OMBRELRegs_t& shadow = *shared_->pOutOmbrel[scratch];
  totalDbgEvent_ = 0;
  bool prepared = true;
  for (uint32_t i = 0; i < operationNbr_ && prepared; ++i) {
    const sCBryxCmdProgramOperationProperty& op = operations_[i];
    if (op.type != sCBryxCmdProgramOperationProperty::kEngine) continue;
    const uint32_t first = op.ombrel.firstTd, last = op.ombrel.lastTd;
    if (tdReadOnly_) {
      totalDbgEvent_ += kReadOnlyEventsPerTd * (last - first + 1);
    } else {
      prepared = updateTdPropOneOperation(shadow, first, last, tdCheck);
    }
  }
  {
    CScopedLock lock(shared_->mutexGlobal);
    (void)shared_->pOmbrelRegIdxPool.Return(scratch);
  }
  if (prepared && sections_.tdProp.empty()) {
    VRN_ERROR("__null != pTdProp\n");
    prepared = false;
  }
  if (!prepared || !parseProc()) {
    UnSetProgram();
    return false;
  }
  return true;
}

bool COmbrelProgramQ7::UnSetProgram() {
  UnMapProgram();
  totalDbgEvent_ = kNoProgram;
  procNbr_ = 0;
  operationNbr_ = 0;
  return true;
}

bool COmbrelProgramQ7::MapProgram() {
  CMMU& mmu = *CMMU::instance;
  wired_ = true;
  for (const SectionOf& section : kMapped) {
    const sCBryxBufferDescriptor& descriptor = prog_->*section.descriptor;
    if (!section.always && descriptor.buffer == 0) continue;
    if (section.always && descriptor.size == 0) {
      // A program without this section cannot be set up.
      VRN_ERROR("pbuf->size != 0\n");
      UnMapProgram();
      return false;
    }
    if (mmu.WireShared(hal::Address(descriptor.buffer), descriptor.size, 0, __LINE__) != 0) {
      VRN_ERROR("Map %s failed (addr:0x%x, size:0x%x)\n", section.name, descriptor.buffer.get(),
                descriptor.size.get());
    }
  }
  sections_ = ResolveSections(*prog_, [](const sCBryxBufferDescriptor& descriptor) {
    return vrn::ResolveHostMemory(hal::Address(descriptor.buffer), descriptor.size);
  });
  return true;
}

void COmbrelProgramQ7::UnMapProgram() {
  sections_ = {};
  if (!wired_) return;
  wired_ = false;
  CMMU& mmu = *CMMU::instance;
  for (const SectionOf& section : kMapped) {
    const sCBryxBufferDescriptor& descriptor = prog_->*section.descriptor;
    if (descriptor.buffer == 0 || descriptor.size == 0) continue;
    if (mmu.UnwireShared(hal::Address(descriptor.buffer), descriptor.size, 0, __LINE__) != 0) {
      VRN_ERROR("Unmap %s failed (addr:0x%x, size:0x%x)\n", section.name, descriptor.buffer.get(),
                descriptor.size.get());
    }
  }
}

bool COmbrelProgramQ7::parseOperation() {
  const std::span<std::byte> section = sections_.operation;
  uint32_t tot = *SectionCount<sCBryxCmdProgramOperationSectionListHeader>(section);
  if (tot == 0) {
    tot = 1;
    (void)base::Store(section, sCBryxCmdProgramOperationSectionListHeader{1});
  }
  for (uint32_t i = 0; i < tot; ++i) {
    operations_[i] = *SectionRecord<sCBryxCmdProgramOperationProperty>(
        section, kListEntries + uint64_t{i} * sizeof(sCBryxCmdProgramOperationProperty));
  }
  if (tot > 1) TraceLine(*this, "Received an program whose has more than 1 operation : %d", tot);
  operationNbr_ = tot;
  const uint32_t tds = *SectionCount<sCBryxCmdProgramTDSectionListHeader>(sections_.tdProp);
  if (tot == 1) {
    sCBryxCmdProgramOperationOMBRELProperty& only = operations_[0].ombrel;
    if (only.firstTd != 0 || only.lastTd != tds - 1) {
      only.firstTd = 0;
      only.lastTd = static_cast<uint16_t>(tds - 1);
    }
  }
  return true;
}

bool COmbrelProgramQ7::parseProc() {
  const std::span<const std::byte> section = sections_.procedure;
  const uint32_t tot = *SectionCount<sCBryxCmdProgramProcedureSectionListHeader>(section);
  for (uint32_t i = 0; i < tot; ++i) {
    const auto entry = *SectionRecord<sCBryxCmdProgramProcedureProperty>(
        section, kListEntries + uint64_t{i} * sizeof(sCBryxCmdProgramProcedureProperty));
    const auto item = section.subspan(entry.offset, entry.size);
    const auto head = SectionRecord<ProcedureItem>(item, 0);
    const uint32_t type = head ? head->type.get() : SectionRecord<Le<uint32_t>>(item, 4)->get();
    if (type == ProcedureItem::kDirect) {
      procInfo_[i] = 0;
    } else if (type == ProcedureItem::kEngine) {
      if (head->nbrOfEventMask != 1) {
        VRN_ERROR("pProcItem->nbrOfEventMask == 1\n");
        return false;
      }
      procInfo_[i] =
          *SectionRecord<Le<uint32_t>>(item, kOperationIndexBias + uint64_t{head->eventMaskOffset});
    }
    if (operationNbr_ == 1) {
      procInfo_[i] = 0;
    } else if (procInfo_[i] >= operationNbr_) {
      VRN_ERROR("procInfo[i].operationIndex < operationNbr\n");
      return false;
    }
  }
  procNbr_ = tot;
  return true;
}

std::optional<uint32_t> COmbrelProgramQ7::getProcedureCallType(uint32_t procedureId) const {
  const std::span<const std::byte> section = sections_.procedure;
  const auto tot = SectionCount<sCBryxCmdProgramProcedureSectionListHeader>(section);
  if (!tot) return std::nullopt;
  if (procedureId >= *tot) {
    VRN_ERROR("getProcedureCallType(): invalid procedureId=%d, tot=%d\n", procedureId, *tot);
    return std::nullopt;
  }
  const auto entry = SectionRecord<sCBryxCmdProgramProcedureProperty>(
      section, kListEntries + uint64_t{procedureId} * sizeof(sCBryxCmdProgramProcedureProperty));
  if (!entry || !base::Fits(entry->offset, entry->size, section.size())) return std::nullopt;
  const auto type = SectionRecord<Le<uint32_t>>(section.subspan(entry->offset, entry->size), 4);
  if (!type) return std::nullopt;
  if (*type != ProcedureItem::kEngine && *type != ProcedureItem::kDirect) {
    VRN_ERROR("getProcedureCallType(): invalid procedureType=%d\n", type->get());
    return std::nullopt;
  }
  return type->get();
}

std::optional<TdPropEntry> COmbrelProgramQ7::tdProperty(uint32_t k) const {
  return SectionRecord<TdPropEntry>(sections_.tdProp, TdEntryOffset(k));
}

bool COmbrelProgramQ7::updateTdPropOneOperation(wire::OMBRELRegs_t& shadow, uint32_t first,
                                                uint32_t last, bool tdCheck) {
  const uint32_t tot = *SectionCount<sCBryxCmdProgramTDSectionListHeader>(sections_.tdProp);
  VRN_ASSERT_TEXT(first <= tot, "start <= pbuf->tot");
  VRN_ASSERT_TEXT(last < tot && last >= first, "end < pbuf->tot && end >= start");
  TraceLine(*this, "Td Prop Section : Tot %d", tot);
  uint32_t tsr = 0;
  for (uint32_t k = first; k <= last; ++k) {
    if (!PrepareTd(shadow, k, first, last, tdCheck, tsr)) return false;
  }
  TraceLine(*this, "NetStat numTSR %d nTd %d", tsr, tot);
  return true;
}

bool COmbrelProgramQ7::PrepareTd(wire::OMBRELRegs_t& shadow, uint32_t k, uint32_t first,
                                 uint32_t last, bool tdCheck, uint32_t& tsr) {
  const TdPropEntry property = *tdProperty(k);
  TraceLine(*this, "TD Property[%d] : taskId %d offset 0x%x len 0x%x", k, property.taskId.get(),
            property.offset.get(), property.len.get());
  const std::span<std::byte> td = sections_.td.subspan(property.offset, property.len);
  ombrel_TD_HEADER_t header{};
  if (CBryxTMDrv::ParseTD(td.data(), td.size(), shadow.data(), &header, 0) == 0) return false;
  tsr += hdr4::kTSR.in(header.Hdr4);
  const uint32_t i = k - first;
  uint32_t hdr0 = header.Hdr0;
  if (k != last) {
    const TdPropEntry next = *tdProperty(k + 1);
    header.Hdr2 = hdr2::kLinked;
    hdr0 = hdr0::kLast.with(hdr0, false);
    if (header.Hdr5 == 0) TraceLine(*this, "TD Next Pointer is NULL");
    if (header.Hdr5 != next.offset) {
      VRN_ERROR("TD Next Pointer is not consistent with TD Prop 0x%x 0x%x", header.Hdr5.get(),
                next.offset.get());
      header.Hdr5 = next.offset;
    }
    const uint32_t size_words = next.len / 4 - 1;
    if (hdr1::kNextSize.in(header.Hdr1) != size_words) {
      VRN_ERROR("TD Next Size is not consistent with TD Prop 0x%x 0x%x",
                static_cast<uint32_t>(hdr1::kNextSize.in(header.Hdr1)), size_words);
      header.Hdr1 = hdr1::kNextSize.with(header.Hdr1.get(), size_words);
    }
  } else {
    header.Hdr2 = hdr2::kLow.with(header.Hdr2.get(), hdr2::kLastLow);
    header.Hdr5 = 0;
    hdr0 = hdr0::kLast.with(hdr0, true);
  }
  if (tdCheck) {
    const uint32_t task_id = hdr0::kTaskId.in(hdr0);
    if (task_id != property.taskId) {
      VRN_ERROR("TaskIDs are inconsisent between TD header and TDProp: %d vs %d", task_id,
                property.taskId.get());
      return false;
    }
    if (task_id != i) {
      VRN_ERROR("TaskIDs are inconsisent between TD header and index in TDProp: %d vs %d", task_id,
                i);
      return false;
    }
  }
  hdr0 = hdr0::kNetID.with(hdr0, kPreparedNetId);
  header.Hdr0 = hdr0::kNotFirst.with(hdr0, i != 0);
  uint32_t events = (k == first || k == last || fullEvent_) ? hdr3::kEdgeEvents : 0;
  if (tdCheck) events |= hdr3::kCheckEvents;
  header.Hdr3 = hdr3::kEventEnables.with(header.Hdr3.get(), events);
  totalDbgEvent_ += std::popcount(header.Hdr3 & (hdr3::kEdgeEvents | hdr3::kCheckEvents));
  const uint32_t active_ne = kActiveNE.in(shadow[kCommonCfgWord]);
  if (hdr6::kENE.in(header.Hdr6) != EnabledEngines(active_ne)) {
    VRN_ERROR("outTd.r.Hdr6.f.ENE == ( (1<< (1<<(pOutOmbrel->ab.Common.r.Cfg.f.ActiveNE))) - 1)");
    return false;
  }
  return CBryxTDDrv::UpdateTDHdr(td.data(), td.size(), &header, 0) == 1;
}

namespace {
/// Copies `bytes` into a host file, when the debug utility exists.
void Dump(const char* name, std::span<const std::byte> bytes) {
  if (CDebugUtility::instance == nullptr) return;
  (void)CDebugUtility::instance->fileWrite(bytes.data(), static_cast<uint32_t>(bytes.size()), "%s",
                                           name);
}
/// Dumps a range that the host named, wired for the write; nothing outside the host's memory.
template <typename... Arguments>
void DumpHostRange(const wire::sCBryxBufferDescriptor& range, const char* format,
                   Arguments... arguments) {
  if (CDebugUtility::instance == nullptr || range.buffer == 0 || range.size == 0) return;
  const vrn::ScopedHostRecord bytes(hal::Address(range.buffer.get()), range.size);
  if (!bytes) return;
  (void)CDebugUtility::instance->fileWrite(
      bytes.bytes().data(), static_cast<uint32_t>(bytes.bytes().size()), format, arguments...);
}
}  // namespace

void COmbrelProgramQ7::SaveProgram(const Load& load) {
  Dump("./program/program.bin", base::BytesOf(load));
  const std::pair<const char*, const wire::sCBryxBufferDescriptor&> sections[] = {
      {"./program/generic.bin", load.genericSection},
      {"./program/kernel.bin", load.kernelSection},
      {"./program/td.bin", load.tdSection},
      {"./program/operation.bin", load.operationSection},
      {"./program/procedure.bin", load.procedureSection},
      {"./program/kernelProp.bin", load.kernelPropSection},
      {"./program/tdProp.bin", load.tdPropSection},
      {"./program/opDbg.bin", load.opDbgSection},
      {"./program/procProp.bin", load.procPropSection},
  };
  for (const auto& [name, section] : sections) {
    if (section.size != 0) DumpHostRange(section, "%s", name);
  }
}

void COmbrelProgramQ7::SaveProcedureCall(const wire::sCBryxCmdProcedureCall& call) {
  Dump("./program/cmdprocedurecall.bin", base::BytesOf(call));
  const uint32_t buffers = std::min<uint32_t>(call.nbfOfbuffers, wire::maxOmbrelIpcProgCallBufNbr);
  for (uint32_t i = 0; i < buffers; ++i) {
    DumpHostRange(call.buffers[i], "./program/iobuf%d-%d.bin", call.buffers[i].bufIdx.get(), i);
  }
}

}  // namespace ombrel
