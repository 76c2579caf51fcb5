// One logical DMA channel: the geometry, format and address that a flow or an agent sets, which
// the generation's class turns into the channel's register writes when a request is built. The
// configuring code writes the public fields directly; the order of the virtual operations is the
// contract.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"

class CBundle;
class CFile;
struct sCIspMetaDataShared;

class CISPLogicalDMA : public CObject {
 public:
  CISPLogicalDMA(const char* name, CObject* parent, uint16_t registerOffset)
      : CObject(name, parent), regOffset(registerOffset) {}

  // 1-4: CObject's.
  int Info() const override { return 0; }                   // 5
  virtual void SetEnable(bool on) { enable = on ? 1 : 0; }  // 6
  virtual void HostMetaDataDMAConfigInfoSet(unsigned long channel,
                                            sCIspMetaDataShared* metadata) = 0;  // 7
  virtual void Dump(CBundle*, unsigned int) {}                                   // 8
  virtual void GetDmaInfo(unsigned int&, unsigned int&) {}                       // 9

  uint32_t regOffset;
  uint8_t ctlHigh = 1;
  uint8_t enable = 0;
  uint32_t ctrlMode = 0xFFFF'FFFF;
  uint8_t fmtFlagA = 0;
  uint8_t fmtFlagB = 0;
  uint8_t inputFlag = 0;
  uint16_t width = 640;
  uint16_t height = 480;
  uint16_t stride = 640;
  uint32_t offsetX = 0;
  uint32_t offsetY = 0;
  uint16_t ctlMid = 0;
  uint16_t ctlLow = 0;
  uint16_t winX0 = 0, winY0 = 0, winX1 = 0, winY1 = 0;
  uint32_t length = 0;
  uint8_t wrFlag0 = 0, wrFlag1 = 0;
  uint32_t pixelFormat = 0;
  uint32_t packType = 0;
  /// Words 0-2 of the block in the default image, re-read at every conversion.
  uint32_t defaultControl = 0;
  uint32_t defaultWord1Low = 0, defaultWord1High = 0;
  uint32_t defaultWord2Low = 0, defaultWord2High = 0;
  uint64_t address = 0x8000'0000;
};
