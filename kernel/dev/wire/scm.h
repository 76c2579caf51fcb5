// Registers of a sensor control module, the records that it reads and writes in memory, and its
// crash-log section.
#pragma once

#include <cstdint>

#include "base/bits.h"
#include "base/fourcc.h"

namespace kernel::wire::scm {

inline constexpr uint32_t kWindowSize = 0x4000;
inline constexpr uint32_t kMostChannels = 16;

inline constexpr uint32_t kControl = 0x00;
namespace control {
inline constexpr base::Bit kRun{0}, kIdle{4}, kReset{8};
inline constexpr uint32_t kFreeze = 1 << 24 | 1 << 28;
}  // namespace control

/// Writing bit n makes chip select n active high; writing bit n + 16 makes it active low.
inline constexpr uint32_t kChipSelectPolarity = 0x04;
constexpr uint32_t PolarityWord(uint32_t chip_select, bool active_high) {
  return uint32_t{1} << (chip_select + (active_high ? 0 : 16));
}

inline constexpr uint32_t kConfiguration = 0x08;

inline constexpr uint32_t kStatusLow = 0x0C, kStatusHigh = 0x10;
namespace status {
inline constexpr base::Bit kBusError{0}, kSecondKind{1};
}

inline constexpr uint32_t kDataEvents = 0x14, kType1Events = 0x18;
constexpr base::Bit EventOf(uint32_t channel) { return {2 * channel}; }

inline constexpr uint32_t kErrorState = 0x20;
inline constexpr base::Bit kErrorPending{31};

constexpr uint32_t ChannelBlock(uint32_t channel) { return 0x100 + 0x80 * channel; }

/// In a channel's block. An address takes two registers; writing the low one makes it count.
namespace channel {

inline constexpr uint32_t kControl = 0x00;
inline constexpr base::Bit kEnable{0}, kIdle{1}, kTriggered{2};
/// Set by writing 1; the hardware clears it when the run is done.
inline constexpr base::Bit kSingleRun{4};
/// The data event stands while the ring holds the watermark's count of samples, and one at least.
/// The type-1 event stands while the ring has overrun.
inline constexpr base::Bit kDataInterrupt{6}, kType1Interrupt{8};
inline constexpr base::Bit kOverrun{10};  ///< Cleared by writing 1.
inline constexpr base::Bit kBufferFull{11};
inline constexpr base::Field kWatermark{.shift = 16, .width = 8};

inline constexpr uint32_t kChipSelects = 0x04;

inline constexpr uint32_t kDelays = 0x08;  ///< In module clocks.
inline constexpr base::Field kFirstDelay{.shift = 0, .width = 16};
inline constexpr base::Field kSecondDelay{.shift = 16, .width = 16};

inline constexpr uint32_t kAddressing = 0x0C;
inline constexpr base::Bit kTriggerActiveHigh{3};
/// A strobe. A channel without a ring holds its data event until then.
inline constexpr base::Bit kEventAcknowledge{5};
inline constexpr base::Field kDeviceAddress{.shift = 8, .width = 8};
inline constexpr base::Field kLinkedChannel{.shift = 16, .width = 4};
inline constexpr base::Bit kLinked{20};
inline constexpr base::Field kLinkMode{.shift = 24, .width = 8};

inline constexpr uint32_t kTransfer = 0x10;
inline constexpr base::Field kTransferSetting{.shift = 0, .width = 16};
/// An external program is followed in memory by this many more of its length; each is one run.
inline constexpr base::Field kLinkedCount{.shift = 16, .width = 8};
inline constexpr base::Bit kTimestamps{28};
/// The period or the trigger switches itself off after one run.
inline constexpr base::Bit kOneShot{29};

inline constexpr uint32_t kLastEventTime = 0x14;  ///< 64 bits, low word first.

inline constexpr uint32_t kPeriod = 0x1C;
inline constexpr base::Field kPeriodLessOne{.shift = 0, .width = 30};  ///< In module clocks.
inline constexpr base::Bit kPeriodEnable{31};

inline constexpr uint32_t kDescriptorAddress = 0x20;
inline constexpr uint32_t kProgramAddress = 0x28;

inline constexpr uint32_t kProgramLength = 0x30;
inline constexpr base::Field kProgramWords{.shift = 0, .width = 20};
inline constexpr base::Bit kExternalProgram{20};

inline constexpr uint32_t kRingAddress = 0x34;

inline constexpr uint32_t kSample = 0x3C;
inline constexpr base::Field kWordsPerSample{.shift = 0, .width = 20};
/// Empties the ring. The hardware clears it when that is done.
inline constexpr base::Bit kLoadStrobe{20};

inline constexpr uint32_t kWritePointer = 0x40;
inline constexpr uint32_t kReadPointer = 0x48;
inline constexpr uint32_t kRingWords = 0x50;

}  // namespace channel

/// With time stamps, what precedes each sample in the ring: the counter at the event that asked
/// for its run (the trigger, the period, a single run), also when the run waited for the bus.
struct Timestamp {
  static constexpr base::Field kHighBits{.shift = 0, .width = 29};

  uint32_t high;
  uint32_t low;
};
inline constexpr uint32_t kTimestampWords = sizeof(Timestamp) / sizeof(uint32_t);

/// How a channel of an SPI module clocks its device.
struct BusDescriptor {
  uint32_t flags;
  uint32_t enable = 1;
  uint32_t clock_ratio;  ///< The bit rate: the chosen clock divided by the channel's divider.
  uint32_t reserved = 0;
  uint32_t first_timing;  ///< In bus clocks.
  uint32_t second_timing;
};
static_assert(sizeof(BusDescriptor) == 24);

namespace descriptor {
inline constexpr uint32_t kAlways = 0x18;
inline constexpr base::Bit kThirdOption{0}, kFirstPhase{1}, kSecondPhase{2};
inline constexpr base::Field kMode{.shift = 5, .width = 2};
inline constexpr base::Bit kNotFirstOption{13}, kBusClock{14};
inline constexpr base::Field kLog2WordBytes{.shift = 15, .width = 2};
inline constexpr base::Field kWordSetting{.shift = 17, .width = 2};  ///< 0, 1, 2 for 1, 4, 8.
inline constexpr base::Bit kSecondOption{19};
}  // namespace descriptor

/// Followed by the global registers and those of each channel dumped.
struct CrashSection {
  static constexpr uint32_t kTag = base::FourCc("Cscm");
  static constexpr uint32_t kVersion = 0x101;
  static constexpr uint32_t kGlobalBytes = 48, kChannelBytes = 112;
  static constexpr base::Bit kDumpFailed{0}, kNoErrorStatus{1};

  char name[16];
  uint32_t channels;
  uint32_t global_bytes = kGlobalBytes;
  uint32_t channel_bytes = kChannelBytes;
  uint32_t error_status;
  uint32_t flags;
};
static_assert(sizeof(CrashSection) == 36);

}  // namespace kernel::wire::scm
