// The core capture filter's own words in a frame's `sMetaData` record: flags and copies that only
// the capture line sets and reads, kept in the record's reserved bytes after the projector words
// (frame_record.h), so that a copy of the previous record carries them and every consumer that
// copies a record whole keeps them. The record's named fields hold the rest: frame number and
// time stamp in the head, the capture mode word as `head.streamWord`, the capture configuration
// word as `head.pipelineWord`, the exposure-mode word as `sensor.frameTag`, the black-level blocks
// as `sensor.blackLevel`, the statistics mode word as `windows.statsMode`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/wire.h"
#include "q6isp/common/metadata/sMetaData.h"

namespace q6isp::core {

using base::Le;

struct sCoreFrameFlags {
  uint8_t capture;             ///< The frame is captured and sent.
  uint8_t streamingMode;       ///< The arming mode of the frame.
  uint8_t sifrActive;          ///< The side stream runs for the frame.
  uint8_t sifrFrame;           ///< The raw request made it a SIFR frame.
  uint8_t sifrOutput;          ///< The raw request's SIFR output flag.
  uint8_t sifrLensShading;     ///< The SIFR plane has its own lens shading.
  uint8_t splitPD;             ///< Split phase detection ran for the frame.
  uint8_t phaseDetect;         ///< The phase-detection companion goes out on output 0.
  uint8_t vision;              ///< The vision flag of the frame.
  uint8_t visionRequest;       ///< The frame asks for vision resizing.
  uint8_t skipped;             ///< A skipped frame: no statistics, no second host metadata.
  uint8_t lensShadingRequest;  ///< The frame asks for a lens-shading update.
  uint8_t wbLock;              ///< The white-balance block is locked.
  uint8_t hdr;                 ///< The configuration is an HDR one.
  uint8_t slinForBlc;          ///< Use the SLIN curve for the black level.
  uint8_t startup;             ///< The start-up frame countdown was still positive.
  uint8_t lastFrame;           ///< The last frame of a stream.
  uint8_t vblankCheck;         ///< The filter's vertical-blank margin-check flag at arming.
  uint8_t inProcessing;
  uint8_t flagA;  ///< Two per-frame flag bytes of the filter.
  uint8_t flagB;
  uint8_t flagC;            ///< One further filter flag of the new-frame preparation.
  uint8_t readoutMode;      ///< The readout mode byte (host metadata section 0 +16).
  uint8_t readoutFlag;      ///< Section 0 +72.
  Le<uint32_t> strobeWord;  ///< Section 0 +40 (16 bits used).
  uint8_t strobeFired;      ///< Section 0 +42.
  uint8_t pad29[3];
  Le<uint32_t> lineCount;         ///< Section 0 +20's factor.
  Le<uint16_t> geometry[4];       ///< Section 0 +86 to +92.
  Le<uint16_t> hdrRatio;          ///< 8.8; section 0 +386 for HDR configurations.
  Le<uint16_t> word402;           ///< Section 0 +402.
  Le<uint32_t> exposureWords[4];  ///< The four exposure words of the frame.
  Le<uint32_t> sensorTiming[2];   ///< Two timing values from the sensor for the configuration.
  Le<uint64_t> endTime;           ///< Frame time stamp plus the frame period.
  Le<uint32_t> sifIndex;
  Le<uint32_t> bracketLog;   ///< Cleared after every host-metadata fill.
  std::byte zoomWindow[36];  ///< The filter's zoom-window block.
  Le<uint32_t> zoomOffsets[2];
  Le<uint32_t> hdrSelector;
  Le<uint32_t> parity;  ///< Statistics parity of the frame.
  std::byte reserved[60];
};
static_assert(sizeof(sCoreFrameFlags) == 200 && offsetof(sCoreFrameFlags, strobeWord) == 24 &&
              offsetof(sCoreFrameFlags, lineCount) == 32 &&
              offsetof(sCoreFrameFlags, exposureWords) == 48 &&
              offsetof(sCoreFrameFlags, endTime) == 72 &&
              offsetof(sCoreFrameFlags, zoomWindow) == 88 &&
              offsetof(sCoreFrameFlags, parity) == 136);

/// Where the flags lie: after the 12 bytes of projector words in the reserved area.
inline constexpr size_t kCoreFrameFlagsOffset = offsetof(sMetaData, reserved7976) + 16;
static_assert(kCoreFrameFlagsOffset + sizeof(sCoreFrameFlags) <=
              offsetof(sMetaData, reserved7976) + sizeof(sMetaData::reserved7976));

inline sCoreFrameFlags CoreFlagsOf(const sMetaData& record) {
  sCoreFrameFlags flags;
  std::memcpy(&flags, reinterpret_cast<const std::byte*>(&record) + kCoreFrameFlagsOffset,
              sizeof(flags));
  return flags;
}

inline void CoreFlagsSet(sMetaData& record, const sCoreFrameFlags& flags) {
  std::memcpy(reinterpret_cast<std::byte*>(&record) + kCoreFrameFlagsOffset, &flags, sizeof(flags));
}

}  // namespace q6isp::core
