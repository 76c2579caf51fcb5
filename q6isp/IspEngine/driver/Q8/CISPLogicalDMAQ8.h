// One hardware DMA of the Q8 back end as a logical DMA: its layout kind, compression block,
// compander words, patch DMA and memory-cache tag, turned into register writes by
// Convert2HWAction. Construction and the setters are in CISPLogicalDMAQ8.cpp, the register
// layouts and the conversion in logical_dma_layout.cpp, the address check in
// logical_dma_check.cpp and the dumps in logical_dma_dump.cpp.
//
// Invariant: the compander images that a DMA receives (and only those) are allocated, by its
// compander row's capabilities; a DMA without a row has none.
#pragma once

#include <cstdint>

#include "hal/registers.h"
#include "q6isp/IspEngine/driver/CISPLogicalDMA.h"
#include "q6isp/IspEngine/isp_engine_types.h"
#include "q6isp/wire/back_channel.h"

class CISPRegActionQ8;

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
  /// The linear compander's settings.
  struct _sCmpnDmaParameterCmpn {
    uint8_t enable;      ///< Bit 4 of control word 0.
    uint8_t mode;        ///< Bits 0-2 of control word 0.
    uint32_t value1;     ///< Bits 6-31 of control word 1.
    uint32_t value2;     ///< Bits 0-12 of control word 2.
    uint32_t params[4];  ///< Bits 6-31 of parameter words 0-3.
  };
  /// The pre-compander word, applied to both pre words.
  struct _sCmpnDmaParameterComp {
    uint8_t value;  ///< Bits 8-15.
    uint8_t enable;
  };
  struct _sCmpnDmaParameterFrmCmpn {
    uint32_t words[4];
    uint32_t extension[2];
  };

  CISPLogicalDMAQ8(const char* name, CObject* parent, _eISPHWQ8DMAId id, uint8_t compression);
  ~CISPLogicalDMAQ8() override;

  void SetEnable(bool on) override;
  void HostMetaDataDMAConfigInfoSet(unsigned long, sCIspMetaDataShared*) override {}
  void Dump(CBundle* bundle, unsigned int directory) override;
  void GetDmaInfo(unsigned int& offset, unsigned int& readsMemory) override;
  virtual void Dump2(CFile* file, bool bank);  // 10
  virtual void SetupPatchDma(bool enable, unsigned long param0, unsigned long param1,
                             unsigned long param2, void* table, unsigned long bytes);  // 11

  /// Appends this DMA's register writes to `action`.
  void Convert2HWAction(CISPRegActionQ8* action);
  void setCompEn(uint8_t on) { compEnable = on; }
  void DMACompTileModeConfig(uint8_t mode) { compTileMode = mode; }
  void DMACompHdrModeConfig(uint8_t groupShift, uint8_t sizeShift, uint8_t flag, uint8_t flag2);
  void DMACompBfrConfig(uint64_t headerPitch, uint64_t headerSize, uint64_t bodyAddress,
                        uint64_t bodySize, uint64_t fifth);
  /// Either record may be null; a DMA without a compander row ignores both.
  void DMACmpnConfig(const _sCmpnDmaParameterCmpn* compander, const _sCmpnDmaParameterComp* pre);
  /// A DMA without a frame-compander row ignores it.
  void DMAFrmCmpnConfig(const _sCmpnDmaParameterFrmCmpn* frame);
  void DMASetStreamId(q6isp::wire::eCIspMCacheStreamID stream) { streamId = stream; }

  /// True when the DMA's registers in `banks` (bank 1 at + 0x100000) describe memory that is
  /// wired; write DMAs pass unless `checkWrites`.
  static bool CheckDMAAddrAndLengthById(_eISPHWQ8DMAId id, int checkWrites, eRegisterBank bank,
                                        hal::Window banks);
  /// For a compression DMA whose compression block is on: replaces the range by the body's and
  /// gives the header's. True when it replaced the range.
  static bool CheckCompRegById(_eISPHWQ8DMAId id, uint32_t& address, uint32_t& length,
                               uint32_t& headerAddress, uint32_t& headerLength, eRegisterBank bank,
                               hal::Window banks);
  /// For a linear DMA with its compander on: the compander's length. True when it replaced it.
  static bool CheckCmpnRegById(_eISPHWQ8DMAId id, uint32_t& length, eRegisterBank bank,
                               hal::Window banks);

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

 private:
  /// The compander row of this DMA, or null.
  const q6isp::wire::CompanderRow* CompanderRowGet() const;
  void ReadDefaults();
  void AllocateCompanderImages();
  uint32_t ControlWord() const;
  uint32_t FormatWord() const;
  uint32_t TransferControlWord() const;
  uint32_t StrideWord() const;
  /// The words of the DMA's own block (layout table); 0 for a kind without a layout.
  uint32_t LayoutWords(uint32_t (&words)[17]) const;
  void EmitCompressionBlock(CISPRegActionQ8& action) const;
  void EmitLinearCompander(CISPRegActionQ8& action, uint32_t control);
  void EmitFrameCompander(CISPRegActionQ8& action, uint32_t control);
  void EmitPatch(CISPRegActionQ8& action);
};
