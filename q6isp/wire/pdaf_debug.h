// The phase-detection filter's two descriptions of an update, as they leave the image.
//
// `PDAF::Debug::Metadata` travels inside every phase-detection result to the AF filter, which
// copies it into the host's PDAF debug section; `PDAF::Trace::Channel` is printed on the firmware
// log as base64 inside ":pdaf:" lines. Both are little-endian, packed, and every value is clamped
// to its field before it is written. Rectangles are written x, width, y, height.
//
// A record whose first word is 0 was not saved since its channel cleared it; the host treats it as
// absent and the firmware restarts its history ring.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace PDAF {

struct Sensor;
struct FrameInfo;
struct Output;
class Scene;
class ROIManager;
class Controller;
class Region;
struct SceneInfo;

namespace Debug {

using base::Le;

inline constexpr uint16_t kMetadataVersion = 0x021D;
inline constexpr size_t kRoiEntries = 10;
inline constexpr size_t kRegionTiles = 128;
inline constexpr size_t kHistogramBins = 93;
inline constexpr size_t kHistoryEntries = 288;
inline constexpr size_t kMiniMapBytes = 6144;

/// A rectangle as these records write it.
struct Rect {
  Le<uint16_t> x;
  Le<uint16_t> width;
  Le<uint16_t> y;
  Le<uint16_t> height;
};
static_assert(sizeof(Rect) == 8);

/// One entry of the ROI manager's list.
struct RoiEntry {
  Rect rect;
  Le<uint16_t> id;
  uint8_t weight;    ///< Weight × 128, rounded.
  uint8_t typeByte;  ///< Bits 0-3 ROI type code, bit 4 the entry's active flag.
};
static_assert(sizeof(RoiEntry) == 12);

/// One tile's sub-result of one result slot.
struct Tile {
  /// Bits 0-11 defocus × 8 (signed), 12-22 confidence / 32, 23-31 count.
  Le<uint32_t> word;
  Le<uint16_t> flags;  ///< Bits 0-7 the sub-result's flag byte.
  uint8_t texture;
  uint8_t zero;
};
static_assert(sizeof(Tile) == 8);

/// The frame an update was measured on.
struct Frame {
  Le<uint32_t> frameNumber;  ///< Low word.
  Rect sensorArea;
  uint8_t binX;
  uint8_t binY;
  Le<uint16_t> focusPos;
  uint8_t intent;  ///< 1 without a ROI manager.
  uint8_t zero17;
  RoiEntry rois[kRoiEntries];
  Rect afeFirst;
  Rect afeSecond;
  Rect visibleRect;
  Le<uint16_t> zero162;

  static void save(Frame& record, const Sensor* sensor, const FrameInfo* frame,
                   const ROIManager* rois);
};
static_assert(sizeof(Frame) == 164 && offsetof(Frame, rois) == 18 &&
              offsetof(Frame, afeFirst) == 138 && offsetof(Frame, visibleRect) == 154);

/// The output of an update.
struct Output {
  Le<uint16_t> frameNumber;  ///< Low 16 bits.
  /// Bits 0-2 status code, 3-4 flash state, 5-14 lux.
  Le<uint16_t> statusWord;
  uint8_t focusPos;
  uint8_t focusPosGoal;
  Le<int16_t> targetPos;  ///< × 16.
  Le<int16_t> speed;      ///< × 128.
  uint8_t curveC;
  uint8_t curveD;
  /// Bit 0 lens flag, 1-2 method code, 3 stable, 4 forced trigger, 5 mute hint, 6 weak
  /// confidence, 7 shift map expected, 8-11 focus ROI type code, 12 phase update, 13 high power,
  /// 14 shift-map update, 15 the frame's state flag.
  Le<uint16_t> flags;
  int8_t levelA;  ///< Whole part, halved.
  int8_t levelB;

  static void save(Output& record, const PDAF::Output& output);
};
static_assert(sizeof(Output) == 16 && offsetof(Output, targetPos) == 6 &&
              offsetof(Output, flags) == 12);

/// The phase-histogram estimate of an update.
struct StateFlow {
  /// Bits 0-10 defocus × 4 (signed), 11-17 score, 18-24 valid tiles, 25-31 tiles.
  Le<uint32_t> word;
  Le<uint16_t> totalConf;
  /// Bits 0-3 ROI type code, 8-11 object weight × 16, 12-15 flare level.
  Le<uint16_t> roiWord;

