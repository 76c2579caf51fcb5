// The system configurator's board operations: the connectivity and group tables copied at
// construction and the channels' lookups in them, the group masters, the SPMI buses, the I2C
// timing words, the strobe limits and the sensor-interface updates. The tables are chosen once,
// before the I2C masters exist (their bus mask is built from them), and freed by the destructor.
#include <new>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/Q8/board_tables.h"
#include "vrn/core/CLogger.h"

namespace {

/// A heap copy of a board table, which the configurator's destructor deletes.
template <class Record>
Record* HeapCopy(std::span<const Record> table) {
  // An empty table and a failed allocation both come back as null, and ChannelMappingInit turns
  // either into a count of zero.
  if (table.empty()) return nullptr;
  auto* copy = new (std::nothrow) Record[table.size()];
  if (copy == nullptr) return nullptr;
  for (size_t i = 0; i < table.size(); ++i) copy[i] = table[i];
  return copy;
}

// The span is empty while vcList is null, whatever totVCs holds, so a lookup without a table finds
// no channel instead of reading through null.
std::span<sVirtualChannel> Channels() {
  return {CSystemConfigurator::vcList, CSystemConfigurator::vcList != nullptr
                                           ? static_cast<size_t>(CSystemConfigurator::totVCs)
                                           : 0};
}

// The result points into the configurator's own copy, so what the setters below write there is
// what the getters later read.
sMultiChannelGroup* GroupOf(unsigned long channel) {
  const std::span<sMultiChannelGroup> groups{
      CSystemConfigurator::multiChannelList,
      CSystemConfigurator::multiChannelList != nullptr
          ? static_cast<size_t>(CSystemConfigurator::totMultiChannels)
          : 0};
  return board_tables::GroupOf(Channels(), groups, channel);
}

}  // namespace

// Both copies must be in place before AssignGroups runs, since it writes each member's group index
// into the copied channel records. GroupOf depends on those indexes.
void CSystemConfigurator::ChannelMappingInit() {
  const board_tables::sBoardSelection chosen =
      board_tables::Select(board_tables::sBoardIdentity::Current());
  vcList = HeapCopy(chosen.channels);
  // The count follows the copy, not the chosen table, so a failed allocation leaves a null list
  // with no entries.
  totVCs = vcList != nullptr ? chosen.channels.size() : 0;
  multiChannelList = HeapCopy(chosen.groups);
  totMultiChannels = multiChannelList != nullptr ? chosen.groups.size() : 0;
  // Each member's record names its group.
  board_tables::AssignGroups(Channels(), {multiChannelList, static_cast<size_t>(totMultiChannels)});
}

const sChannelConnectivity* CSystemConfigurator::ConnectivitiesGet(unsigned long channel) {
  return board_tables::ConnectivityOf(Channels(), channel);
}

// A channel without a group is ignored. For a grouped one the master is stored once and holds for
// all its members.
void CSystemConfigurator::MasterChannelSet(unsigned long channel, unsigned long master) {
  if (sMultiChannelGroup* group = GroupOf(channel)) group->master = static_cast<int32_t>(master);
}

// Falls back to the channel itself when it has no group or its group's master is still -1. With
// Z7v's group of 0, 1 and 4, MasterChannelSet(1, 4) makes this return 4 for channel 0, while
// ungrouped channel 5 still gets 5.
uint32_t CSystemConfigurator::MasterChannelGet(uint32_t channel) {
  const sMultiChannelGroup* group = GroupOf(channel);
  return group != nullptr && group->master != -1 ? static_cast<uint32_t>(group->master) : channel;
}

void CSystemConfigurator::Master3AChannelSet(unsigned long channel, unsigned long master) {
  if (sMultiChannelGroup* group = GroupOf(channel)) group->master3A = static_cast<int32_t>(master);
}

// Same fallback as MasterChannelGet, but on a separate field, so the two masters of a group can
// differ.
uint32_t CSystemConfigurator::Master3AChannelGet(uint32_t channel) {
  const sMultiChannelGroup* group = GroupOf(channel);
  return group != nullptr && group->master3A != -1 ? static_cast<uint32_t>(group->master3A)
                                                   : channel;
}

bool CSystemConfigurator::SpmiBusUsed(uint32_t bus) {
  return board_tables::SpmiBusUsed(board_tables::sBoardIdentity::Current(), bus);
}

// Turns the lookup's bool into a status: 0 when regs was filled, 1 for a bus outside 0 to 3, with
// regs left unwritten.
uint32_t CSystemConfigurator::GetDeviceSMBRegisterMap(unsigned long bus, sSMBSetupRegs* regs) {
  return board_tables::SmbRegisterMap(board_tables::sBoardIdentity::Current().board, bus, regs) ? 0
                                                                                                : 1;
}

uint32_t CSystemConfigurator::GetDeviceSensorResetMap(uint32_t) {
  CLogger::Log("%s: %s: Q8 support deprecated, use new GPIODrv\n", NameGet(),
               "GetDeviceSensorResetMap");
  return 0;
}

uint32_t CSystemConfigurator::GetDeviceSensorClockMap(uint32_t) {
  CLogger::Log("%s: %s: Q8 support deprecated, use new GPIODrv\n", NameGet(),
               "GetDeviceSensorClockMap");
  return 0;
}

uint32_t CSystemConfigurator::GetDeviceStrobeNTCVoltageMap() {
  return board_tables::StrobeNTCVoltage(board_tables::sBoardIdentity::Current().board);
}

uint32_t CSystemConfigurator::GetDeviceStrobeIVFMVoltageMap() {
  return board_tables::StrobeIVFMVoltage(board_tables::sBoardIdentity::Current().board);
}

// Changes only the heap copy, so the constant board table keeps its value. A channel past the
// records is ignored.
void CSystemConfigurator::SifInterfaceUpdate(uint32_t channel, int32_t sif) {
  const std::span<sVirtualChannel> channels = Channels();
  if (channel < channels.size()) channels[channel].connectivity.sif = sif;
}
