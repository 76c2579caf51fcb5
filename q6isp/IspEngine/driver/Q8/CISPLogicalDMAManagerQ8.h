// The 309 logical DMAs of one engine request slot, created on first use, with the register
// action they are converted into and the PIO buffer that holds the patch DMA's table packets.
// DMAs are grouped by the register map (wire/dma_map.h): by register section, by data
// destination and by data source.
#pragma once

#include <cstdint>

#include "hal/address.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalFDDMAQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPRegActionQ8.h"
#include "q6isp/IspEngine/isp_engine_types.h"
#include "vrn/core/CObject.h"

class CISPLogicalDMAManagerQ8 : public CObject {
 public:
  static constexpr uint32_t kPairCapacity = 19'776;
  static constexpr uint32_t kWindowSize = 0x10'0000;
  static constexpr unsigned kAuxiliarySlots = 10;
  /// The auxiliary slots that hold the face-detection DMAs.
  static constexpr unsigned kFaceDetectionSlot0 = 3;

  CISPLogicalDMAManagerQ8(const char* name, CObject* parent);
  ~CISPLogicalDMAManagerQ8() override;

  /// Null for an id of 309 or above.
  CISPLogicalDMAQ8* GetDma(_eISPHWQ8DMAId id, uint8_t compression);
  void DisableAllDMABySection(uint32_t section);
  void DisableAllDMAByDestination(eDataDestination destination);
  void DisableAllDMABySource(eDataSource source);
  void Convert2HWActionForSection(uint32_t section);
  uint32_t GetWholeDMASizeBySection(uint32_t section);
  void DumpDMABySection(uint32_t section, CBundle* bundle, unsigned int directory);
  void DumpAction(CBundle* bundle, unsigned int directory);

  CISPRegActionQ8* ActionGet() { return action_; }
  /// The DMA of `id` when it exists, without creating it.
  CISPLogicalDMAQ8* ExistingDma(_eISPHWQ8DMAId id) const {
    return id < q6isp::wire::kDmaIdCount ? dmas_[id] : nullptr;
  }
  /// The face-detection DMAs' slots, filled by the face-detection side.
  CISPLogicalFDDMAQ8*& AuxiliarySlot(unsigned slot) { return auxiliary_[slot]; }

 private:
  CISPLogicalDMAQ8* dmas_[q6isp::wire::kDmaIdCount] = {};
  CISPLogicalFDDMAQ8* auxiliary_[kAuxiliarySlots] = {};
  CISPRegActionQ8* action_ = nullptr;
  uint32_t* pPatchDmaSettingSharedMemory = nullptr;
  hal::Address patchBlock_{};
  uint32_t patchBytes_ = 0;
};
