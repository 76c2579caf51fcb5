// The statistics filter's public operations: each packs its arguments into the command's record,
// posts it and waits for the acknowledgement, then copies any answer out.
#include "q6isp/filters/FESTAT/CFEStat.h"

#include <cstring>

#include "q6isp/filters/FESTAT/fe_stat_commands.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "vrn/core/CLogger.h"

namespace {

using namespace fe_stat;

// Turns typed calls into flat records and carries them through a single gate, PostBytes. A public
// operation fills a record from fe_stat, whose first field is the apply flag (a constant 1 where
// the caller gets no choice), and passes it to Post with its command code. PostBytes copies the
// record into a command, waits, and copies the bytes back over the same record, which is how get
// operations receive their answer. Most structures travel by value, but a few records hold only
// the caller's pointer, and for those the lifetime of the target matters. The constructor also
// sets up the pools and queues that the derived filter shares.
constexpr size_t kEntrySize = sizeof(sEntry);
constexpr char kLogSource[] = "q6isp/filters/FESTAT/CFEStat";

}  // namespace

// Pool A backs both pendingQueue and parkedQueue, and each may be queueDepth long, yet the pool
// holds only queueDepth entries for them together, so entries can run out while a queue still has
// room. The pools are declared before the queues in the class and so are built first, as the
// queues need their addresses. The member queueDepth is declared later still, but the initialisers
// above it read the parameter of the same name.
CFEStat::CFEStat(const char* name, CObject* parent, int priority, size_t queueDepth, size_t channel,
                 size_t inputs, size_t outputs, size_t pools)
    : CFilter(name, parent, priority, inputs, outputs, pools),
      poolA(static_cast<int>(queueDepth), kEntrySize, alignof(sEntry)),
      poolB(static_cast<int>(kInputDepth), kEntrySize, alignof(sEntry)),
      pendingQueue(&poolA, this, queueDepth),
      inputQueue(&poolB, this, kInputDepth),
      parkedQueue(&poolA, this, queueDepth),
      queueDepth(queueDepth),
      channel(channel) {}

CFEStat::~CFEStat() = default;

// StateMachineInfo prints nothing in this class; CFEStatQ3 overrides it. The result is the base
// filter's alone.
int CFEStat::Info() const {
  const int result = CFilter::Info();
  // The member is 64 bits wide while %d takes an int, hence the cast.
  CLogger::Print("  channel = %d\n", static_cast<int>(channel));
  StateMachineInfo();
  return result;
}

// The same length is used in both directions, so bytes beyond it are neither sent nor overwritten
// on return. If nobody writes to the command's arguments, the record comes back as it was sent,
// and a get operation then hands out its initial values. The result of Cmd is dropped.
int CFEStat::PostBytes(int code, void* record, size_t length) {
  VRN_ASSERT(length <= vrn::kCommandArgumentsSize);
  sCIOObjectCmd command(static_cast<size_t>(cmdSequence++), code, length);
  // A plain byte copy, so a record must be trivially copyable and a pointer inside it is copied
  // without its target.
  std::memcpy(command.arguments, record, length);
  // There is no time limit: the caller is held until the command is answered.
  static_cast<void>(Cmd(&command, os::kForever));
  std::memcpy(record, command.arguments, length);
  return 0;
}

namespace {

Flag ApplyFlag(bool apply) { return {static_cast<uint8_t>(apply)}; }

}  // namespace

// The leading 1 fills the apply field, since this operation offers no choice; keepHardware travels
// as the value.
int CFEStat::Reset(bool keepHardware) {
  Byte record{1, static_cast<uint8_t>(keepHardware)};
  return Post(kReset, record);
}

int CFEStat::ModeSet(eStreamingMode mode, bool apply) {
  Word record{ApplyFlag(apply).apply, mode};
  return Post(kModeSet, record);
}

