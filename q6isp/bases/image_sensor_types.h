// The types that the image-sensor interface passes: gains, event kinds, the module record the base
// keeps for each sensor, and the small records its base operations fill. Records of the host
// interface, the calibration parsers and the sensor drivers are only declared here; their owners
// define them.
#pragma once

#include <cstddef>
#include <cstdint>

/// One gain a Bayer channel (R, Gr, Gb, B), 8.8 fixed point; single-gain operations read channel 0.
union uBTColorEntry16 {
  uint64_t all;
  uint16_t channel[4];
};
static_assert(sizeof(uBTColorEntry16) == 8);

/// What EventLog records. 0-3 are frame signals, 5 and 6 register accesses.
enum evtType : uint32_t {
  kEvtRVSync = 0,
  kEvtFVSync = 1,
  kEvtDmaDone = 2,
  kEvtSourceGo = 3,
  kEvtMiscSignal = 4,
  kEvtI2CWrite = 5,
  kEvtI2CMisc = 6,
};

/// Multi-camera synchronisation of a sensor.
enum eImageSensorMultiSync : uint32_t {
  kSyncFreeRunning = 0,
  kSyncMaster = 1,
  kSyncSlave = 2,
  kSyncExternalFrame = 3,
  kSyncInternalFrame = 4,
};

// Enumerations whose values the sensor drivers and their callers give.
enum eImageSensorUpdateType : uint32_t;
enum eImageSensorStrobeOutputType : uint32_t;
enum eContextSwitchConfiguration : uint32_t;
enum eImageSensorBinningType : uint32_t;
enum eImageSensorDataType : uint32_t;
enum eImageSensorEmbeddedDataType : uint32_t;
enum eLensApsCalibrationSource : int32_t;
enum eSensorType : uint32_t;

/// One register that RegisterListSearch looks up.
struct sRegSearchEntry {
  uint16_t reg;
  uint8_t unused;
  uint8_t defaultValue;
};
static_assert(sizeof(sRegSearchEntry) == 4 && offsetof(sRegSearchEntry, defaultValue) == 3);

/// A static defect table handed to the front end: entries hold the column in bits 0-12, the row
/// in bits 13-23 and the attribute in bits 24-31.
struct sCImageSensorStaticDefecTableInfo {
  uint32_t* entries;
  uint64_t bytes;
  uint32_t count;
};
static_assert(sizeof(sCImageSensorStaticDefecTableInfo) == 24 &&
              offsetof(sCImageSensorStaticDefecTableInfo, count) == 16);

/// What HDRConfigGet reports of a configuration: its pedestal and the two white levels that the
/// linearisation curves span (the same for a configuration without a second exposure).
struct sSensorHDRInfo {
  uint32_t kind;        ///< 0 for a single exposure.
  uint16_t ratio;       ///< 8.8.
  uint16_t blackLevel;  ///< The configuration's pedestal, at its bit depth.
  uint32_t whiteLevel;  ///< 2^bits - 1 of the raw format, in the base.
  uint32_t secondWhiteLevel;
};
static_assert(sizeof(sSensorHDRInfo) == 16 && offsetof(sSensorHDRInfo, whiteLevel) == 8 &&
              offsetof(sSensorHDRInfo, secondWhiteLevel) == 12);

/// The summary of the camera module that every sensor keeps (152 bytes, zeroed at creation). The
/// base fills the fields named here from the module's storage sections; the sensor drivers fill
/// the rest.
struct sCImageSensorModuleInfo {
  struct Part {
    uint16_t present;
    uint16_t id;
  };
  /// Colour ratios of one calibration mode, scaled by the section's scale factor.
  struct ColorRatios {
    uint16_t rgA, bgA, rgD50, bgD50;
  };

  uint16_t year;
  uint16_t month;
  uint16_t day;
  uint16_t config1;  ///< Module configuration byte 1.
  Part actuator;
  Part lens;      ///< Id: module configuration byte 2.
  Part irFilter;  ///< Id: module configuration byte 4.
  Part focus;     ///< "Focus Id", which the focus probes test.
  Part led;
  ColorRatios color[2];
  uint8_t colorMode;
  uint8_t driverBytes45[19];
  uint16_t config6;  ///< Module configuration byte 6.
  char serialNumber[18];
  uint8_t driverBytes84[2];
  uint16_t recordWord;  ///< ModuleRecordWordGet's.
  uint32_t word88;
  uint32_t moduleId;
  uint32_t nvmRevision;
  uint8_t config0;  ///< Module configuration byte 0.
  uint8_t driverBytes101[32];
  uint8_t state133;  ///< 0xFF at creation.
  /// The version of the module's per-module lens-shading grid, as the driver reads it from the
  /// module's shading block (0 for a module without one); the shading code reads it here.
  uint8_t lscVersion;
  uint8_t driverBytes135[17];
};
static_assert(sizeof(sCImageSensorModuleInfo) == 152);
static_assert(offsetof(sCImageSensorModuleInfo, actuator) == 8 &&
              offsetof(sCImageSensorModuleInfo, focus) == 20 &&
              offsetof(sCImageSensorModuleInfo, led) == 24 &&
              offsetof(sCImageSensorModuleInfo, color) == 28 &&
              offsetof(sCImageSensorModuleInfo, colorMode) == 44 &&
              offsetof(sCImageSensorModuleInfo, config6) == 64 &&
              offsetof(sCImageSensorModuleInfo, serialNumber) == 66 &&
              offsetof(sCImageSensorModuleInfo, recordWord) == 86 &&
              offsetof(sCImageSensorModuleInfo, word88) == 88 &&
              offsetof(sCImageSensorModuleInfo, moduleId) == 92 &&
              offsetof(sCImageSensorModuleInfo, nvmRevision) == 96 &&
              offsetof(sCImageSensorModuleInfo, config0) == 100 &&
              offsetof(sCImageSensorModuleInfo, state133) == 133 &&
              offsetof(sCImageSensorModuleInfo, lscVersion) == 134);

