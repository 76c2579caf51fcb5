// The operations of each kind of calibration block. A block parser is a child of the directory
// parser that created it, keeps a pointer to its block inside the caller's image and never writes
// it. The directory parser has checked, before creating one, that every byte the parser reads lies
// inside the image.
#pragma once

#include <cstdint>

#include "q6isp/drivers/NVMParser/CNVMParserBase.h"

namespace q6isp {
struct sDistortionChartC3;
}

/// What every block parser holds: its block and the directory parser above it.
class CNVMBlockParser : public CObject {
 public:
  CNVMBlockParser(const char* name, CObject* parent, const void* block);

  const uint8_t* BlockGet() const { return pNVM; }

 protected:
  /// The directory parser: the build information and the colour override come from it.
  CNVMParserBase* Directory() const { return directory_; }
  /// The debug agent's requests of a block that can print its calibration: (0, 0, 0, 0) prints
  /// the help; true for (0, 0, 0, 1), which asks for the calibration data.
  bool CalibrationPrintAsked(uint64_t function, uint64_t a, uint64_t b, uint64_t c) const;

  const uint8_t* pNVM;

 private:
  CNVMParserBase* directory_;
};

class CNVMParserBuildInfoBase : public CNVMBlockParser {
 public:
  using CNVMBlockParser::CNVMBlockParser;
  virtual uint32_t Valid();
  virtual uint32_t GetBuildInfoCameraProject() = 0;
  virtual uint32_t GetBuildInfoProjectVersion() = 0;
  virtual uint32_t GetBuildInfoIntegratorPlantCode() = 0;
  virtual uint32_t GetBuildInfoCameraBuild() = 0;
  virtual uint32_t GetBuildInfoConfigNumber() = 0;
  virtual uint32_t GetBuildInfoIRCF() = 0;
  virtual uint32_t GetBuildInfoSubstrate() = 0;
  virtual uint32_t GetBuildInfoSensor() = 0;
  virtual uint32_t GetBuildInfoActuator() = 0;
  virtual uint32_t GetBuildInfoLens() = 0;
  virtual uint32_t GetBuildInfoDriver() = 0;
  virtual uint32_t GetBuildInfoTilvarSensor() = 0;
  virtual uint32_t GetBuildInfoAPS() = 0;
  virtual uint32_t GetBuildInfoFlex() = 0;
  virtual uint32_t GetBuildInfoStiffener() = 0;
  virtual uint32_t GetBuildInfoPPPYWW() = 0;
  virtual uint32_t GetBuildInfoDSSSS() = 0;
  virtual uint32_t GetBuildInfoEEEERX() = 0;
};

class CNVMParserColorAFCalBase : public CNVMBlockParser {
 public:
  using CNVMBlockParser::CNVMBlockParser;
  virtual uint32_t GetABSColorCal(uint16_t* bgA, uint16_t* bgD50, uint16_t* rgA,
                                  uint16_t* rgD50) = 0;
  virtual uint32_t GetAFLimits(uint16_t* first, uint16_t* second) = 0;
  virtual uint32_t GetAFPeakLimits(uint16_t* first, uint16_t* second, uint16_t* third) = 0;
  virtual uint32_t GetAPSCalFromColorAFCal(q6isp::sApsCalData* data) = 0;
  virtual uint32_t GetOISCalFromColorAFCal(q6isp::sOisCalData* data) = 0;
};

class CNVMParserOverrideCalBase : public CNVMBlockParser {
 public:
  using CNVMBlockParser::CNVMBlockParser;
  virtual uint32_t GetColorCalOverride(uint16_t* bgA, uint16_t* bgD50, uint16_t* rgA,
                                       uint16_t* rgD50) = 0;
};

class CNVMParserColorShadingBase : public CNVMBlockParser {
 public:
  using CNVMBlockParser::CNVMBlockParser;
  /// As `CNVMParserBase::GetLSC`; the directory parser has checked that the table lies inside
  /// the image.
  virtual uint32_t GetLSC(uint8_t* table, size_t capacity) = 0;
  virtual uint32_t GetLSCRevision(uint8_t* revision) = 0;
  /// The bytes the block occupies from its first byte: header and table.
  virtual size_t BlockLength() const = 0;
};

class CNVMParserAPSComCalBase : public CNVMBlockParser {
 public:
  using CNVMBlockParser::CNVMBlockParser;
  virtual uint32_t Valid();
  virtual uint32_t GetAPSCalData(q6isp::sApsCalData* data) = 0;
};

class CNVMParserDualBuildInfoBase : public CNVMBlockParser {
 public:
  using CNVMBlockParser::CNVMBlockParser;
  virtual uint32_t Valid();
  virtual uint32_t ParseDistCalData(q6isp::sDistortionCalData* data) = 0;
};

