// One hardware DMA of the Q8 back end as a logical DMA: its layout kind, compression block,
// compander words, patch DMA and memory-cache tag, turned into register writes by
// Convert2HWAction (register layouts in logical_dma_layout.cpp, compander in
// logical_dma_compander.cpp, check and dumps in logical_dma_check.cpp).
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/driver/CISPLogicalDMA.h"
#include "q6isp/IspEngine/isp_engine_types.h"

class CISPRegActionQ8;
class CIspHWRegConfig;

class CISPLogicalDMAQ8 : public CISPLogicalDMA {
 public:
  enum _eDMAType : uint32_t {
    kRead2D = 0,
    kReadLinear = 1,
    kRead2DWide = 2,
    kReadCompression = 3,
    kWrite2D = 4,
    kWriteLinear = 5,
    kWrite2DWide = 6,
    kWriteCompression = 7,
    kNoLayout = 255,
  };
  /// `DMACmpnConfig`'s parameter record.
  struct sCmpnParams {
    uint32_t enable;
    uint32_t mode;
    uint32_t value1;
    uint32_t value2;
    uint32_t params[4];
  };
  /// `DMACmpnConfig`'s pre-word record.
  struct sCmpnPreParams {
    uint32_t enable;
    uint32_t value;
  };

  CISPLogicalDMAQ8(const char* name, CObject* parent, _eISPHWQ8DMAId id, bool compression);
  ~CISPLogicalDMAQ8() override;

  void SetEnable(bool on) override;
  void HostMetaDataDMAConfigInfoSet(unsigned long, sCIspMetaDataShared*) override {}
  void Dump(CBundle* bundle, unsigned int directory) override;
  void GetDmaInfo(unsigned int& offset, unsigned int& readsMemory) override;
  virtual void Dump2(CFile* file, bool bank);  // 10
  virtual void SetupPatchDma(bool enable, unsigned long param0, unsigned long param1,
                             unsigned long param2, void* table, unsigned long bytes);  // 11

  /// Appends this DMA's register writes to `action`.
  void Convert2HWAction(CISPRegActionQ8& action);
  void setCompEn(bool on) { compEnable = on ? 1 : 0; }
  void DMACompBfrConfig(const uint64_t (&buffers)[5]);
  void DMACmpnConfig(const sCmpnParams& params);
  void DMACmpnConfig(const sCmpnPreParams& params);
  void DMAFrmCmpnConfig(const uint32_t (&words)[4], const uint32_t (&extension)[2]);
  /// True when the DMA's registers in `image` (bank 1 at + 0x100000) describe memory that is
  /// wired; write DMAs are checked only with `checkWrites`.
  static bool CheckDMAAddrAndLengthById(_eISPHWQ8DMAId id, eRegisterBank bank,
                                        CIspHWRegConfig* image, bool checkWrites);

  uint32_t dmaId;
  uint32_t dmaType;
  uint32_t lengthShift = 0;
  uint8_t compEnable = 0;
  uint8_t compBuffersSet = 0;
  uint8_t compTileMode = 0;
  uint8_t hdrGroupShift = 0, hdrSizeShift = 0, hdrFlag = 0, hdrFlag2 = 0;
  uint64_t compBuffers[5] = {};
  uint8_t hasPatchDma = 0;
  uint8_t patchEnable = 0;
  uint32_t patchParam0 = 0, patchParam1 = 0, patchParam2 = 0;
  const uint32_t* patchTable = nullptr;
  uint64_t patchTableBytes = 0;
  uint32_t* cmpnPre = nullptr;
  uint32_t* cmpnPre2 = nullptr;
  uint32_t* cmpnCtrl = nullptr;
  uint32_t* cmpnParam = nullptr;
  uint32_t* frmCmpn = nullptr;
  uint32_t* frmCmpnExt = nullptr;
  uint8_t cmpnCaps = 0;
  uint8_t cmpnParamDirty = 0;
  uint32_t streamId = 0xFFFF'FFFF;
};