/// The host's query of the sensor's focus-pixel correction (command 0x051D): the command's
/// header, then what the module's calibration gives.
struct sCIspCmdChSensorFPDCGet {
  std::byte header[12];
  uint32_t revision;
  uint32_t valid;             ///< 1: the coefficients passed their checksum.
  uint32_t coefficients[14];  ///< coeff01 to coeff10, then coeffResErr01 to 04, as f32 bits.
};
static_assert(sizeof(sCIspCmdChSensorFPDCGet) == 76 &&
              offsetof(sCIspCmdChSensorFPDCGet, revision) == 12 &&
              offsetof(sCIspCmdChSensorFPDCGet, valid) == 16 &&
              offsetof(sCIspCmdChSensorFPDCGet, coefficients) == 20);

// Records that other parts of the camera define.
struct sCImageSensorConfig;
struct sCImageSensorInfo;
struct sSensorModuleDeviceData;
struct sCIspStaticDPCData;
/// A sensor's split phase-detection readout (a luminance image of its left and right
/// phase-detection pixels beside the raw image), as `GetSplitPDConfig` hands it out: what the
/// host buffers are sized from, the luminance region in full-resolution coordinates, its scaling
/// and format, and the size of one split-PD frame. Regions are inclusive; sizes in bytes.
struct sSensorSplitPDConfig {
  uint32_t capacity;     ///< One frame of the widest region (the full frame of the largest mode).
  uint8_t capable;       ///< 1: the sensor has the readout.
  uint8_t active;        ///< 1 when the current mode supports it and the configuration holds.
  uint8_t pixelFormat;   ///< 0: 12 bits a luminance value, 1: 10 bits.
  uint8_t patternValue;  ///< What the enable list's pattern-generator register receives.
  uint32_t xStart, yStart, xEnd, yEnd;
  uint16_t paddedLineWidth;  ///< The padded luminance width again: the interleave rate.
  uint8_t secondScaling;
  uint8_t hScaling;          ///< k: 2^(k + 1) columns give one luminance value.
  uint32_t frameSize;        ///< One frame of the current region, packets padded.
  uint32_t lumaWidth;        ///< One luminance line, unpadded.
  uint32_t paddedLumaWidth;  ///< Rounded up to 64.
  uint32_t lumaSamples;      ///< Values a line.
  uint32_t lumaLines;        ///< Lines of each side (left, right).
  uint32_t packetSize;
  uint8_t regionChanged;  ///< The luminance settings go out again at the next enable.
  uint32_t lastXStart, lastYStart, lastXEnd, lastYEnd;  ///< The region last sent.
};
static_assert(sizeof(sSensorSplitPDConfig) == 72 && offsetof(sSensorSplitPDConfig, capable) == 4 &&
              offsetof(sSensorSplitPDConfig, xStart) == 8 &&
              offsetof(sSensorSplitPDConfig, paddedLineWidth) == 24 &&
              offsetof(sSensorSplitPDConfig, hScaling) == 27 &&
              offsetof(sSensorSplitPDConfig, frameSize) == 28 &&
              offsetof(sSensorSplitPDConfig, paddedLumaWidth) == 36 &&
              offsetof(sSensorSplitPDConfig, packetSize) == 48 &&
              offsetof(sSensorSplitPDConfig, regionChanged) == 52 &&
              offsetof(sSensorSplitPDConfig, lastXStart) == 56);
struct sPowerRailInfo;
namespace q6isp {
struct sOisCalData;
struct sApsCalData;
struct sDistortionCalData;
struct sExtBaseCalData;
}  // namespace q6isp
namespace PDAF {
struct Sensor;
}
class CNVStorageSerialNumber;
class CNVStorageColorCal;
class CNVStorageLscCal;
class CNVStorageDpc;
class CImageSensorDummyCore;