// The record goes out with value 0 and comes back with the mode, so 0 is also what the caller sees
// if no handler fills it in. CFEStatQ3 answers this in any state.
int CFEStat::ModeGet(eStreamingMode* mode) {
  Word record{1, 0};
  Post(kModeGet, record);
  *mode = record.value;
  return 0;
}

// CFEStatQ3 lists this code among those without a handler and turns it away before queueing, and
// the caller still gets 0.
int CFEStat::AEPixelThresholdSet(unsigned int low, unsigned int high, bool apply) {
  TwoWords record{ApplyFlag(apply).apply, low, high};
  return Post(kAEPixelThresholdSet, record);
}

// Treated like the AE thresholds: CFEStatQ3 turns the code away and the caller gets 0.
int CFEStat::AFPixelThresholdSet(unsigned int low, unsigned int high, bool apply) {
  TwoWords record{ApplyFlag(apply).apply, low, high};
  return Post(kAFPixelThresholdSet, record);
}

namespace {

// Shared by the window and region operations. A null rectangle leaves the record's rectangle all
// zero, which the get operations use as an empty place for the answer. The index is not checked
// here: -1 would travel as 4,294,967,295.
IndexRect WindowRecord(int index, const sBTRect* rect, bool apply) {
  IndexRect record{static_cast<uint8_t>(apply), static_cast<uint32_t>(index), {}};
  if (rect != nullptr) record.rect = *rect;
  return record;
}

}  // namespace

// A null rectangle is accepted and sent as an all-zero one.
int CFEStat::AEWindowSet(int index, const sBTRect* rect, bool apply) {
  IndexRect record = WindowRecord(index, rect, apply);
  return Post(kAEWindowSet, record);
}

// CFEStatQ3 runs get commands at once, ahead of set commands that are still queued, so the answer
// need not reflect a set that was posted just before. The output pointer is written without a
// check.
int CFEStat::AEWindowGet(int index, sBTRect* rect) {
  IndexRect record = WindowRecord(index, nullptr, true);
  Post(kAEWindowGet, record);
  *rect = record.rect;
  return 0;
}

int CFEStat::AEWindowEnable(int index, bool enable, bool apply) {
  IndexEnable record{static_cast<uint8_t>(apply), static_cast<uint32_t>(index), enable};
  return Post(kAEWindowEnable, record);
}

int CFEStat::AFWindowSet(int index, const sBTRect* rect, bool apply) {
  IndexRect record = WindowRecord(index, rect, apply);
  return Post(kAFWindowSet, record);
}

int CFEStat::AFWindowGet(int index, sBTRect* rect) {
  IndexRect record = WindowRecord(index, nullptr, true);
  Post(kAFWindowGet, record);
  *rect = record.rect;
  return 0;
}

int CFEStat::AFWindowEnable(int index, bool enable, bool apply) {
  IndexEnable record{static_cast<uint8_t>(apply), static_cast<uint32_t>(index), enable};
  return Post(kAFWindowEnable, record);
}

// Only the pointer is in the record. CFEStatQ3 copies the target into its own buffer before it
// answers, so the caller's structure is free again on return; a null pointer there reuses the
// contents of the previous copy.
int CFEStat::AFWindowsSet(sCFEStatAFWindowsSet* windows, bool apply) {
  WindowsSet record{static_cast<uint8_t>(apply), windows};
  return Post(kAFWindowsSet, record);
}

int CFEStat::AWBWindowSet(int index, const sBTRect* rect, bool apply) {
  IndexRect record = WindowRecord(index, rect, apply);
  return Post(kAWBWindowSet, record);
}

int CFEStat::AWBWindowGet(int index, sBTRect* rect) {
  IndexRect record = WindowRecord(index, nullptr, true);
  Post(kAWBWindowGet, record);
  *rect = record.rect;
  return 0;
}

int CFEStat::AWBWindowEnable(int index, bool enable, bool apply) {
  IndexEnable record{static_cast<uint8_t>(apply), static_cast<uint32_t>(index), enable};
  return Post(kAWBWindowEnable, record);
}

