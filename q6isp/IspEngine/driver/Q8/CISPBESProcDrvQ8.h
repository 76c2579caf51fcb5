// The Q8 back-end scaler and warp driver. It writes a register shadow and widens its dirty range;
// the engine carries the shadow into a bank. The warp and sensor co-processors, shared by every
// driver, hold their microcode while at least one driver exists and the block is powered.
//
// Files: register setters in CISPBESProcDrvQ8.cpp, the co-processors in bes_proc_m3.cpp, the warp
// coefficient buffers in bes_proc_warp_buffer.cpp, the distortion tables in bes_proc_gdc.cpp (their
// arithmetic in gdc_tables.cpp), the default lists in bes_proc_defaults.cpp.
#pragma once

#include <array>
#include <cstdint>

#include "q6isp/IspEngine/CISPBESProcDrv.h"

class CIspHWRegConfigQ8;
class CISPLogicalDMAManagerQ8;

class CISPBESProcDrvQ8 : public CISPBESProcDrv {
 public:
  static constexpr unsigned kScalers = 2;
  static constexpr unsigned kCoefficients = 72;
  /// Mesh nodes at most: (4095 / 32 + 2) x (3071 / 32 + 2) rounded to the workspace's size.
  static constexpr uint32_t kMeshNodes = 13'433;
  static constexpr uint8_t kNoTable = 0xFF;

  CISPBESProcDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* regConfig,
                   CISPLogicalDMAManagerQ8* manager);
  ~CISPBESProcDrvQ8() override;

  int Reset() override;
  int Standby(bool) override { return 0; }
  void SetInputDMASize(uint16_t width, uint16_t height, eDMAPixelFormat format,
                       eBESProcDMA slot) override;
  void SetInputDMAAddress(void* address, uint16_t stride, eBESProcDMA slot) override;
  void EnableDMAInput(bool on, eBESProcDMA slot) override;
  void SetScalerCropStart(uint32_t x, uint32_t y, uint8_t scaler) override;
  void SetSrcSize(uint32_t width, uint32_t height, uint8_t scaler) override;
  void SetDDAStep(uint32_t horizontal, uint32_t vertical, uint8_t scaler) override;
  void SetOutputPictureSizeFormat(uint16_t inWidth, uint16_t inHeight, uint16_t outWidth,
                                  uint16_t outHeight, uint16_t topOffset,
                                  eBESProcOutputFormat format, uint8_t plane, uint8_t pack,
                                  uint8_t scaler, bool computeCoefficients, uint8_t lastTile,
                                  eDMAPixelFormat inputFormat, bool fourTaps) override;
  void SetAuxPyrProcSrcSize(uint32_t width1, uint32_t height1, uint32_t width2,
                            uint32_t height2) override;
  void AuxPyrProcInputConfig(bool a, bool b, uint32_t n) override;
  void AuxPyrProcAINormLutAccess(uint32_t* values, bool write) override;
  void AuxPyrProcSBMEnable(bool on) override;
  void AuxPyrProcHDRMaskEnable(bool on) override;
  void SetAuxPyrProcConfig(bool a, bool b, uint32_t level, uint32_t n) override;
  void SetDMATransferAddress(void* luma, void* chroma, uint32_t lumaStride, uint32_t chromaStride,
                             uint8_t set) override;
  void EnableDMAOutput(bool on, bool chromaOn, uint8_t set) override;
  void EnableGDC(bool on, uint8_t scaler) override;
  void SetGDCOpticalCenter(int x, int y, uint8_t scaler) override;
  void GDCLUTAccess(int16_t* table, uint8_t scaler, bool write) override;
  void EnableScaler(bool on, uint8_t scaler) override;
  void SetScalerVertNumTap(eBESProcScl_Config_VertNumTap taps, uint8_t scaler) override;
  void ScalerCoeffYHorzAccess(int16_t* values, uint8_t scaler, bool write) override;
  void ScalerCoeffYVertAccess(int16_t* values, uint8_t scaler, bool write) override;
  void ScalerCoeffCHHorzAccess(int16_t* values, uint8_t scaler, bool write) override;
  void ScalerCoeffCHVertAccess(int16_t* values, uint8_t scaler, bool write) override;
  void SetupWarpConfig(uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4, uint32_t p5, uint32_t p6,
                       uint32_t p7, uint32_t p8, uint32_t p9, uint32_t p10, uint32_t p11,
                       uint32_t p12) override;
  void SetWarpConfig(uint32_t value) override;
  uint32_t GetWarpConfig() override;
  void SetWarperM3DmaBuffer(float (*matrices)[9], uint32_t count, uint32_t band, uint32_t inWidth,
                            uint32_t inHeight, uint32_t outWidth, uint32_t outHeight, uint32_t a,
                            uint32_t b, uint32_t command, int* buffer, uint32_t capacity,
                            uint32_t* length) override;
  void SetWarperGDCM3DmaBuffer(float (*matrices)[9], uint32_t count, uint32_t band,
                               uint32_t inWidth, uint32_t inHeight, uint32_t outWidth,
                               uint32_t outHeight, uint32_t a, uint32_t b, GDCHeader* header,
                               GDCTable* table, int* buffer, uint32_t capacity,
                               uint32_t* length) override;
  void SetGDCM3Buffer(int* buffer, uint32_t capacity, uint32_t* length, int centerX, int centerY,
                      uint8_t shift, int16_t* table, sBTRect rect, uint32_t a, uint32_t b) override;
  void SetGDCMeshBuffer(int* buffer, uint32_t capacity, uint32_t* count, sGdcCfg* cfg,
                        sBTRect rect) override;
  void DiagnosticModeSet(uint32_t mode) override { diagnosticMode_ = mode; }
  void SetBesProcTileConfig(uint8_t scaler, bool twoPlaneOut, bool twoPlaneIn,
                            bool compressed) override;
  void GetM3GDCParamters(sGdcCfg* cfg, sGdcMetaInfo* meta, GDCHeader* header, GDCTable* table,
                         uint32_t passes) override;
  void SetGDCCpuBuffer(GDCHeader* header, GDCTable* table, sGdcMetaInfo* meta, int* buffer,
                       uint32_t capacity, uint32_t* length, eGdcPassId pass) override;
  void GetGDCTable(sGdcCfg* cfg, sGdcMetaInfo* meta, float* input, float* output) override;
  void CalculateBesOutValidRect(sGdcCfg* cfg, sGdcMetaInfo* meta) override;
  void GetMaxGDCStrength(sGdcCfg* cfg, sGdcMetaInfo* meta, float* strength) override;

  /// The block's power domain came on or goes off (power control).
  static void LoadWarpM3();
  static void StopWarpM3();
  static void LoadSensorM3();
  /// The class-wide suspend and resume hooks.
  static void Suspend();
  static void Resume();

  void SetRegConfig_private(CIspHWRegConfigQ8* regConfig, CISPLogicalDMAManagerQ8* manager);
  void ConfigInputSource(uint8_t scaler, uint8_t source);
  uint32_t GetBesProcCompDmaDstLumaTileOffset();
  uint32_t GetBesProcCompDmaDstChromaTileOffset();
  void ApplyDistortionModel(sGdcCfg* cfg, uint32_t nodes, float centerX, float centerY);
  void CalculateM3GDCParamters(sGdcCfg* cfg, sGdcMetaInfo* meta, GDCHeader* header,
                               GDCTable* table);
  void CalculateScalerInfo(sGdcMetaInfo* meta);

  uint32_t DiagnosticModeGet() const { return diagnosticMode_; }
  bool GDCEnabled() const { return gdcEnable_ != 0; }

  static inline uint32_t staticCount = 0;
  static inline uint32_t staticCountLock = 0;  ///< A resource of the pool; 0 while none.
  static inline bool staticWarpM3Loaded = false;
  static inline bool staticSensorM3Loaded = false;

 private:
  /// The mesh of SetGDCMeshBuffer: six arrays of kMeshNodes floats.
  struct MeshWorkspace {
    float x[kMeshNodes];
    float y[kMeshNodes];
    float correctedX[kMeshNodes];
    float correctedY[kMeshNodes];
    float radius[kMeshNodes];
    float correctedRadius[kMeshNodes];
  };
  struct CoefficientCache {
    uint8_t horizontal = kNoTable;
    uint8_t verticalLuma = kNoTable;
    uint8_t verticalChroma = kNoTable;
  };

  uint32_t Read(uint32_t offset);
  /// Writes a word and widens the shadow's dirty range over it.
  void Write(uint32_t offset, uint32_t value);
  void WriteDefaults();
  void WriteCoefficients(uint32_t offset, const int16_t* values);
  void ReadCoefficients(uint32_t offset, int16_t* values);
  using ScalerOffsets = std::array<uint32_t, kScalers>;
  void CoefficientAccess(const char* what, const ScalerOffsets& offsets, int16_t* values,
                         uint8_t scaler, bool write);
  void ComputeCoefficients(uint32_t inWidth, uint32_t inHeight, uint32_t outWidth,
                           uint32_t outHeight, uint8_t scaler, bool twoPlane,
                           eDMAPixelFormat inputFormat, bool fourTaps);
  void SetOutputDma(eBESProcDMA slot, void* address, uint32_t stride, bool chroma);
  void ObsoleteGDC();
  static void Lock();
  static void Unlock();

  CIspHWRegConfigQ8* regConfig_ = nullptr;
  uint32_t dmaSection_ = 0;
  std::array<CoefficientCache, kScalers> caches_{};
  uint32_t diagnosticMode_ = 0;
  MeshWorkspace* mesh_ = nullptr;
  uint8_t gdcEnable_ = 0;
  CISPLogicalDMAManagerQ8* manager_ = nullptr;
};
