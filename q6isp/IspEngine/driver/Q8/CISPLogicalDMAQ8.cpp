// A logical DMA's construction, its setters and what it reports of itself. The register map gives
// each id its block, direction and compander row (wire/register_map.h, wire/dma_map.h).
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAQ8.h"

#include <algorithm>

#include "q6isp/IspEngine/CIspHWRegConfig.h"
#include "q6isp/IspEngine/driver/Q8/logical_dma_registers.h"
#include "q6isp/IspEngine/wire/register_map.h"
#include "vrn/os/heap.h"

namespace {

using namespace logical_dma;
namespace wire = q6isp::wire;

/// The layout kind of a DMA record, from its direction and block size.
uint32_t LayoutOf(const wire::sDmaDesc& record) {
  struct Kind {
    bool reads;
    uint32_t bytes;
    uint32_t type;
  };
  static constexpr Kind kKinds[] = {
      {true, 36, CISPLogicalDMAQ8::kRead2D},       {true, 28, CISPLogicalDMAQ8::kReadLinear},
      {true, 44, CISPLogicalDMAQ8::kRead2DWide},   {false, 52, CISPLogicalDMAQ8::kWrite2D},
      {false, 28, CISPLogicalDMAQ8::kWriteLinear}, {false, 68, CISPLogicalDMAQ8::kWrite2DWide},
  };
  for (const Kind& kind : kKinds) {
    if (kind.reads == wire::ReadsMemory(record) && kind.bytes == record.size) return kind.type;
  }
  return CISPLogicalDMAQ8::kNoLayout;
}

uint32_t ShiftOf(uint32_t dma) {
  for (const wire::LengthShift& row : wire::kConversionShifts) {
    if (row.dma == dma) return row.shift;
  }
  return 0;
}

uint32_t DefaultAt(uint32_t offset) {
  CIspHWRegConfig* defaults = CIspHWRegConfig::pDefaultHWRegValue;
  return defaults != nullptr ? defaults->ReadRegValue(offset) : 0;
}

uint32_t* Words(uint32_t count, uint32_t first) {
  auto* words = static_cast<uint32_t*>(_vrnCalloc(count, sizeof(uint32_t)));
  if (words != nullptr) words[0] = first;
  return words;
}

}  // namespace

CISPLogicalDMAQ8::CISPLogicalDMAQ8(const char* name, CObject* parent, _eISPHWQ8DMAId id,
                                   uint8_t compression)
    : CISPLogicalDMA(name, parent, 0), dmaId(id), dmaType(kNoLayout), compEnable(compression) {
  if (const wire::sDmaDesc* record = wire::DmaRecord(id)) {
    dmaType = LayoutOf(*record);
    regOffset = record->offset;
  }
  lengthShift = ShiftOf(id);
  hasPatchDma = id == wire::kPatchDmaId ? 1 : 0;
  ReadDefaults();
  AllocateCompanderImages();
}

CISPLogicalDMAQ8::~CISPLogicalDMAQ8() {
  for (uint32_t* block : {cmpnPre, cmpnPre2, cmpnCtrl, cmpnParam, frmCmpn, frmCmpnExt})
    _vrnFree(block);
}

const wire::CompanderRow* CISPLogicalDMAQ8::CompanderRowGet() const {
  const auto row = std::ranges::find(wire::kCompanderRows, dmaId, &wire::CompanderRow::dma);
  return row != wire::kCompanderRows.end() ? &*row : nullptr;
}

void CISPLogicalDMAQ8::ReadDefaults() {
  defaultControl = DefaultAt(regOffset);
  const uint32_t word1 = DefaultAt(regOffset + 4);
  const uint32_t word2 = DefaultAt(regOffset + 8);
  defaultWord1Low = kWord1Low.in(word1);
  defaultWord1High = kWord1High.in(word1);
  defaultWord2Low = kWord2Low.in(word2);
  defaultWord2High = kWord2High.in(word2);
}

