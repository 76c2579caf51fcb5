// The interface through which a sensor driver reads its module's calibration, whichever parser
// understands the module image. Every getter has an answer for "not in this image": a status of 1
// (0 for the build-information numbers and the colour override), a null pointer, or zeroed
// outputs. A parser keeps a pointer into the caller's image and never copies it: the image must
// outlive the parser.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrn/core/CObject.h"

struct sCImageSensorModuleInfo;

namespace q6isp {
struct sOisCalData;
struct sApsCalData;
struct sDistortionCalData;
struct sExtBaseCalData;
}  // namespace q6isp

/// Which focus-actuator calibration `GetAPSCalData` loads; 3 and above are refused, and a negative
/// source loads none.
enum eLensApsCalibrationSource : int32_t {
  kLensApsCalibrationSourceAuto = 0,
  kLensApsCalibrationSourceSingle = 1,
  kLensApsCalibrationSourceBracket = 2,
};

/// The image-signal processor's focus-pixel correction coefficients: the module's f32 values,
/// bits unchanged, in the calibration block's order.
union uCIspFPDCCoeff {
  struct {
    uint32_t coeff[10];       ///< coeff01 to coeff10.
    uint32_t coeffResErr[4];  ///< coeffResErr01 to coeffResErr04.
  } named;
  uint32_t words[14];
};
static_assert(sizeof(uCIspFPDCCoeff) == 56);

/// Colour ratios measured again on the finished multi-camera unit.
struct sDualColorReCalData {
  uint32_t mode;          ///< 1: D50 values only.
  uint16_t d50RG, d50BG;  ///< 1/16384.
  uint16_t secondRG, secondBG;
  float d50AERatio;
  float secondAERatio;
};
static_assert(sizeof(sDualColorReCalData) == 20);

class CNVMParserBase : public CObject {
 public:
  /// `image` is the module image the parser reads; it is kept, not copied.
  CNVMParserBase(const char* name, CObject* parent, const void* image);
  ~CNVMParserBase() override;

  uint64_t SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) override;
  int Info() const override;

  virtual uint32_t GetBuildInfoCameraProject();
  virtual uint32_t GetBuildInfoProjectVersion();
  virtual uint32_t GetBuildInfoIntegratorPlantCode();
  virtual uint32_t GetBuildInfoCameraBuild();
  virtual uint32_t GetBuildInfoConfigNumber();
  virtual uint32_t GetBuildInfoIRCF();
  virtual uint32_t GetBuildInfoSubstrate();
  virtual uint32_t GetBuildInfoSensor();
  virtual uint32_t GetBuildInfoActuator();
  virtual uint32_t GetBuildInfoLens();
  virtual uint32_t GetBuildInfoDriver();
  virtual uint32_t GetBuildInfoFlex();
  virtual uint32_t GetBuildInfoStiffener();
  virtual uint32_t GetBuildInfoPPPYWW();
  virtual uint32_t GetBuildInfoDSSSS();
  virtual uint32_t GetBuildInfoEEEERX();
  virtual uint32_t GetBuildInfoTilvarSensor();
  virtual uint32_t GetBuildInfoAPS();

  /// Writes the integrator plant, actuator, lens, IR-cut filter, driver and camera-build words of
  /// the module information from the getters above.
  virtual uint32_t UpdateModuleBuildInfo(sCImageSensorModuleInfo* info);
  /// Outputs: A blue-to-green, D50 blue-to-green, A red-to-green, D50 red-to-green.
  virtual uint32_t GetABSColorCal(uint16_t* bgA, uint16_t* bgD50, uint16_t* rgA, uint16_t* rgD50);
  virtual uint32_t GetAFLimits(uint16_t* first, uint16_t* second);
  virtual uint32_t GetAFPeakLimits(uint16_t* first, uint16_t* second, uint16_t* third);
  /// Copies the shading table into `table`, which holds `capacity` bytes; a table that does not
  /// fit, or that does not lie inside the image, is not copied and answers 0. Otherwise the
  /// result tells whether the table's checksum holds.
  virtual uint32_t GetLSC(uint8_t* table, size_t capacity);
  virtual uint32_t GetLSCRevision(uint8_t* revision);
  virtual const uint8_t* GetFocusPixelGainMap();
  virtual const uint8_t* GetFocusPixelXtalk();
  /// The crosstalk map's offset in the image, 0 when the image has none.
  virtual uintptr_t GetFocusPixelXtalkAddress();
  /// 1 when the four outputs hold an override; 0 and nothing written otherwise.
  virtual uint32_t GetColorCalOverride(uint16_t* bgA, uint16_t* bgD50, uint16_t* rgA,
                                       uint16_t* rgD50);
  virtual uint32_t GetDualColorReCalData(sDualColorReCalData* data);
  virtual uint32_t GetOISCalData(q6isp::sOisCalData* data);
  virtual uint32_t GetAPSCalData(q6isp::sApsCalData* data, eLensApsCalibrationSource source);
  virtual uint32_t GetDistortionCalData(q6isp::sDistortionCalData* data);
  virtual uint32_t GetExtBaseCalData(q6isp::sExtBaseCalData* data);
  /// Zeroes every output given; 0 when all three are given.
  virtual uint32_t GetFPDCCoeffs(uint32_t* version, uCIspFPDCCoeff* coefficients,
                                 uint32_t* crcGood);
  virtual uint32_t GetD50HermitDefectCount();
  virtual uint32_t GetDarkHermitDefectCount();
  virtual uint32_t GetD50HermitDefecList(uint8_t* list) = 0;
  virtual uint32_t GetDarkHermitDefecList(uint8_t* list) = 0;
  virtual uint32_t ParseNVMData(const void* image) = 0;
  virtual uint32_t ParseSyscfgData(const void* image) = 0;
  virtual uint32_t ParseFdrData(const void* image) = 0;

  /// The image given at construction.
  const uint8_t* NVMGet() const { return pNVM; }

  /// Prints `length` bytes as the text of a C array initialiser named `name` (none: the bytes
  /// alone), 16 bytes a line.
  void CStyleByteMapDump(const void* data, int length, const char* name) const;

 protected:
  /// Through the object's print function, as the dumps print.
  template <typename... Arguments>
  int Print(const char* format, Arguments... arguments) const {
    return InfoPrint(format, arguments...);
  }

  const uint8_t* pNVM;
};
