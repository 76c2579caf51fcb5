// One of the Q8 front end's five sensor interfaces, with the front-end processor that the runtime
// resource manager assigns to it (crop, binning, scale and clip of the raw pixels, a thumbnail)
// and its three DMA channels. The primary bank is the bank of the first base given; every other
// block follows the same order. With dual-bank writing on, each write to the front-end processor
// is repeated in the other bank's copy. Without an attached processor its operations write
// nothing.
#pragma once

#include <cstdint>

#include "q6isp/drivers/FE/CSensorInterface.h"

class CDMADrvQ8Src;
class CDMADrvQ8Dst;

class CSensorInterfaceQ8 final : public CSensorInterface {
 public:
  /// `firstBase`: the interface's block, 0xC000 + 0x88 n of a bank; another address leaves the
  /// object without DMA channels.
  CSensorInterfaceQ8(const char* name, CObject* parent, hal::Window firstBase,
                     hal::Window secondBase);
  ~CSensorInterfaceQ8() override;

  void AttachFEP(unsigned int channel) override;
  void DettachFEP() override;
  /// Also starts the front-end processor, whatever the arguments.
  void Enable(bool enable, bool flag) override;
  void Config(uint32_t width, uint32_t height, eFEPixelFormat format) override;
  void ConfigFEPSrcSize(uint32_t width, uint32_t height) override;
  void Crop(uint32_t x, uint32_t y, uint32_t width, uint32_t height) override;
  void PixelScaleOffsetConfig(uint32_t scale, uint32_t offset) override;
  void StatPixelScaleOffsetConfig(uint32_t, uint32_t) override {}
  void TimeCodeGet(uint32_t* low, uint32_t* high) override;
  void BinConfig(bool enable, uint32_t width, uint32_t height) override;
  void SifDMAPacked(bool packed) override;
  void InputSet(eImageSensorInterface sensorInterface, unsigned int channel) override;
  CDMADrv* InputDMAGet() override;
  CDMADrv* OutputDMAGet() override;
  CDMADrv* ThumbOutputDMAGet() override;
  /// Whether a front-end processor is attached: without one the thumbnail channel has no
  /// registers.
  bool FEPAttached() const { return static_cast<bool>(fepPrimary); }
  const sChannelConnectivity* GetConnectivityMapping(unsigned int channel) override;
  /// In units of 100, rounded up.
  void UpdateBandwidth(uint32_t a, uint32_t b) override;
  void ThumbConfig(bool enable, uint32_t widthA, uint32_t heightA, uint32_t widthB,
                   uint32_t heightB, bool flag) override;
  void ThumbDownScaleSet(uint32_t x, uint32_t y) override;
  /// At most 4 values of each.
  void PreClipSet(uint16_t* low, uint16_t* high, uint32_t count, uint32_t parameter) override;
  void PDMSetParams(const PDMParams* params) override;
  void SifrSplitConfig(bool enable, uint32_t line) override;
  void EnableFEPDualBankWr(bool enable) override { dualBankWrite = enable; }
  void GetConfigInfo(uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d) override;

  /// 0-4, or kNoInterface.
  uint32_t IndexGet() const { return index; }
  static constexpr uint32_t kNoInterface = 0xFFFF'FFFF;

 private:
  /// Replaces `field` of front-end processor word `word`, in both banks with dual-bank writing.
  template <typename Part, typename Value>
  void FepUpdate(uint32_t word, Part part, Value value);
  void FepWrite(uint32_t word, uint32_t value);
  uint32_t FepRead(uint32_t word) const;
  hal::Window Sif() const { return bank0Base; }

  uint32_t index = kNoInterface;
  CDMADrvQ8Src* inputDma = nullptr;
  CDMADrvQ8Dst* outputDma = nullptr;
  CDMADrvQ8Dst* thumbnailDma = nullptr;
  hal::Window fepPrimary;
  hal::Window fepOther;
  bool dualBankWrite = false;
  /// The bank that the first base lies in, 0 or 1.
  uint32_t primaryBank = 0;
};

/// `CSensorInterface::PDMParams` of this generation: the three parameters of the 16 entries.
struct CSensorInterface::PDMParams {
  uint32_t first[16];
  uint32_t second[16];
  uint32_t third[16];
};
