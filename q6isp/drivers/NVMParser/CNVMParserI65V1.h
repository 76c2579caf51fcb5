// The whole-image calibration layout of the I65 module, wide (byte 0 = 0xF3) or tele (0x14):
// build information at the start, the tele module's extrinsic translation at 1056 and the
// distortion calibration with its five charts at 1440, in big-endian sign-and-magnitude fixed
// point of its own. The layout has no colour, focus, shading or stabiliser data.
#pragma once

#include <cstdint>

#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV1.h"

class CNVMParserI65V1 : public CNVMParserV1 {
 public:
  static constexpr uint8_t kTeleModule = 0x14;
  static constexpr uint8_t kWideModule = 0xF3;
  static constexpr size_t kExtrinsicOffset = 1056;
  static constexpr size_t kWideMarkerOffset = 1024;
  static constexpr size_t kDistortionOffset = 1440;

  CNVMParserI65V1(const char* name, CObject* parent, void* image);

  uint64_t SpecialFn(uint64_t a, uint64_t b, uint64_t c, uint64_t d) override;
  int Info() const override;
  void ParseDistCalData() override;
  void ParseExtBaseCalData() override;
  void ParseDistChartData(q6isp::sDistortionChartC3* chart, int index) override;
  uint32_t GetRevision() override;
  uint32_t GetBuildInfoCameraProject() override;
  uint32_t GetBuildInfoProjectVersion() override;
  uint32_t GetBuildInfoIntegratorPlantCode() override;
  uint32_t GetBuildInfoCameraBuild() override;
  uint32_t GetBuildInfoConfigNumber() override;
  uint32_t GetBuildInfoIRCF() override;
  uint32_t GetBuildInfoSubstrate() override;
  uint32_t GetBuildInfoSensor() override;
  uint32_t GetBuildInfoActuator() override;
  uint32_t GetBuildInfoLens() override;
  uint32_t GetBuildInfoDriver() override;
  uint32_t GetBuildInfoTilvarSensor() override;
  uint32_t GetBuildInfoAPS() override;
  uint32_t GetBuildInfoFlex() override;
  uint32_t GetBuildInfoStiffener() override;
  uint32_t GetBuildInfoPPPYWW() override;
  uint32_t GetBuildInfoDSSSS() override;
  uint32_t GetBuildInfoEEEERX() override;
  uint32_t GetABSColorCal(uint16_t* aBG, uint16_t* d50BG, uint16_t* aRG, uint16_t* d50RG) override;
  uint32_t GetAFLimits(uint16_t* lower, uint16_t* upper) override;
  uint32_t GetAFPeakLimits(uint16_t* lower, uint16_t* upper) override;
  uint32_t GetLSC(uint8_t* table) override;
  uint32_t GetOISCalData(q6isp::sOisCalData* data) override;
  uint32_t GetAPSCalData(q6isp::sApsCalData* data) override;

  void ShowExtBaseData();
  void ShowDistortionData(void* data, int distance);

 private:
  /// The layout's number at `offset` of the distortion area, in format I/F.
  double FixedAt(size_t offset, unsigned integerBits, unsigned fractionBits) const;
  /// The lens-model group of seven (or eight) coefficients at `offset`.
  void GroupAt(size_t offset, base::Le<double>* out, int count) const;
  uint8_t BuildByte(size_t offset) const { return pBuildInfoI65[offset]; }
  double PflOffset() const { return pWideMarker != nullptr ? 4.0 : 6.6; }

  uint8_t* pDistortionI65;
  uint8_t* pBuildInfoI65;
  uint8_t* pTeleExtrinsic = nullptr;
  uint8_t* pWideMarker = nullptr;
};
