// The back-end scaler and warp interface. It holds the block's sixteen logical DMAs (null where
// the block has none) and forwards the DMA reports to them, and it carries the block's hooks into
// the platform's suspend and resume: the controller's suspend hook calls each one that is set,
// and every construction of a driver clears both, so only the newest driver sets them.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/driver/CISPDriver.h"

class CISPLogicalDMA;
struct sCIspMetaDataShared;
struct sGdcCfg;
struct sGdcMetaInfo;

class CISPBESProcDrv : public CISPDriver {
 public:
  using PowerFunction = void (*)();
  static constexpr unsigned kDmaSlots = 16;

  /// Before the processor suspends, after the lenses are parked.
  static inline PowerFunction suspendFunc = nullptr;
  /// After a resume, once the sensors have been stepped through their reset.
  static inline PowerFunction resumeFunc = nullptr;

  CISPBESProcDrv(const char* name, CObject* parent);

  // 6: Reset.
  /// The logical DMA at `index` (0-15).
  virtual CISPLogicalDMA* DMAGet(unsigned index);  // 7
  /// The Info of each present DMA, in index order.
  virtual void DMAInfo() const;  // 8
  virtual void HostMetaDataDMAConfigInfoSet(unsigned long channel,
                                            sCIspMetaDataShared* metadata);  // 9
  virtual uint32_t CalcMaxInputTileLines(sGdcCfg*, sGdcMetaInfo*) { return 0; }

 protected:
  CISPLogicalDMA* pDMA[kDmaSlots] = {};
};
