// The whole-layout parser of a camera module's 4,096-byte calibration image, first format: a
// header of 16-bit offsets finds the blocks, each starting with its revision byte. The parser keeps
// pointers into the caller's image, which must outlive it and stay in place; it never copies it
// and rewrites at most one byte of it (a camera-build-0x40 extrinsic block is promoted to revision
// 2). A block counts only when everything that the parser reads of it lies inside the image.
//
// The distortion and extrinsic records are filled once, by the constructors; the getters answer
// from the image afterwards. The virtual functions below are in slot order, and CNVMParserV2 to
// CNVMParserV7 extend this class one after the other, each answering from the blocks of the
// revisions it accepts and handing the call on to the class it extends otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/NVMParser/calibration_numbers.h"
#include "q6isp/drivers/NVMParser/distortion_calibration.h"
#include "vrn/core/CObject.h"

struct sCImageSensorModuleInfo;
struct sDualColorReCalData;
union uCIspFPDCCoeff;
namespace q6isp {
struct sOisCalData;
struct sApsCalData;
}  // namespace q6isp

class CNVMParserV1 : public CObject {
 public:
  /// The calibration image of a module, in bytes.
  static constexpr size_t kImageSize = 4096;
  /// The first-format dual header lies at a fixed place.
  static constexpr size_t kDualHeaderOffset = 1008;
  /// SpecialFn's last argument that adds the byte-array dumps.
  static constexpr uint64_t kDumpKey = 0x5A3C96E1D2470BF8;

  CNVMParserV1(const char* name, CObject* parent, void* image);
  ~CNVMParserV1() override;  // 0-1

  // 2 DbgLevelSet: CObject's.
  uint64_t SpecialFn(uint64_t a, uint64_t b, uint64_t c, uint64_t d) override;  // 3
  int Info() const override;                                                    // 4

  virtual void ParseDistCalData();                                               // 5
  virtual void ParseExtBaseCalData();                                            // 6
  virtual void ParseDistChartData(q6isp::sDistortionChartC3* chart, int index);  // 7

  virtual uint32_t GetRevision();                      // 8
  virtual uint32_t GetBuildInfoCameraProject();        // 9
  virtual uint32_t GetBuildInfoProjectVersion();       // 10
  virtual uint32_t GetBuildInfoIntegratorPlantCode();  // 11
  virtual uint32_t GetBuildInfoCameraBuild();          // 12
  virtual uint32_t GetBuildInfoConfigNumber();         // 13
  virtual uint32_t GetBuildInfoIRCF();                 // 14
  virtual uint32_t GetBuildInfoSubstrate();            // 15
  virtual uint32_t GetBuildInfoSensor();               // 16
  virtual uint32_t GetBuildInfoActuator();             // 17
  virtual uint32_t GetBuildInfoLens();                 // 18
  virtual uint32_t GetBuildInfoDriver();               // 19
  virtual uint32_t GetBuildInfoTilvarSensor();         // 20
  virtual uint32_t GetBuildInfoAPS();                  // 21
  virtual uint32_t GetBuildInfoFlex();                 // 22
  virtual uint32_t GetBuildInfoStiffener();            // 23
  virtual uint32_t GetBuildInfoPPPYWW();               // 24
  virtual uint32_t GetBuildInfoDSSSS();                // 25
  virtual uint32_t GetBuildInfoEEEERX();               // 26

  /// The plant, actuator, lens, IR-cut filter, driver and build codes into the module record.
  virtual uint32_t UpdateModuleBuildInfo(sCImageSensorModuleInfo* info);  // 27
  /// A-illuminant B/G, D50 B/G, A-illuminant R/G, D50 R/G, each x8 kept to 16 bits.
  virtual uint32_t GetABSColorCal(uint16_t* aBG, uint16_t* d50BG, uint16_t* aRG,
                                  uint16_t* d50RG);                    // 28
  virtual uint32_t GetAFLimits(uint16_t* lower, uint16_t* upper);      // 29
  virtual uint32_t GetAFPeakLimits(uint16_t* lower, uint16_t* upper);  // 30
  virtual uint32_t GetDualColorReCalData(sDualColorReCalData* data);   // 31
  /// Copies the 660-byte shading table; 1 when it is flagged and its CRC matches.
  virtual uint32_t GetLSC(uint8_t* table);  // 32
  virtual uint8_t* GetFocusPixelGainMap();  // 33
  virtual uint8_t* GetFocusPixelXtalk();    // 34
  /// The crosstalk map's offset in the image.
  virtual uintptr_t GetFocusPixelXtalkAddress();  // 35

