// The 309 logical DMAs of one engine request slot, created on first use, with the register
// action they are converted into and the PIO buffer that holds the patch DMA's table packets.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPRegActionQ8.h"
#include "q6isp/IspEngine/isp_engine_types.h"
#include "vrn/core/CObject.h"

class CISPLogicalFDDMAQ8;

class CISPLogicalDMAManagerQ8 : public CObject {
 public:
  static constexpr uint32_t kPairCapacity = 19'776;
  static constexpr uint32_t kWindowSize = 0x10'0000;
  static constexpr unsigned kAuxiliarySlots = 10;

  CISPLogicalDMAManagerQ8(const char* name, CObject* parent);
  ~CISPLogicalDMAManagerQ8() override;

  /// Null for an id of 309 or above.
  CISPLogicalDMAQ8* GetDma(_eISPHWQ8DMAId id, bool compression);
  void DisableAllDMABySection(uint32_t section);
  void DisableAllDMAByDestination(eDataDestination destination);
  void DisableAllDMABySource(eDataSource source);
  void Convert2HWActionForSection(uint32_t section);
  uint64_t GetWholeDMASizeBySection(uint32_t section);
  void DumpDMABySection(uint32_t section, CBundle* bundle, unsigned int directory);
  void DumpAction(CBundle* bundle, unsigned int directory);

  CISPRegActionQ8* ActionGet() { return action_; }

 private:
  CISPLogicalDMAQ8* dmas_[q6isp::wire::kDmaIdCount] = {};
  CISPLogicalFDDMAQ8* auxiliary_[kAuxiliarySlots] = {};
  CISPRegActionQ8* action_ = nullptr;
  uint32_t* pPatchDmaSettingSharedMemory = nullptr;
};
