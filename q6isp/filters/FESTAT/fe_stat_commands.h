// The statistics filter's commands: their codes and the argument record of each. A record starts
// with the apply flag, which decides whether a command sent while the filter streams waits for
// the next frame (set) or never runs while streaming (clear); commands that answer write their
// results into the same record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/FESTAT/fe_stat_records.h"

namespace PDAF {
// Forms the contract between the senders of statistics commands and the handlers in kCommands: the
// code picks the handler, and the handler casts an untyped pointer to the struct that belongs to
// this code. A record does not tell its own type, so sender and handler must agree on the pairing.
// Simple records such as Word or IndexRect are named by shape rather than by command. Values
// travel inside the record, while pointer members refer to memory that belongs to someone else and
// must outlast their use.
struct Sensor;
}

namespace fe_stat {

// The values are positions in CFEStatQ3::kCommands, so they must have no gaps and keep their
// numbers. kAEPixelThresholdSet and kAFPixelThresholdSet keep theirs although the table holds null
// for both.
enum Code : int {
  kReset = 0,
  kModeSet = 1,
  kAEWindowSet = 2,
  kAEWindowGet = 3,
  kAEWindowEnable = 4,
  kAEPixelThresholdSet = 5,
  kAFWindowSet = 6,
  kAFWindowGet = 7,
  kAFWindowEnable = 8,
  kAFWindowsSet = 9,
  kAFPixelThresholdSet = 10,
  kAWBWindowSet = 11,
  kAWBWindowGet = 12,
  kAWBWindowEnable = 13,
  kDPRConfig = 14,
  kComponentEnable = 15,
  kComponentRegionSet = 16,
  kComponentRegionGet = 17,
  kAWBAEPixelFilterSel = 18,
  kTilePixelFilterSel = 19,
  kTileIntervalSet = 20,
  kConfigGet = 21,
  kLSCConfig = 22,
  kPixelFilterConfig = 23,
  kBLCConfig = 24,
  kIBLCConfig = 25,
  kAFIBLCConfig = 26,
  kCSCConfigSet = 27,
  kCSCConfigGet = 28,
  kCSC2ConfigSet = 29,
  kCSC2ConfigGet = 30,
  kColorHistConfigSet = 31,
  kColorHistConfigGet = 32,
  kCSCGammaSet = 33,
  kHist0ConfigSet = 34,
  kHist0ConfigGet = 35,
  kHist1ConfigSet = 36,
  kHist1ConfigGet = 37,
  kStatPixelOutputConfig = 38,
  kInputSizeConfig = 39,
  kColorHistCapture = 40,
  kAF4FDWindowSet = 41,
  kCropScaleWindowSet = 42,
  kAF2DFilterCoefSet = 43,
  kAF2DFilterCoefGet = 44,
  kStatInDMAGo = 45,
  kThumbnailConfigSet = 46,
  kThumbnailDownsampleSet = 47,
  kLocalhistConfigSet = 48,
  kModeGet = 49,
  kAFHorzFiltCoefSet = 50,
  kAFHorzFiltEnableSet = 51,
  kAFHorzFiltSumModeSet = 52,
  kAFHorzFiltThdSet = 53,
  kAFWindow4BracketCaptureSet = 54,
  kFPNSConfigSet = 55,
  kFPNSSizeSet = 56,
  kRegisterBankOpModeSet = 57,
  kLocalHistMetaDataEnable = 58,
  kSlinMemSet = 59,
  kAFFloatingWindowSet = 60,
  kOutputStatsConfig = 61,
  kDecimationConfig = 62,
  kAF4FDEnableSet = 63,
  kDecimationClipPreserveSet = 64,
  kAFBayerYSumModeSet = 65,
  kAFSumEnableSet = 66,
  kAFSum2EnableSet = 67,
  kAFCountValidPixEnableSet = 68,
  kAFCamYSumModeSet = 69,
  kAFCamYOutputFunctionSet = 70,
  kAFBayerYOutputFunctionSet = 71,
  kAFWindow4BracketCaptureConfigured = 72,
  kPDPInfoSet = 73,
  kStatZoomUpdate = 74,
  kRawAvgModeEnable = 75,
  kAF4FDSourceSet = 76,
  kAF4FDSourceGet = 77,
  kPreScaleSet = 78,
  kTileSetup = 79,
  kAFTileSetup = 80,
  // Must be moved by hand when a code is added; the table's length is this value plus one, now 81.
  kLastCode = kAFTileSetup,
};

/// The flag alone; commands with one boolean argument carry it here.
struct Flag {
  uint8_t apply;
};
struct Byte {
  uint8_t apply;
  uint8_t value;
};
struct Word {
  uint8_t apply;
  uint32_t value;
};
struct Index {
  uint8_t apply;
  uint32_t index;
};
/// A window or a component (index) with a rectangle, in input coordinates.
struct IndexRect {
  uint8_t apply;
  uint32_t index;
  // The rectangle lands at offset 8: one flag byte, three bytes of padding, then the four of
  // index.
  alignas(4) sBTRect rect;
};
struct IndexEnable {
  uint8_t apply;
  uint32_t index;
  uint8_t enable;
};
struct TwoWords {
  uint8_t apply;
  uint32_t first;
  uint32_t second;
};
struct TwoHalves {
  uint8_t apply;
  uint16_t first;
  uint16_t second;
};
struct FourHalves {
  uint8_t apply;
  uint16_t value[4];
};
struct TwoBytes {
  uint8_t apply;
  uint8_t first;
  uint8_t second;
};
struct FourBytes {
  uint8_t apply;
  uint8_t value[4];
};
struct SixBytes {
  uint8_t apply;
  uint8_t value[6];
};
struct DPR {
  uint8_t apply;
  uint32_t channel;
  uint32_t value8;
  uint32_t value16;
};
struct PixelFilterSel {
  uint8_t apply;
  uint32_t index;
  sCFEStatPixelFilterSelect select;
};
struct TileFilterSel {
  uint8_t apply;
  sCFEStatPixelFilterSelect select;
};
struct ConfigAnswer {
  uint8_t apply;
  // CmdConfigGet writes size from the header's total and alignment as 64. The total follows the
  // current configuration, so an answer is outdated once tiles, histograms or thumbnails are set
  // differently.
  uint64_t size;
  uint64_t alignment;
};
struct LSC {
  uint8_t apply;
  alignas(8) sCLSCConfig config;
};
struct PixelFilter {
  uint8_t apply;
  sCFEStatPixelFilterConfig config;
};
struct BLC {
  uint8_t apply;
  uint32_t channel;
  uint16_t gain;
  uint32_t black0;
  uint32_t black1;
  uint32_t clipLow;
  uint32_t clipHigh;
  uint32_t white;
  uint16_t bitDepth;
};
struct IBLC {
  uint8_t apply;
  uint32_t channel;
  uint16_t gain;
  uint32_t offset0;
  uint32_t offset1;
  uint32_t clipLow;
  uint32_t clipHigh;
};
struct CSC {
  uint8_t apply;
  alignas(2) sFEStatCSCConfig config;
};
struct CSC2 {
  uint8_t apply;
  alignas(2) sFEStatCSC2Config config;
};
struct ColorHist {
  uint8_t apply;
  alignas(4) sFEStatColorHistConfig config;
};
/// The statistics pipe's gamma table: the filter keeps a copy of this many entries, so that a
/// table queued for the next frame no longer needs the caller's.
inline constexpr uint16_t kGammaEntries = 257;
struct Gamma {
  uint8_t apply;
  const uint16_t* table;
  uint16_t count;
};
struct Hist0Set {
  uint8_t apply;
  sCFEStatHist0Config config;
};
struct Hist0Get {
  uint8_t apply;
  // The answer's place is given by address, unlike in Hist0Set, which carries the config itself.
  // The target must stay valid until the command has run.
  sCFEStatHist0Config* target;
};
struct Hist1Set {
  uint8_t apply;
  sCFEStatHist1Config config;
};
struct Hist1Get {
  uint8_t apply;
  sCFEStatHist1Config* target;
};
/// The source first.
struct PixelOutput {
  uint8_t apply;
  eFEStatsPixelOutputSrc source;
  eFEStatsPixelOutputDest destination;
};
struct HistCapture {
  uint8_t apply;
  // AWBStatsProcess makes the copy when a colour histogram has been collected, which is later than
  // the command itself, so this memory must remain valid until then.
  uint32_t* target;  ///< 16,384 bytes.
};
struct HalvesRect {
  uint8_t apply;
  uint16_t first;
  uint16_t second;
  alignas(4) sBTRect rect;
};
struct Rect {
  uint8_t apply;
  alignas(4) sBTRect rect;
};
struct AF2DFilter {
  uint8_t apply;
  uint32_t space;
  uint16_t index;
  int16_t coefficient[9];
};
struct Thumbnail {
  uint8_t apply;
  sCFEStatThumbnailConfig config;
};
struct Localhist {
  uint8_t apply;
  sCFEStatLocalhistConfig config;
};
struct HorzCoef {
  uint8_t apply;
  int16_t coefficient[16];
};
struct HorzSumMode {
  uint8_t apply;
  uint16_t mask;
  uint8_t value[4];
};
struct FPNSConfig {
  uint8_t apply;
  sCFEStatFPNSConfig config;
};
struct FPNSSize {
  uint8_t apply;
  alignas(4) sBTRect rect;
  sCFEStatFPNSSize size;
};
struct SlinMem {
  uint8_t apply;
  const uint32_t* table;
  uint16_t first;
  uint16_t second;
};
struct OutputConfig {
  uint8_t apply;
  sCFEStatsOutConfig config;
};
struct SumMode {
  uint8_t apply;
  uint16_t mask;
  uint8_t first;
  uint8_t second;
};
struct PDPInfo {
  uint8_t apply;
  // Held as raw bytes, so this header needs no complete sensor type. The alignment puts them at
  // offset 8, which gives the record its 56 bytes.
  alignas(8) std::byte sensor[48];
};
/// Everything cut to 16 bits.
struct StatZoom {
  // One flag byte, one byte of padding and 26 halves make 2 + 52 = 54 bytes, the size asserted
  // below.
  uint8_t apply;
  uint16_t cropScale[2];
  uint16_t tileInterval[2];
  uint16_t cropScaleWindow[4];
  uint16_t tileRegion[4];
  uint16_t afTileRegion[4];
  uint16_t histRegion[4];
  uint16_t thumbnailRegion[4];
  uint16_t downsample[2];
};
struct FDSource {
  uint8_t apply;
  uint8_t useSource;
  uint64_t channel;
};
struct FDSourceAnswer {
  uint8_t apply;
  uint64_t channel;
};
struct PreScale {
  uint8_t apply;
  // 65536 is a scale of one. A scale of 32768 turns a width of 4000 into 32768 × 4000 >> 16 =
  // 2000, the form of calculation that InputProcessCommon uses for its pre-scale.
  uint32_t horizontal;  ///< 16.16.
  uint32_t vertical;
  uint16_t maxWidth;
  uint16_t maxHeight;
};
struct WindowsSet {
  uint8_t apply;
  sCFEStatAFWindowsSet* windows;
};

// Records are passed untyped, so a shifted member would be misread without any error. These checks
// turn a change of padding or member size in the listed records into a build failure.
static_assert(offsetof(IndexRect, rect) == 8 && sizeof(IndexRect) == 24);
static_assert(offsetof(BLC, white) == 28 && offsetof(BLC, bitDepth) == 32);
static_assert(sizeof(StatZoom) == 54 && sizeof(PDPInfo) == 56);

}  // namespace fe_stat