class CNVMParserColorReCalBase : public CNVMBlockParser {
 public:
  using CNVMBlockParser::CNVMBlockParser;
  virtual uint32_t Valid();
  virtual uint32_t GetDualColorReCalData(sDualColorReCalData* data) = 0;
};

class CNVMParserFPDCBase : public CNVMBlockParser {
 public:
  using CNVMBlockParser::CNVMBlockParser;
  virtual uint32_t GetCoeffs(uint32_t* version, uCIspFPDCCoeff* coefficients,
                             uint32_t* crcGood) = 0;
};

class CNVMParserMultiDPCTaggingBase : public CNVMBlockParser {
 public:
  using CNVMBlockParser::CNVMBlockParser;
  virtual uint32_t Valid();
  virtual uint32_t GetD50HermitDefectCount() = 0;
  virtual uint32_t GetDarkHermitDefectCount() = 0;
  virtual uint32_t GetD50HermitDefecList(uint8_t* list) = 0;
  virtual uint32_t GetDarkHermitDefecList(uint8_t* list) = 0;
};

/// The stabiliser's calibration block, with the axis alignment found at construction.
class CNVMParserTilvarCalBase : public CNVMBlockParser {
 public:
  struct AlignmentDetectParams {
    float hxAngle, hyAngle;  ///< Hall sensor axes, degrees.
    float bxAngle, byAngle;  ///< Drive axes, degrees.
    float couplingAligned[2];
    float couplingSwapped[2];
  };
  /// One value per end stop: +X, -X, +Y, -Y.
  struct QuadParams {
    float value[4];
  };

  using CNVMBlockParser::CNVMBlockParser;
  virtual void DetectHxBxAlignment(AlignmentDetectParams& params);
  /// `hallScale` -1.0 takes the block's own.
  virtual uint32_t GetOISCalData(q6isp::sOisCalData* data, float hallScale) = 0;
  virtual uint32_t GetAPSCalData(q6isp::sApsCalData* data) = 0;

  /// (a, b), exchanged when the axes are swapped, with the axis signs when `applySign`.
  void CheckHxSignFlip(float* out, float a, float b, bool applySign) const;
  void CheckHxSignFlip(int* out, int a, int b, bool applySign) const;
  void ComputeHardStop(const q6isp::sOisCalData* cal, unsigned char passes, bool clampedLinear,
                       int limit, const float* offsets, const QuadParams* q, QuadParams hallX,
                       QuadParams hallY, QuadParams& out) const;

 protected:
  uint8_t hxBxSwapped = 0;
  int8_t signX = 0, signY = 0;
  float couplingX = 0, couplingY = 0;
};

class CNVMParserTilvarReCalBase : public CNVMBlockParser {
 public:
  using CNVMBlockParser::CNVMBlockParser;
  virtual uint32_t Valid();
  virtual uint32_t GetOISCalData(q6isp::sOisCalData* data,
                                 CNVMParserTilvarCalBase* calibration) = 0;
  virtual uint32_t GetAPSCalData(q6isp::sApsCalData* data) = 0;
  virtual float GetFudgeFactor() const = 0;
};

class CNVMParserExtCalBase : public CNVMBlockParser {
 public:
  /// A translation, or Euler angles in degrees.
  struct Coordinate3D {
    double x, y, z;
  };

  using CNVMBlockParser::CNVMBlockParser;
  virtual uint32_t Valid();
  virtual uint32_t ParseExtBaseCalData(q6isp::sExtBaseCalData* data) = 0;
  virtual uint32_t GetAPSCalData(q6isp::sApsCalData* data) = 0;
  virtual uint8_t ModelNumberGet();
  virtual void PrintData();
  virtual uint32_t BlockLengthGet();

  void CoordinateConvertByModel(unsigned char model, Coordinate3D& translation,
                                Coordinate3D& rotation) const;
  static void Euler2Rot(const Coordinate3D& angles, double (*rotation)[3]);
};

class CNVMParserDistCalBase : public CNVMBlockParser {
 public:
  using CNVMBlockParser::CNVMBlockParser;
  virtual uint32_t Valid();
  virtual uint32_t ParseDistCalData(q6isp::sDistortionCalData* data) = 0;
  virtual uint32_t ParseDistChartData(q6isp::sDistortionChartC3* chart, int index) = 0;
  virtual uint32_t GetAPSCalData(q6isp::sApsCalData* data) = 0;

  /// The extrinsic block's model number, which the directory parser hands over.
  uint8_t modelNumber = 0;
};