void CISPLogicalDMAQ8::AllocateCompanderImages() {
  const wire::CompanderRow* row = CompanderRowGet();
  cmpnCaps = row != nullptr ? row->cmpnCaps : 0;
  cmpnParamDirty = 0;
  if (row == nullptr) return;
  if (wire::IsFrameCompanderRow(*row)) {
    frmCmpn = Words(kFrmCmpnWords, 0);
    if (cmpnCaps & wire::cmpn_caps::kFrameExtension) frmCmpnExt = Words(kFrmCmpnExtWords, 0);
    return;
  }
  cmpnCtrl = Words(kCmpnCtrlWords, 0);
  if (cmpnCtrl != nullptr) cmpnCtrl[1] = kCmpnCtrlInitial1;
  cmpnParam = Words(kCmpnParamWords, 0);
  if (cmpnCaps & wire::cmpn_caps::kPre) cmpnPre = Words(1, kCmpnPreInitial);
  // Two words are kept, of which only the first is written.
  if (cmpnCaps & wire::cmpn_caps::kPre2) cmpnPre2 = Words(2, kCmpnPreInitial);
}

void CISPLogicalDMAQ8::SetEnable(bool on) {
  enable = on ? 1 : 0;
  if (!on) patchEnable = 0;
}

void CISPLogicalDMAQ8::DMACompHdrModeConfig(uint8_t groupShift, uint8_t sizeShift, uint8_t flag,
                                            uint8_t flag2) {
  hdrGroupShift = groupShift;
  hdrSizeShift = sizeShift;
  hdrFlag = flag;
  hdrFlag2 = flag2;
}

void CISPLogicalDMAQ8::DMACompBfrConfig(uint64_t headerPitch, uint64_t headerSize,
                                        uint64_t bodyAddress, uint64_t bodySize, uint64_t fifth) {
  compBuffers[0] = headerPitch;
  compBuffers[1] = headerSize;
  compBuffers[2] = bodyAddress;
  compBuffers[3] = bodySize;
  compBuffers[4] = fifth;
  compBuffersSet = 1;
}

void CISPLogicalDMAQ8::DMACmpnConfig(const _sCmpnDmaParameterCmpn* compander,
                                     const _sCmpnDmaParameterComp* pre) {
  if (CompanderRowGet() == nullptr) return;
  if (compander != nullptr && cmpnCtrl != nullptr && cmpnParam != nullptr) {
    cmpnCtrl[0] = kCmpnMode.with(kCmpnEnable.with(cmpnCtrl[0], (compander->enable & 1) != 0),
                                 compander->mode & 7u);
    cmpnCtrl[1] = kCmpnValue1.with(cmpnCtrl[1], compander->value1);
    cmpnCtrl[2] = kCmpnValue2.with(cmpnCtrl[2], compander->value2);
    for (unsigned k = 0; k < 4; ++k)
      cmpnParam[k] = kCmpnParam.with(cmpnParam[k], compander->params[k]);
    cmpnParamDirty = 1;
  }
  if (pre == nullptr) return;
  for (uint32_t* word : {cmpnPre, cmpnPre2}) {
    if (word == nullptr) continue;
    *word = kPreEnable.with(kPreValue.with(*word, pre->value), (pre->enable & 1) != 0);
  }
}

void CISPLogicalDMAQ8::DMAFrmCmpnConfig(const _sCmpnDmaParameterFrmCmpn* frame) {
  if (frame == nullptr || frmCmpn == nullptr) return;
  std::ranges::copy(frame->words, frmCmpn);
  if (frmCmpnExt != nullptr) std::ranges::copy(frame->extension, frmCmpnExt);
}

void CISPLogicalDMAQ8::SetupPatchDma(bool on, unsigned long param0, unsigned long param1,
                                     unsigned long param2, void* table, unsigned long bytes) {
  patchEnable = on ? 1 : 0;
  patchParam0 = static_cast<uint32_t>(param0);
  patchParam1 = static_cast<uint32_t>(param1);
  patchParam2 = static_cast<uint32_t>(param2);
  patchTable = static_cast<const uint32_t*>(table);
  patchTableBytes = bytes;
}

void CISPLogicalDMAQ8::GetDmaInfo(unsigned int& offset, unsigned int& readsMemory) {
  switch (dmaType) {
    case kRead2D:
    case kReadLinear:
    case kRead2DWide:
      offset = regOffset + 16;
      readsMemory = 1;
      return;
    case kWrite2D:
    case kWrite2DWide:
      offset = regOffset + 20;
      readsMemory = 0;
      return;
    case kWriteLinear:
      offset = regOffset + 16;
      readsMemory = 0;
      return;
    default:
      offset = regOffset;
      readsMemory = 1;
      return;
  }
}
