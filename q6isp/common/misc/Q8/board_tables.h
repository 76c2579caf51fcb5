// What makes the system configurator fit one board: the connectivity and group tables and the
// rules that choose them from the board number and boot arguments 0 (test word), 12 (board
// revision) and 13 (optical card), the SPMI buses, the extra I2C buses, the I2C timing words and
// the two strobe limits. The configurator's board operations are thin callers of these.
//
// Board numbers: 172 and 173 are Z7v, 174 T8Q, 175 W905; 224 takes the default table with
// 400 kHz I2C; any other number the default table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "q6isp/common/misc/channel_connectivity.h"

struct sSMBSetupRegs;

namespace board_tables {

/// The board number and the three boot arguments, -1 where absent.
struct sBoardIdentity {
  uint32_t board;
  /// Boot argument 0; bit 20 marks a development configuration. 0 when absent: an absent word
  /// read as -1 would mark every board without one a development board.
  int32_t testWord;
  int32_t revision;  ///< Boot argument 12.
  int32_t card;      ///< Boot argument 13, the optical card.

  /// The environment's.
  static sBoardIdentity Current();
};

enum class eBoardFamily : uint8_t { kZ7v, kT8Q, kW905, kOther };
eBoardFamily FamilyOf(uint32_t board);

inline constexpr int32_t kNoBootArg = -1;
inline constexpr uint32_t kBoardDefault400kHz = 224;

/// The chosen tables; both empty for a "BRINGUP" card.
struct sBoardSelection {
  std::span<const sVirtualChannel> channels;
  std::span<const sMultiChannelGroup> groups;
  const char* name;  ///< Of the connectivity table; null when none.
};

/// The first matching row of the selection table; logs its warnings and the chosen table.
sBoardSelection Select(const sBoardIdentity& identity);

// The configurator's lookups in its copies of the tables.

/// Sets each member's group word to its group's index.
void AssignGroups(std::span<sVirtualChannel> channels, std::span<const sMultiChannelGroup> groups);
/// The channel's connectivity; null for a channel past the records, read as not connected.
const sChannelConnectivity* ConnectivityOf(std::span<sVirtualChannel> channels,
                                           unsigned long channel);
/// The channel's group; null when it has none.
sMultiChannelGroup* GroupOf(std::span<const sVirtualChannel> channels,
                            std::span<sMultiChannelGroup> groups, unsigned long channel);

/// Z7v's configurations with a second camera PMU (and SPMI bus 1, I2C bus 10).
bool IsZ7vTwoPmu(const sBoardIdentity& identity);
/// W905's configurations whose super-wide camera still has its first analogue supply (entry 27).
bool IsW905SWideBeforeEvt(const sBoardIdentity& identity);

bool SpmiBusUsed(const sBoardIdentity& identity, uint32_t bus);
/// The I2C buses the board adds for devices outside the connectivity table, a bit each.
uint32_t SmbDeviceMask(const sBoardIdentity& identity);
/// Speed and timing of ISP bus 0 to 3; false (and nothing written) for another bus.
bool SmbRegisterMap(uint32_t board, unsigned long bus, sSMBSetupRegs* registers);

/// Strobe NTC voltage limit and input-voltage flash-monitor setting, mV.
uint32_t StrobeNTCVoltage(uint32_t board);
uint32_t StrobeIVFMVoltage(uint32_t board);

}  // namespace board_tables