  static void save(StateFlow& record, const Scene& scene, const Controller* controller,
                   const PDAF::Output* output);
};
static_assert(sizeof(StateFlow) == 8);

/// The correlation estimate of an update and the controller's correction state.
struct StateCorr {
  /// Bits 0-10 defocus × 4 (signed), 11-15 range, 16-26 minimum valid tiles, 27-30 trigger count,
  /// 31 concentrated histogram.
  Le<uint32_t> word;
  Le<uint16_t> totalConf;
  Le<uint16_t> totalValid;
  /// Bits 0-10 minimum confidence, 11-22 frame counter, 23-31, 32-40, 41-49, 50-58 maximum,
  /// minimum, stable maximum, stable minimum (9-bit signed), 59 last search position above the
  /// first, 60 below it.
  Le<uint64_t> correction;

  static void save(StateCorr& record, const Scene& scene, const Controller* controller,
                   const PDAF::Output* output);
};
static_assert(sizeof(StateCorr) == 16 && offsetof(StateCorr, correction) == 8);

/// The histograms and estimates of one scene information.
struct Stats {
  /// Bits 0-7 confidence / 256, 8-19 tiles × 4, 20-31 weighted tiles × 4.
  Le<uint32_t> histogramNow[kHistogramBins];
  Le<uint32_t> histogramFiltered[kHistogramBins];
  Le<uint16_t> objectWeight;  ///< × 256.
  /// Bits 0-3 ROI type code of the chosen estimate, 4-7 its flare level (quartered here, whole in
  /// a trace).
  uint8_t roiFlare;
  uint8_t zero747;
  Le<uint16_t> total;
  Le<uint16_t> totalValid;
  Le<uint32_t> totalConf;
  Le<uint16_t> score[3];   ///< × 512.
  Le<int16_t> defocus[3];  ///< × 64.

  static void save(Stats& record, const SceneInfo& info);
};
static_assert(sizeof(Stats) == 768 && offsetof(Stats, objectWeight) == 744 &&
              offsetof(Stats, total) == 748 && offsetof(Stats, score) == 756 &&
              offsetof(Stats, defocus) == 762);

/// One region of the scene, for one result slot.
struct Region {
  uint8_t active;
  uint8_t roiType;  ///< Bits 0-3 ROI type code.
  Rect tileRect;
  Le<uint16_t> columns;  ///< Bits 0-5 tile columns, 6-15 tile width.
  Le<uint16_t> rows;     ///< Bits 0-5 tile rows, 6-15 tile height.
  Le<uint16_t> unused14;
  Tile tiles[kRegionTiles];
  Le<uint32_t> aggregate;  ///< The region's result as a tile's first word.
  Le<uint16_t> aggregateFlags;
  uint8_t zero1046;
  uint8_t unused1047;

  static void save(Region& record, const PDAF::Region& region, unsigned slot);
};
static_assert(sizeof(Region) == 1048 && offsetof(Region, tiles) == 16 &&
              offsetof(Region, aggregate) == 1040);

/// The update as the cell results saw it.
struct Flow {
  Frame frame;
  Output output;
  StateFlow state;
  Stats stats;
  Region regions[3];

  static void save(Flow& record, const Sensor* sensor, const FrameInfo* frame, const Scene& scene,
                   const ROIManager* rois, const Controller* controller,
                   const PDAF::Output* output);
};
static_assert(sizeof(Flow) == 4100 && offsetof(Flow, state) == 180 &&
              offsetof(Flow, stats) == 188 && offsetof(Flow, regions) == 956);

/// The update as the focus-map correlation saw it.
struct Corr {
  Frame frame;
  Output output;
  StateCorr state;
  Stats stats;
  Region regions[3];

  static void save(Corr& record, const Sensor* sensor, const FrameInfo* frame, const Scene& scene,
                   const ROIManager* rois, const Controller* controller,
                   const PDAF::Output* output);
};
static_assert(sizeof(Corr) == 4108 && offsetof(Corr, state) == 180 &&
              offsetof(Corr, stats) == 196 && offsetof(Corr, regions) == 964);

struct HistoryEntry {
  Output output;
  StateFlow flow;
  StateCorr corr;
};
static_assert(sizeof(HistoryEntry) == 40);

/// The ring of the last updates' outputs and states.
struct History {
  HistoryEntry entries[kHistoryEntries];
  Le<uint16_t> index;  ///< Newest entry; 287 in a new record.
  Le<uint16_t> count;

