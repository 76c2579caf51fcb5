// The back-end scaler and warp interface: two scalers (0 luma or single-plane, 1 chroma), the warp
// and distortion front end run by the warp co-processor, the auxiliary pyramid and the block's
// DMAs. It holds the block's sixteen logical DMAs (null where the block has none) and forwards the
// DMA reports to them, and it carries the block's hooks into the platform's suspend and resume:
// the controller's suspend hook calls each one that is set, and every construction of a driver
// clears both, so only the newest driver sets them. Other subsystems call it by slot: the order of
// the virtual operations is the contract.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/driver/CISPDriver.h"
#include "q6isp/IspEngine/driver/Q8/gdc_records.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/wire/geometry.h"

class CISPLogicalDMA;
struct sCIspMetaDataShared;

/// The block's DMA slots.
enum eBESProcDMA : uint32_t {
  kBESProcDMAAuxiliaryIn = 0,
  kBESProcDMALumaIn = 1,
  kBESProcDMAWarpCoefficients = 2,
  kBESProcDMALumaOut0 = 3,
  kBESProcDMAChromaOut0 = 4,
  kBESProcDMALumaOut1 = 5,
  kBESProcDMAChromaOut1 = 6,
  kBESProcDMAAuxiliaryOut = 7,
  kBESProcDMAChromaIn = 8,
  kBESProcDMASlots = 16,
};

/// A scaler's output format; 4, 5 and 6 have two planes.
enum eBESProcOutputFormat : uint32_t {
  kBESProcOut1Plane8 = 0,
  kBESProcOut1Plane16 = 2,
  kBESProcOut2Plane8 = 4,
  kBESProcOut2Plane16 = 5,
  kBESProcOut2Plane16Alt = 6,
};

/// Vertical taps, by their number.
enum eBESProcScl_Config_VertNumTap : uint32_t {
  kBESProcVertTaps4 = 4,
  kBESProcVertTaps8 = 8,
};

