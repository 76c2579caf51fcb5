// The channel trace: a packed record of one update (frame, ROIs, one slot's statistics and the
// tiles of the three regions) printed on the log as base64 inside ":pdaf:" lines, which together
// read as one JSON object.
#include <algorithm>
#include <cstring>

#include "q6isp/filters/PDAF/PDAFDebug.h"
#include "q6isp/filters/PDAF/engine/PDAFROIManager.h"
#include "q6isp/filters/PDAF/engine/PDAFScene.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/filters/PDAF/pdaf_debug_codes.h"
#include "vrn/core/CLogger.h"

namespace PDAF::Trace {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
/// Characters of the longest line, and its terminator.
constexpr size_t kLineCapacity = 256;

/// Encodes up to three bytes into four characters, "=" filling a short group.
void EncodeGroup(const uint8_t* bytes, size_t count, char* out) {
  // Bytes past `count` are not read but taken as 0. The single byte 0x4D gives the indices 19 and
  // 16, hence "TQ==".
  const uint32_t b0 = bytes[0];
  const uint32_t b1 = count > 1 ? bytes[1] : 0;
  const uint32_t b2 = count > 2 ? bytes[2] : 0;
  const uint32_t group = b0 << 16 | b1 << 8 | b2;
  out[0] = kAlphabet[group >> 18 & 63];
  out[1] = kAlphabet[group >> 12 & 63];
  out[2] = count > 1 ? kAlphabet[group >> 6 & 63] : '=';
  out[3] = count > 2 ? kAlphabet[group & 63] : '=';
}

// Bit 0 tells whether the region is active and the ROI type code starts at bit 1, so an active
// region of type code 3 gives 7.
uint16_t RegionFlags(const Region& region) {
  return static_cast<uint16_t>((region.isActive() ? 1 : 0) | Debug::RoiTypeCode(region.roiTypeGet())
                                                                 << 1);
}

// Four fields fill the word: x count in bits 0-5, x size in 6-15, y count in 16-21, y size in
// 22-31. The clamps keep a large value out of its neighbour's bits. Print reads the two counts
// back from here, so both must change together.
uint32_t RegionTiles(const Region& region) {
  const Vector2& count = region.tileCountGet();
  const Vector2& size = region.tileSizeGet();
  return Debug::Clamp<uint32_t>(count.x, 0, 63) | Debug::Clamp<uint32_t>(size.x, 0, 1023) << 6 |
         Debug::Clamp<uint32_t>(count.y, 0, 63) << 16 |
         Debug::Clamp<uint32_t>(size.y, 0, 1023) << 22;
}

// `slot` must be 0 or 1; Set checks this before the call.
void SetScene(const Scene& scene, unsigned slot, Channel& trace) {
  Debug::Stats::save(trace.stats, scene.infoGet(static_cast<int>(slot)));
  const SceneDefocus& chosen = scene.infoGet(static_cast<int>(slot)).defocus[2];
  // The type code takes the low four bits and the flare level the high four, which is why the
  // level is capped at 15.
  trace.stats.roiFlare = static_cast<uint8_t>(Debug::RoiTypeCode(chosen.roiType) |
                                              std::min<uint32_t>(chosen.flareLevel, 15) << 4);
  trace.stats.objectWeight = static_cast<uint16_t>(
      Debug::ScaledUp(scene.infoGet(static_cast<int>(slot)).objectWeight, 256, 0, 512));
  // `next` runs on across the regions, so their tiles lie back to back without gaps, and a reader
  // splits them by the counts in the headers. Once kMaxTiles is reached, further tiles are
  // dropped.
  size_t next = 0;
  for (int k = 0; k < Scene::kRegions; ++k) {
    const Region& region = scene.regionGet(k);
    RegionHeader& header = trace.regions[k];
    header.flags = RegionFlags(region);
    header.tileRect = Debug::PackRect(region.tileRectGet());
    header.tiles = RegionTiles(region);
    const int tiles = std::min(region.tileTotal(), Region::kMaxTiles);
    for (int t = 0; t < tiles && next < kMaxTiles; ++t) {
      trace.tiles[next++] = Debug::PackTile(region.tileGet(t).result, slot);
    }
  }
}

void SetOutput(const PDAF::Output& output, Channel& trace) {
  trace.outputFocusPos = Debug::Clamp<uint8_t>(output.focusPos, 0, 255);
  trace.outputFocusPosGoal = Debug::Clamp<uint8_t>(output.focusPosGoal, 0, 255);
  trace.targetPos = static_cast<int16_t>(Debug::Scaled(output.targetPos, 16, -32768, 32767));
  // From bit 0 up: lens flag, method code (bits 1-2), ROI type code (3-6), stable (7), forced
  // trigger (8), status code from bit 9.
  trace.outputFlags = static_cast<uint16_t>(
      (output.frameInfo.lensFlag != 0 ? 1 : 0) | Debug::MethodCode(output.frameInfo.method) << 1 |
      Debug::RoiTypeCode(output.focusRoi.type) << 3 | (output.focusStable != 0 ? 1 : 0) << 7 |
      (output.forcedTrigger != 0 ? 1 : 0) << 8 | Debug::StatusCode(output.status) << 9);
}

}  // namespace

