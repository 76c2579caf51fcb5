// The configuration block of the ISP, at offset 0 of register bank 0: the interrupt status and
// enable words of every front-end and back-end unit, the go words that start a data source with
// its destinations, the input selection of destination blocks, the 64-bit time code and the AXI
// error words. Offsets count from the bank's base; every register is a 32-bit word. A few words
// of the processor's host interface that the block's driver also owns are given as bus addresses.
//
// Status words are write-one-to-clear: a driver acknowledges by writing back the bits it found.
// Which status and enable word holds which interrupt source is the line map's
// (interrupt_lines.h).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "base/bits.h"
#include "q6isp/IspEngine/wire/register_banks.h"

namespace q6isp::wire {

/// One of the 36 inputs that a go word starts, sensor interfaces 0-4 first.
using eDataSource = uint32_t;
inline constexpr unsigned kDataSourceCount = 36;
inline constexpr unsigned kSensorInterfaceCount = 5;

/// Where a data source's output goes. 4 and 8 are two fixed pairs of primary
/// destinations; 535-559 are primary destinations, one bit each of the go word's field; 560-575
/// secondary ones, one bit each of the secondary word.
enum eDataDestination : uint32_t {
  kDestinationNone = 0,
  kDestinationPairA = 4,
  kDestinationPairB = 8,
  kFirstPrimaryDestination = 535,
  kFirstSecondaryDestination = 560,
  kDestinationCount = 576,
};
inline constexpr unsigned kPrimaryDestinationCount = 25;
inline constexpr unsigned kSecondaryDestinationCount = 16;
/// The primary destinations that the two fixed pairs stand for, as bits of the go word's
/// destination field: 11 and 13, 12 and 14.
inline constexpr uint32_t kDestinationPairABits = 0x2800, kDestinationPairBBits = 0x5000;

namespace config_block {

inline constexpr uint64_t kBase = kBank0Base;

/// Reads the chip's identification; writes are ignored.
inline constexpr uint32_t kIdentification = 0x000;
/// The driver's reset sets kResetDone.
inline constexpr uint32_t kControl = 0x008;
inline constexpr base::Bit kResetDone{0};

/// AXI bus errors: read, then written back with the same value to clear them.
inline constexpr uint32_t kFrontEndAxiError = 0x024, kFrontEndAxiError2 = 0x028;
inline constexpr uint32_t kBackEndAxiError = 0x7F4;

/// The time code counts 24 MHz >> kTimeCodeMode while kTimeCodeEnable is set. Reading
/// kTimeCodeLow latches the high half into kTimeCodeHigh.
inline constexpr uint32_t kTimeCodeControl = 0x0F0;
inline constexpr base::Field kTimeCodeMode{.shift = 0, .width = 4};
inline constexpr base::Bit kTimeCodeEnable{31};
inline constexpr uint32_t kTimeCodeLow = 0x0F4, kTimeCodeHigh = 0x0F8;
inline constexpr uint32_t kTimeCodeBaseHz = 24'000'000;
/// The mode that the firmware runs in: 6 MHz, six counts a microsecond.
inline constexpr uint32_t kTimeCodeModeRun = 2;

/// The time code latched by sensor interface n (0-4) at its frame events.
constexpr uint32_t SifTimeCodeLow(unsigned sif) { return 0x0FC + 8 * sif; }
constexpr uint32_t SifTimeCodeHigh(unsigned sif) { return 0x100 + 8 * sif; }

/// Per data source s (0-35): its secondary destinations for bank 0 and bank 1, the primary
/// destinations for bank 1, and the go word.
constexpr uint32_t SecondaryDestinationsBank0(unsigned source) { return 0x124 + 4 * source; }
constexpr uint32_t SecondaryDestinationsBank1(unsigned source) { return 0x1B4 + 4 * source; }
constexpr uint32_t PrimaryDestinationsBank1(unsigned source) { return 0x244 + 4 * source; }
constexpr uint32_t Go(unsigned source) { return 0x2D4 + 4 * source; }
/// Of a go word: writing kGo starts the source from bank kGoBank into kGoDestinations; it reads
/// back clear once the block took it.
inline constexpr base::Bit kGo{0}, kGoBank{1};
inline constexpr base::Field kGoDestinations{.shift = 4, .width = kPrimaryDestinationCount};
/// Of the bank-1 primary word and the secondary words.
inline constexpr base::Field kPrimaryDestinations{.shift = 0, .width = kPrimaryDestinationCount};
inline constexpr base::Field kSecondaryDestinations{.shift = 0,
                                                    .width = kSecondaryDestinationCount};

/// The destination blocks' busy words; a destination is busy while its bit is set.
inline constexpr uint32_t kBusyFirst = 0x514, kBusyLast = 0x520;
inline constexpr uint32_t kBusyFrontEnd = 0x51C, kBusyBackEnd = 0x520;
inline constexpr base::Field kBusyFrontEndBits{.shift = 11, .width = 5};
inline constexpr base::Field kBusyBackEndBits{.shift = 0, .width = 16};

/// The selections (bit n: selection n) that a destination block's input word accepts; any other
/// selection writes 0 into it.
constexpr uint64_t Selections(std::initializer_list<std::pair<unsigned, unsigned>> ranges) {
  uint64_t bits = 0;
  for (const auto& [first, last] : ranges) {
    for (unsigned n = first; n <= last; ++n) bits |= uint64_t{1} << n;
  }
  return bits;
}
inline constexpr uint64_t kFrontEndInputs = Selections({{1, 8}, {48, 48}, {59, 59}});
inline constexpr uint64_t kStatisticsInputs = Selections({{4, 12}, {59, 59}});
inline constexpr uint64_t kAfeInputs0 =
    Selections({{4, 8}, {13, 15}, {39, 39}, {41, 41}, {50, 50}, {59, 59}});
inline constexpr uint64_t kAfeInputs1 =
    Selections({{4, 8}, {13, 15}, {40, 40}, {42, 42}, {50, 50}, {59, 59}});

/// The input-selection word of a destination block: which input it takes. Input selection
/// writes the words with `accepted` selections; the others (0) are written only when a source's
/// destinations are configured.
struct InputWord {
  uint32_t destination;  ///< `eDataDestination`
  uint32_t offset;
  uint64_t accepted;
};
inline constexpr InputWord kInputWords[] = {
    {535, 0x8BC, kFrontEndInputs},
    {536, 0x8C0, kFrontEndInputs},
    {537, 0x8C4, kFrontEndInputs},
    {538, 0x8C8, kFrontEndInputs},
    {539, 0x8CC, kFrontEndInputs},
    {540, 0x4C8, kFrontEndInputs},
    {541, 0x4CC, kFrontEndInputs},
    {542, 0x4D0, kFrontEndInputs},
    {543, 0x4D4, kFrontEndInputs},
    {544, 0x8B4, kFrontEndInputs},
    {545, 0x8B8, kFrontEndInputs},
    {546, 0x4E4, kStatisticsInputs},
    {547, 0x4EC, kStatisticsInputs},
    {548, 0x4E8, kAfeInputs0},
    {549, 0x4F0, kAfeInputs1},
    {560, 0x4D8, 0},
    {561, 0x4DC, 0},
    {572, 0x8F4, 0},
    {kDestinationPairA, 0x4E4, kStatisticsInputs},
    {kDestinationPairB, 0x4EC, kStatisticsInputs},
};

/// The register block of sensor interface n (0-4), and its words.
constexpr uint32_t SensorInterface(unsigned sif) { return 0xC000 + 0x88 * sif; }
inline constexpr uint32_t kSifQueueChainLow = 0x0C, kSifQueueChainHigh = 0x10;
/// 0x100000 / factor in the low 16 bits, 0 for none.
inline constexpr uint32_t kSifLatencyTolerance = 0x18;

}  // namespace config_block

/// Words of the processor's host interface that belong to the ISP's configuration.
namespace isp_host_words {

/// One word a camera channel: kClockOff stops the sensor's clock.
constexpr uint64_t SensorClockGate(unsigned channel) { return 0x2'2BAE'4200 + 32 * channel; }
inline constexpr base::Bit kClockOff{0};

/// Pulsed to reset blocks: bits 13 and 14 the statistics pipes, kAllBlocks at tear-down.
inline constexpr uint64_t kBlockReset = 0x2'2BAE'4300;
inline constexpr base::Bit kStatisticsPipe0Reset{13}, kStatisticsPipe1Reset{14};
inline constexpr uint32_t kAllBlocks = 0x7F0F'F800;

/// Bits 0-1 set to kResetModeRun by the driver's reset.
inline constexpr uint64_t kResetMode = 0x2'2BAE'4308;
inline constexpr base::Field kResetModeField{.shift = 0, .width = 2};
inline constexpr uint32_t kResetModeRun = 2;

/// The sensor interfaces' bandwidth-request and latency-tolerance overrides: two values of 7 bits
/// with an enable each; the bits of kOverrideKept are left as they are.
inline constexpr uint64_t kSispBandwidthOverride = 0x2'2BAE'5400;
inline constexpr uint64_t kSispLatencyOverride = 0x2'2BAE'5500;
inline constexpr base::Field kOverrideValueA{.shift = 0, .width = 7};
inline constexpr base::Bit kOverrideEnableA{15};
inline constexpr base::Field kOverrideValueB{.shift = 16, .width = 7};
inline constexpr base::Bit kOverrideEnableB{31};
inline constexpr uint32_t kOverrideKept = 0x7F80'7F80;

}  // namespace isp_host_words

}  // namespace q6isp::wire