  virtual uint32_t GetOISCalData(q6isp::sOisCalData* data);                // 36
  virtual uint32_t GetAPSCalData(q6isp::sApsCalData* data);                // 37
  virtual uint32_t GetDistortionCalData(q6isp::sDistortionCalData* data);  // 38
  virtual uint32_t GetExtBaseCalData(q6isp::sExtBaseCalData* data);        // 39
  virtual uint32_t GetFPDCCoeffs(uint32_t* revision, uCIspFPDCCoeff* coefficients,
                                 uint32_t* valid);  // 40

  static float Float16ToFloat32(tagRCAM_FLOAT_16 value) { return q6isp::Float16ToFloat32(value); }
  static float Float24ToFloat32(tagRCAM_FLOAT_24 value) { return q6isp::Float24ToFloat32(value); }
  static float Fixed8_8ToFloat32(short value) { return q6isp::Fixed8_8ToFloat32(value); }
  static unsigned char ComputeCRC8(const unsigned char* data, unsigned long length,
                                   unsigned char polynomial);

  // The dumps of SpecialFn, also used by the older module family's parser.
  void ShowExtBaseData();
  void ShowDistortionData(void* data, int distance);
  void CStyleByteMapDump(void* data, int length, char* name);

 protected:
  /// The image bytes at `offset`, when `extent` bytes from there lie inside the image; else null
  /// with an error line naming the block, once for each offset however many formats ask.
  uint8_t* BlockAt(size_t offset, size_t extent, const char* label) const;
  /// The same for the block whose offset the u16 at `entry` of `table` gives.
  uint8_t* BlockFrom(const uint8_t* table, size_t entry, size_t extent, const char* label) const;
  /// The distortion record and its five charts under `title` (its "%s" names the side), with
  /// `dump` also as C byte arrays.
  void ShowDistortionRecord(const char* title, bool wide, bool dump);
  /// Wide modules print and dump under "Wide", the others under "Tele".
  bool IsWideProject();
  /// Whether the image is in the whole layout at all; the other layouts have no blocks.
  bool WholeLayout() const;

  uint8_t* pDistCal = nullptr;
  uint8_t* pNVM;
  uint8_t* pHeader;
  uint8_t* pBuildInfo = nullptr;
  uint8_t* pColorAFCal = nullptr;
  uint8_t* pOverrideColorAFCal = nullptr;
  uint8_t* pColorShading = nullptr;
  uint8_t* pDefectMap = nullptr;
  uint8_t* pFPCGainTable = nullptr;
  uint8_t* pFPCXTalkMap = nullptr;
  uint8_t* pTilvarCal = nullptr;
  uint8_t* pAPSWideCal = nullptr;
  uint8_t* pAPSTeleCal = nullptr;
  uint8_t* pDualCamera = nullptr;
  uint8_t* pTilvarReCal = nullptr;
  uint8_t* pDualHeader = nullptr;
  uint8_t* pDualColorReCal = nullptr;
  uint8_t* pExtCal = nullptr;
  uint8_t* pFPDC = nullptr;
  q6isp::sDistortionCalData distCalData;
  q6isp::sExtBaseCalData extBaseCalData;

 private:
  /// The offsets found passing the image's end so far; the formats look at some blocks in turn.
  struct Overruns {
    static constexpr size_t kKept = 8;
    size_t offsets[kKept];
    size_t count = 0;
    /// Whether `offset` is new; it is then kept, while there is room.
    bool Add(size_t offset);
  };
  mutable Overruns overruns_;

  void FindBlocks();
  void FindDistortionAndExtrinsic();
  void TakeExtrinsicBlock();
  void TakeDistortionBlock();
};