  static void save(History& record, bool restart, const Scene& scene, const Controller* controller,
                   const PDAF::Output* output);
};
static_assert(sizeof(History) == 11524);

struct MiniMapHeader {
  Le<uint16_t> camera;
  Le<uint16_t> zero2;
  Le<uint32_t> frame;
  Le<uint16_t> width;
  Le<uint16_t> height;
  Le<uint16_t> stride;
  Le<uint16_t> x0;
  Le<uint16_t> y0;
  Le<uint16_t> x1;  ///< x + width.
  Le<uint16_t> y1;  ///< y + height.
  uint8_t minimum;
  uint8_t maximum;
};
static_assert(sizeof(MiniMapHeader) == 24);

/// 25,912 bytes: the debug record of a channel's last update.
struct Metadata {
  Le<uint16_t> version;  ///< kMetadataVersion; 0 when not saved.
  Le<uint16_t> zero2;
  Le<uint32_t> test;  ///< The value of `PDAF::test`.
  Le<uint32_t> zero8;
  Flow flow;
  Corr corr;
  History history;
  MiniMapHeader miniMapHeader;
  uint8_t miniMapData[kMiniMapBytes];

  static void Save(const Sensor* sensor, const FrameInfo* frame, const Scene& scene,
                   const ROIManager* rois, const Controller* controller, const PDAF::Output* output,
                   Metadata& record);
};
static_assert(sizeof(Metadata) == 25912 && offsetof(Metadata, flow) == 12 &&
              offsetof(Metadata, corr) == 4112 && offsetof(Metadata, history) == 8220 &&
              offsetof(Metadata, history.index) == 19740 &&
              offsetof(Metadata, miniMapHeader) == 19744 &&
              offsetof(Metadata, miniMapData) == 19768);

}  // namespace Debug

namespace Trace {

using base::Le;

inline constexpr uint16_t kChannelVersion = 262;
inline constexpr size_t kMaxTiles = 384;

/// One region of the scene in a trace.
struct RegionHeader {
  Le<uint16_t> flags;  ///< Bit 0 active, bits 1-4 ROI type code.
  Debug::Rect tileRect;
  /// Bits 0-5 tile columns, 6-15 tile width, 16-21 tile rows, 22-31 tile height.
  Le<uint32_t> tiles;
};
static_assert(sizeof(RegionHeader) == 14);

/// At most 4,064 bytes: a 992-byte header and the tiles of the three regions in order. Only the
/// header and the tiles that the region headers count are printed.
struct Channel {
  uint8_t channel;
  uint8_t zero1;
  Le<uint16_t> version;         ///< kChannelVersion.
  Le<uint32_t> frameNumber[2];  ///< Low word first.
  uint8_t slot;                 ///< 0 cell results, 1 focus-map correlation results.
  uint8_t zero13;
  Le<uint16_t> sizeX;  ///< Of the sensor descriptor, cut to 16 bits.
  Le<uint16_t> sizeY;
  Debug::Rect sensorArea;
  uint8_t binX;
  uint8_t binY;
  Le<uint16_t> focusPos;
  Debug::RoiEntry rois[Debug::kRoiEntries];
  Debug::Rect afeFirst;
  Debug::Rect afeSecond;
  Debug::Rect visibleRect;
  Le<uint16_t> zero174;
  Debug::Stats stats;
  uint8_t outputFocusPos;
  uint8_t outputFocusPosGoal;
  Le<int16_t> targetPos;  ///< × 16.
  /// Bit 0 lens flag, 1-2 method code, 3-6 focus ROI type code, 7 stable, 8 forced trigger, 9-11
  /// status code.
  Le<uint16_t> outputFlags;
  RegionHeader regions[3];
  Debug::Tile tiles[kMaxTiles];

  static constexpr size_t kHeaderSize = 992;

  static void Set(const Sensor* sensor, const ROIManager* rois, const Scene* scene,
                  const Controller* controller, const FrameInfo* frame, const PDAF::Output* output,
                  unsigned slot, Channel& trace);
  /// Prints the header and the counted tiles as one ":pdaf:" object.
  static void Print(const Channel& trace);
};
static_assert(sizeof(Channel) == 4064 && offsetof(Channel, slot) == 12 &&
              offsetof(Channel, rois) == 30 && offsetof(Channel, visibleRect) == 166 &&
              offsetof(Channel, stats) == 176 && offsetof(Channel, outputFocusPos) == 944 &&
              offsetof(Channel, regions) == 950 &&
              offsetof(Channel, tiles) == Channel::kHeaderSize);

/// Prints `size` bytes as base64 lines of `lineLength` characters: every line but the last with
/// `middleFormat` (or "%s"), the last with `lastFormat` (or `middleFormat`).
void PrintBase64Buffer(const void* data, size_t size, const char* middleFormat,
                       const char* lastFormat, size_t lineLength);

}  // namespace Trace
}  // namespace PDAF
