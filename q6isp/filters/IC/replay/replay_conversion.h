// The fixed rules by which a replayed or reprocessed frame's host metadata becomes the frame's
// own: its raw format word, exposure and black level, the replay's frame rate and length, the
// white-balance words, the replayed SIFR frame's property, and the fields of the replayed record
// that replace those of the frame's outgoing host metadata. The frame path puts the converted
// values into the frame's record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/IC/replay/host_record.h"
#include "q6isp/filters/IC/replay_control.h"

namespace q6isp::replay {

/// What the sensor's configuration in use says, when it has a record for it, and the filter's
/// debug level for the conversion's warning.
struct ConfigurationFacts {
  int debugLevel = 0;
  bool present = false;
  uint32_t timingValue = 0;  ///< The exposure's unit: ticks a second.
  uint32_t blackLevel = 0;   ///< At pixel depth.
  uint32_t pixelBits = 0;    ///< RawPixelCountGet of the pixel format.
  uint32_t frameLength = 0;  ///< Lines.
  float lineTimeUs = 0;      ///< LineTimeGet.
};

/// The converted fields.
struct ConvertedFrame {
  uint64_t rawFormat = 0;     ///< Bits 0-7 first pixel, 16-23 sample size, 32-35 packing, 40.
  uint32_t exposure = 0;      ///< Section 2's first word in the configuration's ticks.
  uint32_t blackScale = 0;    ///< 8.8: 2^bits / (2^bits - black).
  uint32_t blackLevel16 = 0;  ///< The black level at 16 bits.
  uint32_t frameRate = 0;     ///< Replay: 8.8.
  uint32_t frameLength = 0;   ///< Replay: lines.
  /// Section 7, channels 0-3: the base word and the three words kept within -128..128.
  int32_t wbBase[4] = {};
  int32_t wb91[4] = {};
  int32_t wb87[4] = {};
  int32_t wb95[4] = {};
  uint16_t word216 = 0;           ///< Reprocessing: section 7's 16-bit value at +216.
  bool hasFrameProperty = false;  ///< Replay: the SIFR frame's property byte and value.
  uint8_t frameProperty = 0;
  uint16_t frameValue = 0;
};

/// The replay's conversion (`ReplayHostMetaDataConvert` of a record into the frame's): also
/// takes the packing, compression and mode into `control` and consumes a SIFR frame's property.
ConvertedFrame ReplayHostMetaDataConvert(const HostRecord& record, const ConfigurationFacts& facts,
                                         sReplayControl& control);
/// Raw reprocessing's (`HostMetaDataConvert`).
ConvertedFrame HostMetaDataConvert(const HostRecord& record, const ConfigurationFacts& facts);

/// The replayed record's fields that replace the outgoing record's, where both have the section.
void ReplayHostMetaDataConvert(const HostRecord& replayed, HostRecord& outgoing);

}  // namespace q6isp::replay