int CFEStat::DPRConfig(eFEStatsChannel channel, unsigned char value8, unsigned short value16,
                       bool apply) {
  DPR record{static_cast<uint8_t>(apply), channel, value8, value16};
  return Post(kDPRConfig, record);
}

// The component takes the place of the window index in the shared record, so the handler finds it
// in the same field.
int CFEStat::ComponentRegionSet(eCFEStatComponent component, const sBTRect* rect, bool apply) {
  IndexRect record = WindowRecord(static_cast<int>(component), rect, apply);
  return Post(kComponentRegionSet, record);
}

int CFEStat::ComponentRegionGet(eCFEStatComponent component, sBTRect* rect) {
  IndexRect record = WindowRecord(static_cast<int>(component), nullptr, true);
  Post(kComponentRegionGet, record);
  *rect = record.rect;
  return 0;
}

int CFEStat::ComponentEnable(eCFEStatComponent component, bool enable, bool apply) {
  IndexEnable record{static_cast<uint8_t>(apply), component, enable};
  return Post(kComponentEnable, record);
}

// The selection is dereferenced here and stored by value: it must not be null, and the caller may
// change it once the call returns.
int CFEStat::AWBAEPixelFilterSel(unsigned int index, const sCFEStatPixelFilterSelect* select,
                                 bool apply) {
  PixelFilterSel record{static_cast<uint8_t>(apply), index, *select};
  return Post(kAWBAEPixelFilterSel, record);
}

int CFEStat::TilePixelFilterSel(const sCFEStatPixelFilterSelect* select, bool apply) {
  TileFilterSel record{static_cast<uint8_t>(apply), *select};
  return Post(kTilePixelFilterSel, record);
}

int CFEStat::TileIntervalSet(unsigned short a, unsigned short b, bool apply) {
  TwoHalves record{static_cast<uint8_t>(apply), a, b};
  return Post(kTileIntervalSet, record);
}

// The answer record starts with the apply flag, so it cannot be copied out whole; the two fields
// are moved one by one.
int CFEStat::ConfigGet(sCFEStatConfig* config) {
  ConfigAnswer record{1, 0, 0};
  Post(kConfigGet, record);
  config->size = record.size;
  config->alignment = record.alignment;
  return 0;
}

// The whole configuration is embedded in the record, so its size counts against the limit that
// PostBytes asserts. Growing the structure may need a larger argument area.
int CFEStat::LSCConfig(const sCLSCConfig* config, bool apply) {
  LSC record{static_cast<uint8_t>(apply), *config};
  return Post(kLSCConfig, record);
}

int CFEStat::PixelFilterConfig(const sCFEStatPixelFilterConfig* config) {
  PixelFilter record{1, *config};
  return Post(kPixelFilterConfig, record);
}

// One call covers one colour channel. The bit depth is narrowed to 16 bits to fit the record, so
// 65,546 would arrive as 10.
int CFEStat::BLCConfig(eColorChannel channel, unsigned short gain, unsigned int black0,
                       unsigned int black1, unsigned int clipLow, unsigned int clipHigh,
                       unsigned int white, unsigned int bitDepth) {
  BLC record{
      1, channel, gain, black0, black1, clipLow, clipHigh, white, static_cast<uint16_t>(bitDepth)};
  return Post(kBLCConfig, record);
}

int CFEStat::IBLCConfig(eColorChannel channel, unsigned short gain, unsigned int offset0,
                        unsigned int offset1, unsigned int clipLow, unsigned int clipHigh) {
  IBLC record{1, channel, gain, offset0, offset1, clipLow, clipHigh};
  return Post(kIBLCConfig, record);
}

// Uses the same record layout as IBLCConfig; the command code alone tells the two apart.
int CFEStat::AFIBLCConfig(eColorChannel channel, unsigned short gain, unsigned int offset0,
                          unsigned int offset1, unsigned int clipLow, unsigned int clipHigh) {
  IBLC record{1, channel, gain, offset0, offset1, clipLow, clipHigh};
  return Post(kAFIBLCConfig, record);
}

