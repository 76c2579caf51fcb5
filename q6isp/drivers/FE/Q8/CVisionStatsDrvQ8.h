// The Q8 vision block, programmed register by register by the video flow's vision resize
// filter: its statistics block (input, pre-processing, look-up table, YGOC, RVC, VNF, DPR, MMS)
// and seven sub-drivers on both banks: the input and three output DMA channels, the two resizers
// and the phase-detect instance, which keeps the bank it was made on.
#pragma once

#include <cstdint>

#include "q6isp/drivers/FE/CVisionStatsDrv.h"

class CDMADrvQ8Src;
class CDMADrvQ8Dst;
class CPDPDrvQ8;
namespace PDAF::ISP {
struct PDP;
}  // namespace PDAF::ISP

/// The vision input selection, 6 bits.
using eVisionDrvConfigInSelQ8 = uint32_t;

/// One of the vision block's resizers.
class CVisionResDrvQ8 final : public CDeviceDriver {
 public:
  enum _eVisionResMode : uint32_t {};

  CVisionResDrvQ8(const char* name, CObject* parent, hal::Window bank0, hal::Window bank1)
      : CDeviceDriver(name, parent, bank0, bank1) {}

  uint32_t Reset() override { return 0; }
  uint32_t Standby(bool) override { return 1; }

  virtual void Enable(bool enable);                               // 19
  virtual void SetResMode(_eVisionResMode h, _eVisionResMode v);  // 20

  void SetSrcSize(uint32_t width, uint16_t height);
  /// Starts in eighths of a pixel, steps and inverse steps in 16.16 input pixels per output
  /// pixel.
  void SetupRes(uint32_t startX8, uint32_t startY8, uint32_t stepX, uint32_t stepY,
                uint32_t invStepX, uint32_t invStepY, uint32_t outWidth, uint32_t outHeight);
  /// From a crop in input pixels: steps crop / output in single precision, each value rounded
  /// half away from zero (negative values give 0).
  void SetupRes(float x, float y, float cropWidth, float cropHeight, uint32_t outWidth,
                uint32_t outHeight);
};

class CVisionStatsDrvQ8 final : public CVisionStatsDrv {
 public:
  /// Bank 1 lies 0x100000 above bank 0.
  CVisionStatsDrvQ8(const char* name, CObject* parent, hal::Window bank0, hal::Window bank1);
  ~CVisionStatsDrvQ8() override;

  uint32_t Reset() override;
  uint32_t Standby(bool) override { return 1; }
  /// The block and sub-drivers 0-5; the phase-detect instance keeps its bank.
  void RegisterBankSelect(eRegisterBankSelection bank) override;

  /// This form does nothing: the Q8 block takes its input by selector.
  uint32_t InputConfig(sVisionDrvIOConfig*, eVisionDrvConfigInSel, eVisionDrvBESOutSel) override {
    return 0;
  }
  void PreProcessingConfig(eVisionDrvPreInputPixType type, eVisionDrvPreDownSize size) override;
  void PreProcessingOffsetSet(uint16_t x, uint16_t y) override;
  void PreProcessingLumaCoeffSet(uint8_t a, uint8_t b, uint8_t c) override;
  void DecimationConfig(uint32_t, uint32_t) override {}
  void GlobalLutConfig(bool enable) override;
  /// Table accesses: `count` entries, within the table's size.
  void GlobalLutMemAccess(uint16_t* data, uint8_t start, uint8_t count, bool write) override;
  void YGOCEnable(bool enable) override;
  void YGOCConfig(uint16_t p1, uint8_t p2, uint32_t p3, uint32_t p4, uint16_t p5,
                  uint16_t p6) override;
  void RVCEnable(bool enable) override;
  void RVCRadScaleSet(uint8_t scale) override;
  void RVCConfig(uint8_t p1, uint8_t p2, uint16_t x, uint16_t y) override;
  void RVCRadGainMemAccess(uint16_t* data, uint16_t start, uint16_t count, bool write) override;
  void VNFConfig(uint8_t a, bool b, bool c, bool d) override;
  void VNFParamSet(uint8_t p1, uint8_t p2, uint16_t p3, uint16_t p4, uint16_t p5,
                   uint16_t p6) override;
  /// From entry 0: the start is not used.
  void VNFStdYLutAccess(uint16_t* data, uint8_t start, uint8_t count, bool write) override;
  void VNFDotDetectLutAccess(uint16_t* data, uint8_t start, uint8_t count, bool write) override;
  void VNFYCoeffAccess(uint32_t* data, uint8_t start, uint8_t count, bool write) override;

  /// The input DMA channel's result; selector 1 writes the second selection word.
  uint32_t InputConfig(sVisionDrvIOConfig* io, eVisionDrvConfigInSelQ8 inSel, uint8_t selector);
  void PreProcessingSubsampleFactorSet(uint8_t h, uint8_t v, bool flag);
  void PDPEnable(bool enable);
  void PDPSetParams(const PDAF::ISP::PDP& setting, int xOffset, int yOffset);
  void PDPSetBlackLevel(short level);
  void VNFEnable(bool enable);
  void MMSEnable(bool enable);
  void DPREnable(bool enable);

  /// 0 "ProcDMAOut", 1 "ProcPipe0ResOut", 2 "ProcKeyResOut".
  CDMADrvQ8Dst* OutputChannelGet(uint32_t index) const { return outputs[index]; }
  CVisionResDrvQ8* ResizerGet(uint32_t index) const { return resizers[index]; }
  CPDPDrvQ8* PDPDrvGet() const { return pdp; }

 private:
  CDMADrvQ8Src* input = nullptr;
  CDMADrvQ8Dst* outputs[3] = {};
  CVisionResDrvQ8* resizers[2] = {};
  CPDPDrvQ8* pdp = nullptr;
};