class CISPBESProcDrv : public CISPDriver {
 public:
  using PowerFunction = void (*)();
  using sBTRect = q6isp::wire::sBTRect;
  static constexpr unsigned kDmaSlots = kBESProcDMASlots;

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
  virtual int Standby(bool on) = 0;                                          // 10
  virtual void SetInputDMASize(uint16_t width, uint16_t height, eDMAPixelFormat format,
                               eBESProcDMA slot) = 0;
  virtual void SetInputDMAAddress(void* address, uint16_t stride, eBESProcDMA slot) = 0;
  virtual void EnableDMAInput(bool on, eBESProcDMA slot) = 0;
  virtual void SetScalerCropStart(uint32_t x, uint32_t y, uint8_t scaler) = 0;
  virtual void SetSrcSize(uint32_t width, uint32_t height, uint8_t scaler) = 0;  // 15
  virtual void SetDDAStep(uint32_t horizontal, uint32_t vertical, uint8_t scaler) = 0;
  virtual void SetOutputPictureSizeFormat(uint16_t inWidth, uint16_t inHeight, uint16_t outWidth,
                                          uint16_t outHeight, uint16_t topOffset,
                                          eBESProcOutputFormat format, uint8_t plane, uint8_t pack,
                                          uint8_t scaler, bool computeCoefficients,
                                          uint8_t lastTile, eDMAPixelFormat inputFormat,
                                          bool fourTaps) = 0;
  virtual void SetAuxPyrProcSrcSize(uint32_t width1, uint32_t height1, uint32_t width2,
                                    uint32_t height2) = 0;
  virtual void AuxPyrProcInputConfig(bool a, bool b, uint32_t n) = 0;
  virtual void AuxPyrProcAINormLutAccess(uint32_t* values, bool write) = 0;  // 20
  virtual void AuxPyrProcSBMEnable(bool on) = 0;
  virtual void AuxPyrProcHDRMaskEnable(bool on) = 0;
  virtual void Reserved23() {}
  virtual void SetAuxPyrProcConfig(bool a, bool b, uint32_t level, uint32_t n) = 0;
  virtual void SetDMATransferAddress(void* luma, void* chroma, uint32_t lumaStride,
                                     uint32_t chromaStride, uint8_t set) = 0;  // 25
  virtual void EnableDMAOutput(bool on, bool chromaOn, uint8_t set) = 0;
  virtual void EnableGDC(bool on, uint8_t scaler) = 0;
  virtual void SetGDCOpticalCenter(int x, int y, uint8_t scaler) = 0;
  virtual void GDCLUTAccess(int16_t* table, uint8_t scaler, bool write) = 0;
  virtual void WarpLUTAccess(unsigned long, uint32_t*, unsigned long, bool, uint8_t) {}  // 30
  virtual void EnableScaler(bool on, uint8_t scaler) = 0;
  virtual void EnableScalerOutput(bool, uint8_t) {}
  virtual void EnableScalerInterleave(bool, uint8_t) {}
  virtual void SetScalerVertNumTap(eBESProcScl_Config_VertNumTap taps, uint8_t scaler) = 0;
  virtual void ScalerCoeffYHorzAccess(int16_t* values, uint8_t scaler, bool write) = 0;  // 35
  virtual void ScalerCoeffYVertAccess(int16_t* values, uint8_t scaler, bool write) = 0;
  virtual void ScalerCoeffCHHorzAccess(int16_t* values, uint8_t scaler, bool write) = 0;
  virtual void ScalerCoeffCHVertAccess(int16_t* values, uint8_t scaler, bool write) = 0;
  virtual void ChromaOffsetGet(uint8_t, uint8_t*, uint8_t*) {}
  virtual void SetupWarpConfig(uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4, uint32_t p5,
                               uint32_t p6, uint32_t p7, uint32_t p8, uint32_t p9, uint32_t p10,
                               uint32_t p11, uint32_t p12) = 0;  // 40
  virtual void SetWarpConfig(uint32_t value) = 0;
  virtual uint32_t GetWarpConfig() = 0;
  virtual void Reserved43() {}
  virtual int Reserved44() { return 0; }
  virtual void SetWarperM3DmaBuffer(float (*matrices)[9], uint32_t count, uint32_t band,
                                    uint32_t inWidth, uint32_t inHeight, uint32_t outWidth,
                                    uint32_t outHeight, uint32_t a, uint32_t b, uint32_t command,
                                    int* buffer, uint32_t capacity, uint32_t* length) = 0;  // 45
  virtual void SetWarperGDCM3DmaBuffer(float (*matrices)[9], uint32_t count, uint32_t band,
                                       uint32_t inWidth, uint32_t inHeight, uint32_t outWidth,
                                       uint32_t outHeight, uint32_t a, uint32_t b,
                                       GDCHeader* header, GDCTable* table, int* buffer,
                                       uint32_t capacity, uint32_t* length) = 0;
  virtual void SetGDCM3Buffer(int* buffer, uint32_t capacity, uint32_t* length, int centerX,
                              int centerY, uint8_t shift, int16_t* table, sBTRect rect, uint32_t a,
                              uint32_t b) = 0;
  virtual void SetGDCMeshBuffer(int* buffer, uint32_t capacity, uint32_t* count, sGdcCfg* cfg,
                                sBTRect rect) = 0;
  virtual void DiagnosticModeSet(uint32_t mode) = 0;
  virtual int radScaleQ5ToQ6(uint32_t) { return 0; }  // 50
  virtual void SetBesProcTileConfig(uint8_t scaler, bool twoPlaneOut, bool twoPlaneIn,
                                    bool compressed) = 0;
  virtual void GetM3GDCParamters(sGdcCfg* cfg, sGdcMetaInfo* meta, GDCHeader* header,
                                 GDCTable* table, uint32_t passes) = 0;
  virtual void SetGDCCpuBuffer(GDCHeader* header, GDCTable* table, sGdcMetaInfo* meta, int* buffer,
                               uint32_t capacity, uint32_t* length, eGdcPassId pass) = 0;
  virtual void GetGDCTable(sGdcCfg* cfg, sGdcMetaInfo* meta, float* input, float* output) = 0;
  virtual uint32_t CalcMaxInputTileLines(sGdcCfg*, sGdcMetaInfo*) { return 0; }  // 55
  virtual void CalculateBesOutValidRect(sGdcCfg* cfg, sGdcMetaInfo* meta) = 0;
  virtual void GetMaxGDCStrength(sGdcCfg* cfg, sGdcMetaInfo* meta, float* strength) = 0;  // 57

 protected:
  CISPLogicalDMA* pDMA[kDmaSlots] = {};
};