// Any of the source pointers may be null; the fields they would have filled then stay 0.
void Channel::Set(const Sensor* sensor, const ROIManager* rois, const Scene* scene,
                  const Controller* /*controller*/, const FrameInfo* frame,
                  const PDAF::Output* output, unsigned slot, Channel& trace) {
  // Print sends the record as raw bytes, so everything not set below has to be 0 and not left over
  // from an earlier update.
  std::memset(&trace, 0, sizeof(trace));
  trace.slot = static_cast<uint8_t>(slot);
  trace.version = kChannelVersion;
  if (frame != nullptr) {
    const uint64_t number = frame->frameNumber.get();
    trace.channel = frame->channel;
    // Low word first; Print joins the two again. Frame 0x1'0000'0005 is stored as 5, 1.
    trace.frameNumber[0] = static_cast<uint32_t>(number);
    trace.frameNumber[1] = static_cast<uint32_t>(number >> 32);
    trace.focusPos = frame->focusPos;
    trace.afeFirst = Debug::PackRect(frame->afe.windows[0]);
    trace.afeSecond = Debug::PackRect(frame->afe.windows[1]);
  }
  if (sensor != nullptr && sensor->descr != nullptr) {
    trace.sizeX = static_cast<uint16_t>(sensor->descr->sizeX);
    trace.sizeY = static_cast<uint16_t>(sensor->descr->sizeY);
    trace.sensorArea = Debug::PackRect({sensor->x, sensor->y, sensor->width, sensor->height});
    trace.binX = Debug::Clamp<uint8_t>(sensor->binX, 0, 255);
    trace.binY = Debug::Clamp<uint8_t>(sensor->binY, 0, 255);
  }
  if (rois != nullptr) {
    Debug::PackRoiEntries(*rois, trace.rois);
    trace.visibleRect = Debug::PackRect(rois->visibleRect);
  }
  // With a slot above 1 the scene part stays 0, while the slot number itself is still recorded.
  if (scene != nullptr && slot <= 1) SetScene(*scene, slot, trace);
  if (output != nullptr) SetOutput(*output, trace);
}

void Channel::Print(const Channel& trace) {
  // The JSON string opened here is closed by the last line's format below, so the two calls belong
  // together.
  CLogger::Print(
      ":pdaf:{\"ch\":%d,\"index\":%lld,\"type\":\"%s\",\"data\":\"..\n", int{trace.channel},
      static_cast<long long>(uint64_t{trace.frameNumber[1]} << 32 | trace.frameNumber[0]),
      "channel");
  // The number of stored tiles isn't kept in the record; it is recovered from the headers, 8 by 6
  // tiles giving 48.
  size_t tiles = 0;
  for (const RegionHeader& header : trace.regions) {
    const uint32_t word = header.tiles;
    tiles += (word & 63) * (word >> 16 & 63);
  }
  // The unused tail of the tile array is left off. The cap matters because the headers can count
  // more tiles than were stored.
  const size_t size = kHeaderSize + sizeof(Debug::Tile) * std::min(tiles, kMaxTiles);
  PrintBase64Buffer(&trace, size, ":pdaf:..%s..\n", ":pdaf:..%s\"}\n", 108);
}

void PrintBase64Buffer(const void* data, size_t size, const char* middleFormat,
                       const char* lastFormat, size_t lineLength) {
  const char* middle = middleFormat != nullptr ? middleFormat : "%s";
  const char* last = lastFormat != nullptr ? lastFormat : middle;
  // A multiple of 4 keeps each group whole on its line, and at most 252 characters leave room for
  // the terminator. A request of 110 becomes 108, one of 0 becomes 4.
  const size_t length = std::clamp<size_t>(lineLength / 4 * 4, 4, kLineCapacity - 4);
  // 100 bytes make 34 groups or 136 characters, which at 108 a line need two lines: 108 and 28.
  const size_t encoded = 4 * ((size + 2) / 3);
  // Empty data still prints one line with an empty string, so a closing text in `lastFormat` isn't
  // lost.
  const size_t lines = std::max<size_t>((encoded + length - 1) / length, 1);
  const auto* bytes = static_cast<const uint8_t*>(data);
  const size_t groupsPerLine = length / 4;
  char line[kLineCapacity];
  size_t offset = 0;
  for (size_t l = 0; l < lines; ++l) {
    const bool final = l + 1 == lines;
    size_t characters = 0;
    for (size_t g = 0; g < groupsPerLine && offset < size; ++g) {
      // Only the last group can be short, so "=" appears at the very end of the data and not
      // inside it.
      const size_t count = std::min<size_t>(size - offset, 3);
      EncodeGroup(bytes + offset, count, line + characters);
      offset += count;
      characters += 4;
    }
    line[characters] = '\0';
    CLogger::Print(final ? last : middle, line);
  }
}

}  // namespace PDAF::Trace
