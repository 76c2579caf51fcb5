// The logical DMAs of one request slot: created on first use, disabled by section, destination
// or source, converted and summed by section, and dumped.
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8.h"

#include "hal/memory.h"
#include "q6isp/IspEngine/CPIODMA.h"
#include "q6isp/IspEngine/wire/dma_map.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CSharedMemory.h"

namespace {

constexpr char kLogSource[] = "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8";
namespace wire = q6isp::wire;

/// The PIO buffer's four-character tag, "PDMA".
constexpr uint32_t kPatchBufferTag = 0x5044'4D41;
constexpr uint32_t kPatchTable = wire::kPatchTable;

}  // namespace

CISPLogicalDMAManagerQ8::CISPLogicalDMAManagerQ8(const char* name, CObject* parent)
    : CObject(name, parent) {
  patchBytes_ = CPIODMA::GenPIOTableWriteMaximumSize(kPatchTable);
  if (CSharedMemory::instance != nullptr)
    patchBlock_ = CSharedMemory::instance->Malloc(patchBytes_, kPatchBufferTag);
  if (patchBlock_) {
    if (const auto bytes = hal::Resolve(patchBlock_, patchBytes_))
      pPatchDmaSettingSharedMemory = reinterpret_cast<uint32_t*>(bytes->data());
  }
  VRN_ASSERT_TEXT(nullptr != pPatchDmaSettingSharedMemory, "NULL != pPatchDmaSettingSharedMemory");
  action_ = new CISPRegActionQ8(name, this, kPairCapacity, kWindowSize,
                                pPatchDmaSettingSharedMemory, patchBytes_, false);
}

CISPLogicalDMAManagerQ8::~CISPLogicalDMAManagerQ8() {
  delete action_;
  for (CISPLogicalDMAQ8*& dma : dmas_) {
    delete dma;
    dma = nullptr;
  }
  for (CISPLogicalFDDMAQ8*& dma : auxiliary_) {
    delete dma;
    dma = nullptr;
  }
  if (CSharedMemory::instance != nullptr) CSharedMemory::instance->Free(patchBlock_);
}

CISPLogicalDMAQ8* CISPLogicalDMAManagerQ8::GetDma(_eISPHWQ8DMAId id, uint8_t compression) {
  if (id >= wire::kDmaIdCount) return nullptr;
  if (dmas_[id] == nullptr) dmas_[id] = new CISPLogicalDMAQ8(NameGet(), this, id, compression);
  dmas_[id]->compEnable = compression;
  return dmas_[id];
}

void CISPLogicalDMAManagerQ8::DisableAllDMABySection(uint32_t section) {
  if (section >= wire::kSectionCount) return;
  const wire::SectionDmas& row = wire::kSectionDmas[section];
  for (uint32_t i = 0; i < row.count; ++i) {
    CISPLogicalDMAQ8* dma = GetDma(row.ids[i], 0);
    dma->setCompEn(0);
    dma->SetEnable(false);
  }
}

void CISPLogicalDMAManagerQ8::DisableAllDMAByDestination(eDataDestination destination) {
  if (destination >= wire::kDestinationCount) return;
  for (uint8_t section : wire::SectionsOfDestination(destination)) DisableAllDMABySection(section);
}

void CISPLogicalDMAManagerQ8::DisableAllDMABySource(eDataSource source) {
  if (source >= wire::kDataSourceCount) return;
  for (uint8_t section : wire::kSourceSections[source]) {
    if (section != wire::kNoSection) DisableAllDMABySection(section);
  }
}

void CISPLogicalDMAManagerQ8::Convert2HWActionForSection(uint32_t section) {
  if (section >= wire::kSectionCount) return;
  const wire::SectionDmas& row = wire::kSectionDmas[section];
  for (uint32_t i = 0; i < row.count; ++i) {
    if (CISPLogicalDMAQ8* dma = dmas_[row.ids[i]]) dma->Convert2HWAction(action_);
  }
}

uint32_t CISPLogicalDMAManagerQ8::GetWholeDMASizeBySection(uint32_t section) {
  if (section >= wire::kSectionCount) return 0;
  uint32_t bytes = 0;
  const wire::SectionDmas& row = wire::kSectionDmas[section];
  for (uint32_t i = 0; i < row.count; ++i) {
    const CISPLogicalDMAQ8* dma = dmas_[row.ids[i]];
    if (dma != nullptr && dma->enable) bytes += uint32_t{dma->height} * dma->stride;
  }
  return bytes;
}

void CISPLogicalDMAManagerQ8::DumpDMABySection(uint32_t section, CBundle* bundle,
                                               unsigned int directory) {
  if (section >= wire::kSectionCount) return;
  const wire::SectionDmas& row = wire::kSectionDmas[section];
  for (uint32_t i = 0; i < row.count; ++i) {
    if (CISPLogicalDMAQ8* dma = dmas_[row.ids[i]]) dma->Dump(bundle, directory);
  }
}

void CISPLogicalDMAManagerQ8::DumpAction(CBundle* bundle, unsigned int directory) {
  action_->DumpAction(bundle, directory);
}
