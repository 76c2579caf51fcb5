// What the focus test image and its scenarios share: the names the stand-in graph gives the focus
// filters, the bits of the harness's "filters" step, and the image's boot lines. The scenarios run
// the image's steps over the debug agent (DrvHarness, as the driver test image does); each package
// adds its group of steps as a file <group>_steps.cpp beside this one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/Algorithm/AF/sAFMetaData.h"
#include "q6isp/wire/host_metadata.h"

namespace focus_test {

/// The graph stand-in's name: every filter it makes is named after it, as the image flow's are.
inline constexpr char kGraphName[] = "Flow";
/// The channel controller's base priority P that the graph hands on (the test image's choice:
/// every filter stays more urgent than the debug agent and the harness).
inline constexpr int kGraphPriority = 37;
inline constexpr size_t kChannels = 6;

/// The focus filter shared by channels 0 to 5: graph + "AFDualPrime", priority P + 3.
inline constexpr char kAFSuffix[] = "AFDualPrime";
inline constexpr int kAFPriority = kGraphPriority + 3;
/// The phase-detection filter of all six channels: graph + "PDAF", priority 122.
inline constexpr char kPDAFSuffix[] = "PDAF";
inline constexpr int kPDAFPriority = 122;
/// One blur-metric filter a focus-capable channel: graph + "BlurM" + two-digit channel,
/// priority 123.
inline constexpr char kBlurMSuffix[] = "BlurM";
inline constexpr int kBlurMPriority = 123;

/// Bits of the "filters" step's answer: which filters the graph stand-in holds.
namespace made {
inline constexpr uint64_t kAF = 1u << 0;
inline constexpr uint64_t kPDAF = 1u << 1;
/// Bit kBlurM0 + channel for the channel's blur-metric filter.
inline constexpr unsigned kBlurM0 = 8;
}  // namespace made

/// The "frame" step's answer: the focus record that a frame's metadata echoes.
namespace echo {
constexpr uint64_t Pack(uint16_t position, uint16_t requestCount, uint16_t requestWord,
                        uint8_t moving) {
  return uint64_t{position} | uint64_t{requestCount} << 16 | uint64_t{requestWord} << 32 |
         uint64_t{moving} << 48;
}
constexpr uint16_t Position(uint64_t packed) { return static_cast<uint16_t>(packed); }
constexpr uint16_t RequestCount(uint64_t packed) { return static_cast<uint16_t>(packed >> 16); }
constexpr uint16_t RequestWord(uint64_t packed) { return static_cast<uint16_t>(packed >> 32); }
constexpr bool Moving(uint64_t packed) { return (packed >> 48 & 1) != 0; }
}  // namespace echo

/// One frame in lock step, in memory that the host lends: the "afframe" step (a: its device
/// address, b: its size) takes the statistics block and the exposure's start, builds the frame's
/// metadata, posts the three to the focus filter's input 0 of channel 0, applies the result it
/// posts and answers the posted:: bits, with the result, the metadata and the host record's AF
/// section written back here.
struct FrameExchange {
  static constexpr size_t kStatisticsCapacity = 128 * 1024;
  static constexpr size_t kAFSectionSize =
      q6isp::wire::kHostMetaDataSectionSize[q6isp::wire::kSectionAF];
  static constexpr size_t kFocusMapSectionSize =
      q6isp::wire::kHostMetaDataSectionSize[q6isp::wire::kSectionFocusMap];

  base::Le<uint64_t> exposureStart;  ///< ISP time code.
  base::Le<uint32_t> frameNumber;
  base::Le<uint32_t> statisticsLength;
  q6isp::sAFMetaData result;  ///< Out: posted on output 0.
  q6isp::sMetaData meta;      ///< Out: the frame's record as posted.
  std::byte afSection[kAFSectionSize];
  std::byte statistics[kStatisticsCapacity];
  /// Out: the host record's focus-map section, when the capture stand-in lays one out.
  std::byte focusMapSection[kFocusMapSectionSize];
};

/// Bits of the "afframe" step's answer.
namespace posted {
inline constexpr uint64_t kResult = 1u << 0;     ///< The focus filter posted a result.
inline constexpr uint64_t kLensMoved = 1u << 1;  ///< Its lens request started a move.
inline constexpr uint64_t kNoFilter = 1u << 30;  ///< No focus filter is linked or made.
inline constexpr uint64_t kRefused = 1u << 31;   ///< The exchange is not in host memory.
}  // namespace posted

/// A module's focus-pixel calibration blocks and the unit the sensor description decodes from them,
/// in memory that the host lends: the "pdafunit" step (a: descriptor id, b: its device address,
/// c: its size) decodes the blocks with the lengths given and writes the unit back.
struct UnitExchange {
  static constexpr size_t kBlockCapacity = 1024;
  static constexpr size_t kPhases = 4, kDirections = 4, kLattice = 17, kXtalkLattice = 9;

  /// The decoded unit, `PDAF::SensorUnit` as it lies in memory.
  struct Unit {
    base::Le<int16_t> gain[kPhases][kLattice][kLattice];
    base::Le<int16_t> xtalk[kPhases][kDirections][kXtalkLattice][kXtalkLattice];
    base::Le<int16_t> scratch[kLattice][kLattice];
  };

  base::Le<uint32_t> gainLength;
  base::Le<uint32_t> xtalkLength;
  uint8_t gain[kBlockCapacity];
  uint8_t xtalk[kBlockCapacity];
  Unit unit;  ///< Out.
};
static_assert(sizeof(UnitExchange::Unit) == 5482 && offsetof(UnitExchange::Unit, xtalk) == 2312);

/// What the image logs once the graph stand-in and the harness are up.
inline constexpr char kReady[] = "FOCUS TEST READY\n";

}  // namespace focus_test