int CFEStat::CSCConfigSet(const sFEStatCSCConfig* config) {
  CSC record{1, *config};
  return Post(kCSCConfigSet, record);
}

// The configuration starts out zeroed, so a command that brings no answer gives the caller zeros
// rather than indeterminate values.
int CFEStat::CSCConfigGet(sFEStatCSCConfig* config) {
  CSC record{1, {}};
  Post(kCSCConfigGet, record);
  *config = record.config;
  return 0;
}

int CFEStat::CSC2ConfigSet(const sFEStatCSC2Config* config) {
  CSC2 record{1, *config};
  return Post(kCSC2ConfigSet, record);
}

int CFEStat::CSC2ConfigGet(sFEStatCSC2Config* config) {
  CSC2 record{1, {}};
  Post(kCSC2ConfigGet, record);
  *config = record.config;
  return 0;
}

int CFEStat::ColorHistConfigSet(const sFEStatColorHistConfig* config) {
  ColorHist record{1, *config};
  return Post(kColorHistConfigSet, record);
}

int CFEStat::ColorHistConfigGet(sFEStatColorHistConfig* config) {
  ColorHist record{1, {}};
  Post(kColorHistConfigGet, record);
  *config = record.config;
  return 0;
}

// The record holds the pointer and the entry count, not the table. CFEStatQ3 copies the entries
// while it queues the command and then answers, so on return the caller's array is no longer
// needed, although the handler may not have run yet.
int CFEStat::CSCGammaSet(const unsigned short* table, unsigned short count) {
  Gamma record{1, table, count};
  return Post(kCSCGammaSet, record);
}

int CFEStat::Hist0ConfigSet(const sCFEStatHist0Config* config) {
  Hist0Set record{1, *config};
  return Post(kHist0ConfigSet, record);
}

// Unlike the colour get operations, this sends the caller's own pointer and copies nothing
// afterwards. It therefore depends on the handler finishing before the acknowledgement, which
// holds in CFEStatQ3 because the code is on its immediate list. If it were queued instead, the
// handler could write through the pointer after this call had returned.
int CFEStat::Hist0ConfigGet(sCFEStatHist0Config* config) {
  Hist0Get record{1, config};
  return Post(kHist0ConfigGet, record);
}

int CFEStat::Hist1ConfigSet(const sCFEStatHist1Config* config) {
  Hist1Set record{1, *config};
  return Post(kHist1ConfigSet, record);
}

// Passes the caller's pointer as Hist0ConfigGet does and depends on immediate handling in the same
// way.
int CFEStat::Hist1ConfigGet(sCFEStatHist1Config* config) {
  Hist1Get record{1, config};
  return Post(kHist1ConfigGet, record);
}

// The record stores the source before the destination, the reverse of the parameter order.
int CFEStat::StatPixelOutputConfig(eFEStatsPixelOutputDest destination,
                                   eFEStatsPixelOutputSrc source) {
  PixelOutput record{1, source, destination};
  return Post(kStatPixelOutputConfig, record);
}

int CFEStat::InputSizeConfig(unsigned int width, unsigned int height) {
  TwoWords record{1, width, height};
  return Post(kInputSizeConfig, record);
}

// The pointer outlives the call. The 16,384 bytes are 4,096 entries of four bytes, so a smaller
// array would be overrun when the histogram arrives. CFEStatQ3::Reset() clears both the request
// and the target.
int CFEStat::ColorHistCapture(unsigned int* histogram) {
  HistCapture record{1, histogram};
  return Post(kColorHistCapture, record);
}

// With 12 fraction bits a scale of 4096 means 1.0 and 6144 means 1.5; the largest value, 65535, is
// just under 16.
int CFEStat::AF4FDWindowSet(unsigned short index, unsigned short scale, bool apply) {
  TwoHalves record{static_cast<uint8_t>(apply), index, scale};
  return Post(kAF4FDWindowSet, record);
}

