// The system configurator's board operations: the connectivity and group tables copied at
// construction and the channels' lookups in them, the group masters, the SPMI buses, the I2C
// timing words, the strobe limits and the sensor-interface updates. The tables are chosen once,
// before the I2C masters exist (their bus mask is built from them), and freed by the destructor.
#include <new>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/Q8/board_tables.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/heap.h"

namespace {

template <class Record>
Record* HeapCopy(std::span<const Record> table) {
  if (table.empty()) return nullptr;
  auto* copy = static_cast<Record*>(_vrnMalloc(table.size_bytes()));
  if (copy == nullptr) return nullptr;
  for (size_t i = 0; i < table.size(); ++i) new (&copy[i]) Record(table[i]);
  return copy;
}

/// The group of a channel, or null when it has none.
sMultiChannelGroup* GroupOf(unsigned long channel) {
  if (channel >= CSystemConfigurator::totVCs) return nullptr;
  const int32_t group = CSystemConfigurator::vcList[channel].group;
  if (group < 0 || static_cast<uint64_t>(group) >= CSystemConfigurator::totMultiChannels) {
    return nullptr;
  }
  return &CSystemConfigurator::multiChannelList[group];
}

}  // namespace

void CSystemConfigurator::ChannelMappingInit() {
  const board_tables::sBoardSelection chosen =
      board_tables::Select(board_tables::sBoardIdentity::Current());
  vcList = HeapCopy(chosen.channels);
  totVCs = vcList != nullptr ? chosen.channels.size() : 0;
  multiChannelList = HeapCopy(chosen.groups);
  totMultiChannels = multiChannelList != nullptr ? chosen.groups.size() : 0;
  // Each member's record names its group.
  for (uint64_t g = 0; g < totMultiChannels; ++g) {
    const sMultiChannelGroup& group = multiChannelList[g];
    for (uint64_t m = 0; m < group.count && m < sMultiChannelGroup::kMembers; ++m) {
      if (group.members[m] < totVCs) vcList[group.members[m]].group = static_cast<int32_t>(g);
    }
  }
}

const sChannelConnectivity* CSystemConfigurator::ConnectivitiesGet(unsigned long channel) {
  // A board may have fewer records than channels (four on the default board, none on the cards
  // without a table): a channel past them is not connected.
  if (vcList == nullptr || channel >= totVCs) return nullptr;
  return &vcList[channel].connectivity;
}

void CSystemConfigurator::MasterChannelSet(unsigned long channel, unsigned long master) {
  if (sMultiChannelGroup* group = GroupOf(channel)) group->master = static_cast<int32_t>(master);
}

uint32_t CSystemConfigurator::MasterChannelGet(uint32_t channel) {
  const sMultiChannelGroup* group = GroupOf(channel);
  return group != nullptr && group->master != -1 ? static_cast<uint32_t>(group->master) : channel;
}

void CSystemConfigurator::Master3AChannelSet(unsigned long channel, unsigned long master) {
  if (sMultiChannelGroup* group = GroupOf(channel)) group->master3A = static_cast<int32_t>(master);
}

uint32_t CSystemConfigurator::Master3AChannelGet(uint32_t channel) {
  const sMultiChannelGroup* group = GroupOf(channel);
  return group != nullptr && group->master3A != -1 ? static_cast<uint32_t>(group->master3A)
                                                   : channel;
}

bool CSystemConfigurator::SpmiBusUsed(uint32_t bus) {
  return board_tables::SpmiBusUsed(board_tables::sBoardIdentity::Current(), bus);
}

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

void CSystemConfigurator::SifInterfaceUpdate(uint32_t channel, int32_t sif) {
  if (channel < totVCs) vcList[channel].connectivity.sif = sif;
}
