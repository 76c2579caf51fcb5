// The boards' rail-bit words, rail-token lists and power-up scripts.
#include "q6isp/common/misc/Q8/board_power_tables.h"

#include <array>
#include <initializer_list>

namespace board_power {
namespace {

// The lists are handed out as bare pointers without a length, so this entry is the only thing that
// stops a walk over them.
constexpr sPowerRailDescr kEnd = {kRailTokenEnd, 0xFFFF'FFFF};

// The token kinds of the lists, by the GPIO they name.
constexpr uint32_t kClock = kRailTokenClock;
constexpr uint32_t kShutdown = kRailTokenShutdown;
constexpr uint32_t kAvdd1 = kRailTokenAvdd1;
constexpr uint32_t kAvdd2 = kRailTokenAvdd2;
constexpr uint32_t kDvdd = kRailTokenDvdd;
constexpr uint32_t kAf = kRailTokenAf;

/// A script step: switch a GPIO on (or off), or wait.
struct sStep {
  enum Kind : uint8_t { kOn, kOff, kWait } kind;
  // A wait ends up in an 8-bit script field, so it must stay at or below 255 ms.
  uint16_t value;  ///< GPIO index, or milliseconds.
};
constexpr sStep W(uint16_t ms) { return {sStep::kWait, ms}; }
constexpr sStep Off(uint16_t gpio) { return {sStep::kOff, gpio}; }
constexpr sStep On(uint16_t gpio) { return {sStep::kOn, gpio}; }

// Builds the script at compile time with one extra slot for the end command. W(7) becomes {0, 7,
// kScriptWaitMs}, On(57) becomes {57, 1, kScriptGpioSet} and Off(9) becomes {9, 0,
// kScriptGpioSet}.
template <size_t kSteps>
constexpr std::array<sConfigScript, kSteps + 1> Script(const sStep (&steps)[kSteps]) {
  std::array<sConfigScript, kSteps + 1> script{};
  for (size_t i = 0; i < kSteps; ++i) {
    const sStep& s = steps[i];
    script[i] = s.kind == sStep::kWait
                    ? sConfigScript{0, static_cast<uint8_t>(s.value), kScriptWaitMs}
                    : sConfigScript{s.value, static_cast<uint8_t>(s.kind == sStep::kOn ? 1 : 0),
                                    kScriptGpioSet};
  }
  script[kSteps] = {0, 0, kScriptEnd};
  return script;
}

constexpr sStep kZ7vTwoPmuSteps[] = {
    Off(9), Off(10), On(28), W(1),   On(31), On(19), On(22), W(1),   On(35), On(49), W(2),   On(11),
    On(12), On(14),  W(1),   On(20), W(7),   On(57), On(33), On(34), W(1),   On(21), On(37), On(29),
    W(2),   On(16),  On(36), On(32), On(13), W(2),   On(15), On(47), On(56), On(43), On(51), On(46),
    W(1),   On(48),  On(50), On(55), On(9),  On(52), On(54), On(53), W(2),   On(39), On(40), On(41),
    W(1),   On(42),  On(10), On(23), On(17), On(25), On(26), On(30),
};
// Differs from the two-PMU script in more than length: it uses GPIOs 58 and 59, which that one
// lacks, and leaves 9 and 10 alone.
constexpr sStep kZ7vOnePmuSteps[] = {
    On(28), On(31), On(19), On(22), W(1),   On(35), On(49), W(2),   On(11), On(12),
    On(14), W(1),   On(20), W(7),   On(57), On(33), On(22), W(1),   On(21), On(37),
    On(29), W(2),   On(16), On(58), On(13), W(2),   On(15), On(59), On(54), On(53),
    W(2),   On(39), On(41), W(1),   On(42), On(23), On(17), On(25), On(26), On(30),
};
constexpr sStep kW905Steps[] = {
    On(21), W(1),   On(24), On(12), On(15), W(1),  On(28), W(2),   On(4),  On(5),  On(7),  On(26),
    On(27), On(15), W(1),   On(13), On(14), W(7),  On(32), On(30), On(22), W(2),   On(9),  On(29),
    On(25), On(6),  W(2),   On(8),  On(12), On(7), On(33), On(16), On(10), On(18), On(19), On(23),
};

constexpr auto kZ7vTwoPmu = Script(kZ7vTwoPmuSteps);
constexpr auto kZ7vOnePmu = Script(kZ7vOnePmuSteps);
constexpr auto kW905 = Script(kW905Steps);
// The sizes are 56, 40 and 36 steps plus the end command, so adding or removing a step means
// changing the number here.
static_assert(kZ7vTwoPmu.size() == 57 && kZ7vOnePmu.size() == 41 && kW905.size() == 37);

}  // namespace

// Bit n of a word stands for rail n: 0x8000000D holds rails 0, 2 and 3, and 0x80000009 rails 0 and
// 3. Channel 5 has the marker bit alone, so it has no rails.
const RailBits kRailBitsZ7v = {0x8000000D, 0x8000000D, 0x80000001,
                               0x80000001, 0x80000009, 0x80000000};
const RailBits kRailBitsW905 = {0x8000000D, 0x80000000, 0x80000001,
                                0x80000009, 0x80000009, 0x80000000};
// A word of 0 gives the same request as the marker alone, because the mask drops bit 31.
const RailBits kRailBitsT8Q = {0x8000000D, 0x80000000, 0x80000001, 0, 0, 0};

const sPowerRailDescr kZ7vWide[] = {{kClock, 11}, {kShutdown, 20}, {kAvdd1, 51},
                                    {kAvdd2, 35}, {kDvdd, 19},     kEnd};
const sPowerRailDescr kZ7vWideAF[] = {{kAf, 57}, kEnd};
const sPowerRailDescr kZ7vTele[] = {{kClock, 39}, {kShutdown, 42}, {kAvdd1, 52},
                                    {kAvdd2, 53}, {kDvdd, 54},     kEnd};
// Names GPIO 57 just as kZ7vWideAF does, so the two lists share one supply and depend on counted
// switching.
const sPowerRailDescr kZ7vTeleAF[] = {{kAf, 57}, kEnd};
const sPowerRailDescr kZ7vSWide[] = {{kClock, 12}, {kShutdown, 21}, {kAvdd1, 34},
                                     {kAvdd2, 33}, {kDvdd, 22},     kEnd};
const sPowerRailDescr kZ7vFCAM[] = {{kClock, 13}, {kShutdown, 15}, {kAvdd1, 32}, {kDvdd, 36}, kEnd};
const sPowerRailDescr kZ7vCevarn[] = {{kClock, 14}, {kShutdown, 16}, {kDvdd, 37}, kEnd};
const sPowerRailDescr kZ7vQuillon[] = {{kShutdown, 30}, kEnd};

// GPIO 12 stands under both kAvdd1 and kDvdd, so a walk over this list meets it twice.
const sPowerRailDescr kW905Wide[] = {{kClock, 4},  {kShutdown, 13}, {kAvdd1, 12},
                                     {kAvdd2, 28}, {kDvdd, 12},     kEnd};
const sPowerRailDescr kW905WideAF[] = {{kAf, 32}, kEnd};
const sPowerRailDescr kW905SWide[] = {
    {kClock, 5}, {kShutdown, 14}, {kAvdd2, 26}, {kDvdd, 15}, kEnd};
// Equal to kW905SWide plus a kAvdd1 entry on GPIO 27.
const sPowerRailDescr kW905SWideBeforeEvt[] = {{kClock, 5},  {kShutdown, 14}, {kAvdd1, 27},
                                               {kAvdd2, 26}, {kDvdd, 15},     kEnd};
const sPowerRailDescr kW905FCAM[] = {{kClock, 6}, {kShutdown, 8}, {kAvdd1, 25}, {kDvdd, 29}, kEnd};
const sPowerRailDescr kW905Cevarn[] = {{kClock, 7}, {kShutdown, 9}, {kDvdd, 30}, kEnd};
const sPowerRailDescr kW905Quillon[] = {{kShutdown, 23}, kEnd};

const sPowerRailDescr kT8QWide[] = {{kClock, 0}, {kShutdown, 2}, kEnd};
const sPowerRailDescr kT8QWideAF[] = {{kAf, 8}, kEnd};
const sPowerRailDescr kT8QFCAM[] = {{kClock, 1}, {kShutdown, 3}, kEnd};

// With kRailBitsW905, channel 3 and kPowerRailAll give 0x03000009, while channel 0 and rail 2 give
// 0x00000004. A rail that the channel's word lacks gives the channel byte with no rail bits.
uint32_t RailRequest(const uint32_t (&table)[6], unsigned long channel, ePowerRail rail,
                     bool photometerBit) {
  uint32_t bits = 0;
  if (channel < 6) {
    if (rail == kPowerRailAll) {
      bits = table[channel];
    } else if (rail == kPowerRailPhotometer && photometerBit) {
      // No table word contains 0x10, so the bit is supplied here for channels 0-5. Without the
      // flag, rail 4 falls to the next branch and comes out as 0.
      bits = 0x10;
    } else if (rail <= kPowerRailPhotometer) {
      bits = table[channel] & (1u << rail);
    }
  }
  // The mask keeps the marker in bit 31 out of the channel byte; otherwise channel 0 would read as
  // 0x80.
  return static_cast<uint32_t>(channel << 24) | (bits & 0x00FF'FFFF);
}

// These spans view arrays that live as long as the program, and their length counts the end
// command.
const std::span<const sConfigScript> kScriptZ7vTwoPmu = kZ7vTwoPmu;
const std::span<const sConfigScript> kScriptZ7vOnePmu = kZ7vOnePmu;
const std::span<const sConfigScript> kScriptW905 = kW905;

}  // namespace board_power