int CFEStat::AF4FDEnableSet(bool enable, bool apply) {
  Byte record{static_cast<uint8_t>(apply), enable};
  return Post(kAF4FDEnableSet, record);
}

int CFEStat::AFFloatingWindowSet(unsigned short mask, bool apply) {
  TwoHalves record{static_cast<uint8_t>(apply), mask, 0};
  // The mask needs only one of the two halves, so the posted length ends where the second begins
  // and that zero never travels. The handler must not read the second half for this code.
  return Post(kAFFloatingWindowSet, record, offsetof(TwoHalves, second));
}

// The rectangle is dereferenced here, so unlike the window operations this one cannot take null.
int CFEStat::CropScaleWindowSet(unsigned short a, unsigned short b, const sBTRect* rect,
                                bool apply) {
  HalvesRect record{static_cast<uint8_t>(apply), a, b, *rect};
  return Post(kCropScaleWindowSet, record);
}

// The number of bytes read is set by the record's array, not by the caller, and the pointer
// parameter carries no length. The caller must supply at least that many coefficients.
int CFEStat::AF2DFilterCoefSet(eFEAF2DFitlerColorSpace space, unsigned short index,
                               short* coefficients) {
  AF2DFilter record{1, space, index, {}};
  std::memcpy(record.coefficient, coefficients, sizeof(record.coefficient));
  return Post(kAF2DFilterCoefSet, record);
}

// Space and index travel out to select the filter, and the coefficients return in the same record.
// The caller's array must have room for the record's full coefficient array.
int CFEStat::AF2DFilterCoefGet(eFEAF2DFitlerColorSpace space, unsigned short index,
                               short* coefficients) {
  AF2DFilter record{1, space, index, {}};
  Post(kAF2DFilterCoefGet, record);
  std::memcpy(coefficients, record.coefficient, sizeof(record.coefficient));
  return 0;
}

// This record has a single byte, so the go value itself takes the place of the apply flag.
int CFEStat::StatInDMAGo(bool go) {
  Flag record{go};
  return Post(kStatInDMAGo, record);
}

// As with the 2D filter, the record's array decides how many coefficients are read from the
// caller.
int CFEStat::AFHorzFiltCoefSet(short* coefficients) {
  HorzCoef record{1, {}};
  std::memcpy(record.coefficient, coefficients, sizeof(record.coefficient));
  return Post(kAFHorzFiltCoefSet, record);
}

int CFEStat::AFHorzFiltEnableSet(bool a, bool b, bool c, bool d) {
  FourBytes record{1, {a, b, c, d}};
  return Post(kAFHorzFiltEnableSet, record);
}

// The four flags keep their argument order in the record's array; the handler can tell them apart
// only by position.
int CFEStat::AFHorzFiltSumModeSet(unsigned short mask, bool a, bool b, bool c, bool d) {
  HorzSumMode record{1, mask, {a, b, c, d}};
  return Post(kAFHorzFiltSumModeSet, record);
}

int CFEStat::AFHorzFiltThdSet(unsigned short a, unsigned short b, unsigned short c,
                              unsigned short d) {
  FourHalves record{1, {a, b, c, d}};
  return Post(kAFHorzFiltThdSet, record);
}

int CFEStat::ThumbnailConfigSet(const sCFEStatThumbnailConfig* config, bool apply) {
  Thumbnail record{static_cast<uint8_t>(apply), *config};
  return Post(kThumbnailConfigSet, record);
}

int CFEStat::ThumbnailDownsampleSet(unsigned short horizontal, unsigned short vertical,
                                    bool apply) {
  TwoHalves record{static_cast<uint8_t>(apply), horizontal, vertical};
  return Post(kThumbnailDownsampleSet, record);
}

int CFEStat::LocalhistConfigSet(const sCFEStatLocalhistConfig* config, bool apply) {
  Localhist record{static_cast<uint8_t>(apply), *config};
  return Post(kLocalhistConfigSet, record);
}

