// The back-end scaler interface's DMA forwarding and its hooks' reset.
#include "q6isp/IspEngine/CISPBESProcDrv.h"

#include "q6isp/IspEngine/driver/CISPLogicalDMA.h"

CISPBESProcDrv::CISPBESProcDrv(const char* name, CObject* parent) : CISPDriver(name, parent) {
  suspendFunc = nullptr;
  resumeFunc = nullptr;
}

CISPLogicalDMA* CISPBESProcDrv::DMAGet(unsigned index) {
  return index < kDmaSlots ? pDMA[index] : nullptr;
}

void CISPBESProcDrv::DMAInfo() const {
  for (CISPLogicalDMA* dma : pDMA) {
    if (dma != nullptr) dma->Info();
  }
}

void CISPBESProcDrv::HostMetaDataDMAConfigInfoSet(unsigned long channel,
                                                  sCIspMetaDataShared* metadata) {
  for (CISPLogicalDMA* dma : pDMA) {
    if (dma != nullptr) dma->HostMetaDataDMAConfigInfoSet(channel, metadata);
  }
}