int CFEStat::AFWindow4BracketCaptureSet(int index, const sBTRect* rect, bool apply) {
  IndexRect record = WindowRecord(index, rect, apply);
  return Post(kAFWindow4BracketCaptureSet, record);
}

// Like StatInDMAGo, the one flag in the record is the value itself, with no separate apply choice.
int CFEStat::AFWindow4BracketCaptureConfigured(bool configured) {
  Flag record{configured};
  return Post(kAFWindow4BracketCaptureConfigured, record);
}

int CFEStat::FPNSConfigSet(const sCFEStatFPNSConfig* config, bool apply) {
  FPNSConfig record{static_cast<uint8_t>(apply), *config};
  return Post(kFPNSConfigSet, record);
}

// Both pointers are dereferenced and copied by value, so neither may be null.
int CFEStat::FPNSSizeSet(const sBTRect* rect, const sCFEStatFPNSSize* size, bool apply) {
  FPNSSize record{static_cast<uint8_t>(apply), *rect, *size};
  return Post(kFPNSSizeSet, record);
}

// CFEStatQ3 runs this at once instead of queueing it, so the new mode also governs commands that
// were queued earlier and have not run yet.
int CFEStat::RegisterBankOpModeSet(eBankOpMode mode) {
  Word record{1, mode};
  return Post(kRegisterBankOpModeSet, record);
}

int CFEStat::LocalHistMetaDataEnable(bool enable) {
  Byte record{1, enable};
  return Post(kLocalHistMetaDataEnable, record);
}

// Only the table's address travels, and CFEStatQ3 makes no copy when it queues this code, in
// contrast to the gamma table. The array must stay valid until the handler has run, which can be
// after this call returns.
int CFEStat::SlinMemSet(const unsigned int* table, unsigned short a, unsigned short b) {
  SlinMem record{1, table, a, b};
  return Post(kSlinMemSet, record);
}

// CFEStatQ3 applies this at once, ahead of commands still waiting in its queues.
int CFEStat::OutputStatsConfig(const sCFEStatsOutConfig* config, bool apply) {
  OutputConfig record{static_cast<uint8_t>(apply), *config};
  return Post(kOutputStatsConfig, record);
}

int CFEStat::DecimationConfig(unsigned char horizontal, unsigned char vertical) {
  TwoBytes record{1, horizontal, vertical};
  return Post(kDecimationConfig, record);
}

int CFEStat::DecimationClipPreserveSet(bool preserve) {
  Byte record{1, preserve};
  return Post(kDecimationClipPreserveSet, record);
}

int CFEStat::AFBayerYSumModeSet(unsigned short mask, unsigned char a, unsigned char b) {
  SumMode record{1, mask, a, b};
  return Post(kAFBayerYSumModeSet, record);
}

int CFEStat::AFSumEnableSet(bool enable) {
  Byte record{1, enable};
  return Post(kAFSumEnableSet, record);
}

int CFEStat::AFSum2EnableSet(bool enable) {
  Byte record{1, enable};
  return Post(kAFSum2EnableSet, record);
}

int CFEStat::AFCountValidPixEnableSet(bool enable) {
  Byte record{1, enable};
  return Post(kAFCountValidPixEnableSet, record);
}

int CFEStat::AFCamYSumModeSet(unsigned short mask, unsigned char a, unsigned char b) {
  SumMode record{1, mask, a, b};
  return Post(kAFCamYSumModeSet, record);
}

int CFEStat::AFCamYOutputFunctionSet(unsigned char a, unsigned char b, unsigned char c,
                                     unsigned char d) {
  FourBytes record{1, {a, b, c, d}};
  return Post(kAFCamYOutputFunctionSet, record);
}

// The six values are told apart only by their position in the array, so the order here must match
// what the handler reads.
int CFEStat::AFBayerYOutputFunctionSet(unsigned char a, unsigned char b, unsigned char c,
                                       unsigned char d, unsigned char e, unsigned char f) {
  SixBytes record{1, {a, b, c, d, e, f}};
  return Post(kAFBayerYOutputFunctionSet, record);
}

// Copies the leading bytes of the object as they lie in memory, so the result depends on the
// layout of PDAF::Sensor: a field moved beyond the size of record.sensor no longer reaches the
// handler. Pointers within those bytes are copied without their targets.
int CFEStat::PDPInfoSet(const PDAF::Sensor& sensor) {
  PDPInfo record{1, {}};
  std::memcpy(record.sensor, &sensor, sizeof(record.sensor));
  return Post(kPDPInfoSet, record);
}

namespace {

// Leaves the four output values untouched for a null rectangle, so the caller must have given them
// a value. Coordinates are cut to 16 bits: 70,000 would become 4,464.
void PutRect(uint16_t* out, const sBTRect* rect) {
  if (rect == nullptr) return;
  out[0] = static_cast<uint16_t>(rect->x);
  out[1] = static_cast<uint16_t>(rect->y);
  out[2] = static_cast<uint16_t>(rect->width);
  out[3] = static_cast<uint16_t>(rect->height);
}

}  // namespace

// Gathers the zoom-dependent settings in one command, so a single handler run sees them together.
// Sent as separate commands, some could take effect a frame later than the others.
int CFEStat::StatZoomUpdate(unsigned short cropA, unsigned short cropB, const sBTRect* cropWindow,
                            unsigned short tileA, unsigned short tileB, const sBTRect* tileRegion,
                            const sBTRect* afTileRegion, const sBTRect* histRegion,
                            const sBTRect* thumbnailRegion, unsigned short downsampleX,
                            unsigned short downsampleY) {
  // Zeroing the record matters: PutRect skips null rectangles, and those then travel as four
  // zeros.
  StatZoom record{};
  record.apply = 1;
  record.cropScale[0] = cropA;
  record.cropScale[1] = cropB;
  record.tileInterval[0] = tileA;
  record.tileInterval[1] = tileB;
  PutRect(record.cropScaleWindow, cropWindow);
  PutRect(record.tileRegion, tileRegion);
  PutRect(record.afTileRegion, afTileRegion);
  PutRect(record.histRegion, histRegion);
  PutRect(record.thumbnailRegion, thumbnailRegion);
  record.downsample[0] = downsampleX;
  record.downsample[1] = downsampleY;
  return Post(kStatZoomUpdate, record);
}

int CFEStat::RawAvgModeEnable(bool enable) {
  Byte record{1, enable};
  return Post(kRawAvgModeEnable, record);
}

int CFEStat::AF4FDSourceSet(bool useSource, unsigned long channel, bool apply) {
  FDSource record{static_cast<uint8_t>(apply), useSource, channel};
  return Post(kAF4FDSourceSet, record);
}

// Takes apply from the caller, where the other get operations send a fixed 1.
int CFEStat::AF4FDSourceGet(unsigned long* channel, bool apply) {
  FDSourceAnswer record{static_cast<uint8_t>(apply), 0};
  Post(kAF4FDSourceGet, record);
  *channel = record.channel;
  return 0;
}

// In 16.16 form 65,536 means 1.0 and 98,304 means 1.5. CFEStatQ3 starts out with 1.0 in both
// directions and no maximum.
int CFEStat::PreScaleSet(unsigned int horizontal, unsigned int vertical, unsigned short maxWidth,
                         unsigned short maxHeight) {
  PreScale record{1, horizontal, vertical, maxWidth, maxHeight};
  return Post(kPreScaleSet, record);
}

// Has the record layout of CropScaleWindowSet and likewise needs a non-null rectangle.
int CFEStat::TileSetup(unsigned short a, unsigned short b, const sBTRect* rect, bool apply) {
  HalvesRect record{static_cast<uint8_t>(apply), a, b, *rect};
  return Post(kTileSetup, record);
}

int CFEStat::AFTileSetup(const sBTRect* rect, bool apply) {
  Rect record{static_cast<uint8_t>(apply), *rect};
  return Post(kAFTileSetup, record);
}
