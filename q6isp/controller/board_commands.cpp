// The system commands that reach the board's services: power, clocks, statistics masters, the
// links to other processors, SPMI, multi-camera sessions and the RPC check. Every address that
// the host names is checked against its window before anything is wired or stored: rings lie in
// host memory, registers among the other co-processors' or the ISP's.
#include <algorithm>
#include <cstring>

#include "base/fourcc.h"
#include "hal/memory.h"
#include "q6isp/common/misc/CIspRTResourceManager.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/Q8/CSystemConfiguratorQ8.h"
#include "q6isp/controller/CDualStreamControllerBase.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/SPMI/CSpmiController.h"
#include "q6isp/filters/LensController/CMotionCaptureBase.h"
#include "q6isp/filters/neighbour_services.h"
#include "q6isp/service/PowerControlService/CPowerControlService.h"
#include "q6isp/wire/multicam_session.h"
#include "vrn/bsp/wire/memory_map.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/mmu.h"

namespace {

constexpr char kLogSource[] = "q6isp/controller/CDualStreamControllerBase";

using namespace q6isp::wire;

constexpr char kNoConfigurator[] = "No CSystemConfigurator is created yet!";
constexpr uint32_t kRpcRecordTag = base::FourCc("RPCC");
constexpr uint32_t kRpcBufferTag = base::FourCc("RPCB");
constexpr size_t kRpcBufferSize = 1024;
/// The RPC id that asks for no check.
constexpr uint32_t kNoRpcCheck = 1;
/// The SPMI controllers' last argument.
constexpr uint32_t kSpmiRetries = 10;
constexpr uint32_t kDsIdRecordLength = 40;

/// The channels whose capture filter is told that it is the statistics master.
constexpr bool TakesStatsMaster(uint32_t channel) {
  return channel == 0 || channel == 1 || channel == 4;
}

/// The neural engine's side of its endpoint: the interrupt it raises, the doorbell register it
/// rings and the size of its messages.
constexpr unsigned int kOmbrelEndpoint = 0;
constexpr unsigned int kOmbrelInterrupt = 102;
constexpr unsigned long kOmbrelDoorbell = 0x2'2B40'098C;
constexpr unsigned int kOmbrelMessageSize = 64;

bool InRegisterWindow(uint64_t address, uint64_t length = 4) {
  const hal::Address start(address);
  if (vrn::kLinkParameters.peer_registers.Contains(start, length)) return true;
  const vrn::AddressRange isp{hal::Address(bsp::wire::kIspRegistersBase),
                              bsp::wire::kIspRegistersSize};
  return isp.Contains(start, length);
}

bool RingInHostWindow(uint32_t address, uint32_t length) {
  return length != 0 && vrn::InHostWindow(hal::Address(address), length);
}

/// The always-on processor's doorbell is given as its host address: the motion-capture filter
/// rings it with bits 28-31 set, in the peer window.
constexpr uint64_t kAopDoorbellBits = 0xF000'0000;

/// `notifier_bits` are those that the ring's writer sets in the notifier's address.
bool RingsValid(const EndpointRings& rings, uint64_t notifier_bits = 0) {
  return RingInHostWindow(rings.read_address, rings.read_length) &&
         RingInHostWindow(rings.write_address, rings.write_length) &&
         InRegisterWindow(uint64_t{rings.notifier_register} | notifier_bits);
}

int WireRings(const EndpointRings& rings, bool wire) {
  CMMU* mmu = CMMU::instance;
  if (mmu == nullptr) return 0;
  const auto apply = [&](uint32_t address, uint32_t length) {
    return wire ? mmu->WireShared(hal::Address(address), length, 0, __LINE__)
                : mmu->UnwireShared(hal::Address(address), length, 0, __LINE__);
  };
  return apply(rings.read_address, rings.read_length) |
         apply(rings.write_address, rings.write_length);
}

}  // namespace

void CDualStreamControllerBase::PrintRings(const EndpointRings& rings) const {
  Print("[%s] CMD = %#04x readRingBuffer Addr 0x%x len 0x%x\n", NameGet(), current_.id,
        rings.read_address.get(), rings.read_length.get());
  Print("[%s] CMD = %#04x writeRingBuffer Addr 0x%x len 0x%x\n", NameGet(), current_.id,
        rings.write_address.get(), rings.write_length.get());
  Print("[%s] CMD = %#04x mappedWriteNogtifierRegiterAddr 0x%x value %x\n", NameGet(), current_.id,
        rings.notifier_register.get(), rings.notifier_value.get());
}

void CDualStreamControllerBase::PmuBaseSet() {
  const uint64_t address = Arguments<PmuBaseCommand>().address;
  PrintCommand();
  Print("PMU base is 0x%x\n", static_cast<unsigned>(address));
  // The service makes raw stores at this base: the whole block must lie in a register window.
  if (!InRegisterWindow(address, CPowerControlService::kPMUBlockBytes)) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                   "PMU base 0x%llx outside the register windows: ignored",
                   static_cast<unsigned long long>(address));
    return Reply(Status::kFailed);
  }
  if (CPowerControlService::instance != nullptr) {
    (void)CPowerControlService::instance->SetPMUBaseAddress(hal::Address(address));
  }
  Reply();
}

void CDualStreamControllerBase::PlatformInfo() {
  PrintCommand();
  PlatformInfoCommand record{.header = Arguments<CommandHeader>()};
  if (CPowerSupply::instance != nullptr) {
    uint32_t platform = 0;
    uint32_t revision = 0;
    CPowerSupply::instance->GetBoardInfo(&platform, &revision);
    record.platform_id = platform;
    record.revision = revision;
  }
  Print(" PlatForm ID = %#08x, rev %04x\n", record.platform_id.get(), record.revision.get());
  ReplyWith(record);
}

void CDualStreamControllerBase::PowerDeviceOn() {
  const uint32_t device = Arguments<WordCommand>().value;
  Print("[%s]  CMD = %#04x [%s] : Device Power=0x%x, hPSD: %p\n", NameGet(), current_.id,
        CommandName(), device, static_cast<void*>(CPowerSupply::instance));
  if (CPowerSupply::instance != nullptr) CPowerSupply::instance->TurnOnDevicePower(device);
  ReplyWith(Arguments<WordCommand>());
}

void CDualStreamControllerBase::PowerDeviceOff() {
  const uint32_t device = Arguments<WordCommand>().value;
  Print("[%s]  CMD = %#04x [%s] : Device Power=0x%x\n", NameGet(), current_.id, CommandName(),
        device);
  if (CPowerSupply::instance != nullptr) CPowerSupply::instance->TurnOffDevicePower(device);
  ReplyWith(Arguments<WordCommand>());
}

void CDualStreamControllerBase::PmpControlSet() {
  const auto record = Arguments<PmpControlCommand>();
  PrintCommand();
  Print(
      "PMP clock [scratch 0x%llx, Int 0x%llx (bit %d)], bandwidth [scratch 0x%llx, Int 0x%llx "
      "(bit %d)]\n",
      static_cast<unsigned long long>(record.clock.scratch.get()),
      static_cast<unsigned long long>(record.clock.interrupt_register.get()),
      static_cast<int>(record.clock.bit.get()),
      static_cast<unsigned long long>(record.bandwidth.scratch.get()),
      static_cast<unsigned long long>(record.bandwidth.interrupt_register.get()),
      static_cast<int>(record.bandwidth.bit.get()));
  // The configurator stores to each address ORed with the PMP's window: check what it stores to.
  for (const PmpDescriptor& descriptor : {record.clock, record.bandwidth}) {
    if (!InRegisterWindow(descriptor.scratch | kPMPRegisterWindow) ||
        !InRegisterWindow(descriptor.interrupt_register | kPMPRegisterWindow)) {
      VRN_ERROR("PMP register outside the register windows: scratch 0x%llx, Int 0x%llx",
                static_cast<unsigned long long>(descriptor.scratch.get()),
                static_cast<unsigned long long>(descriptor.interrupt_register.get()));
      return Reply(Status::kFailed);
    }
  }
  if (CSystemConfigurator::instance != nullptr) {
    const auto convert = [](const PmpDescriptor& d) {
      return CSystemConfigurator::sPMPDescriptor{d.scratch, d.interrupt_register, d.bit};
    };
    CSystemConfigurator::instance->PMPControlSetup(convert(record.clock),
                                                   convert(record.bandwidth));
  }
  Reply();
}

void CDualStreamControllerBase::StatsMasterSet() {
  const auto record = Arguments<StatsMasterCommand>();
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  if (configurator == nullptr) {
    VRN_ERROR("%s", kNoConfigurator);
    return Reply();
  }
  configurator->StatsMasterModeSet(record.mode);
  configurator->StatsMasterSet(record.channel);
  if (TakesStatsMaster(record.channel) && channel_controller_ != nullptr) {
    (void)channel_controller_->SetStatsMaster(record.channel,
                                              static_cast<eCIspStatsMasterMode>(record.mode.get()));
  }
  CLogger::Log("[%s]  CMD = %#04x [%s] : statsMasterMode=%d statsMasterCh %d\n", NameGet(),
               current_.id, CommandName(), static_cast<int>(record.mode.get()),
               static_cast<int>(record.channel.get()));
  Reply();
}

void CDualStreamControllerBase::IrRgbStereoDepthEnable() {
  if (CSystemConfigurator::instance == nullptr) {
    VRN_ERROR("%s", kNoConfigurator);
  } else {
    CSystemConfigurator::instance->IrRgbModeSet(Arguments<WordCommand>().value);
  }
  Reply();
}

void CDualStreamControllerBase::IspClockSet() {
  if (CSystemConfigurator::instance != nullptr) {
    CSystemConfigurator::instance->DefaultISPClkControlSet(Arguments<IspClockCommand>().clock, 0);
  }
  Reply();
}

void CDualStreamControllerBase::IpcEndpointSet() {
  const auto record = Arguments<IpcEndpointCommand>();
  const EndpointRings& rings = record.rings;
  CLogger::Log("IPC: Endpoint Config Set\n");
  if (!RingsValid(rings)) return Reply(Status::kFailed);
  (void)WireRings(rings, true);
  PrintCommand();
  PrintRings(rings);
  if (COmbrelClient* client = OmbrelClient()) {
    (void)client->IpcEndpointSet(kOmbrelEndpoint, rings.read_address, rings.read_length,
                                 rings.write_address, rings.write_length, rings.notifier_register,
                                 rings.notifier_value, kOmbrelInterrupt, kOmbrelDoorbell,
                                 kOmbrelMessageSize);
  }
  Reply();
}

void CDualStreamControllerBase::IpcEndpointUnset() {
  const auto record = Arguments<IpcEndpointCommand>();
  const EndpointRings& rings = record.rings;
  CLogger::Log("IPC: Endpoint Config Unset **********\n");
  if (!RingsValid(rings)) return Reply(Status::kFailed);
  PrintCommand();
  PrintRings(rings);
  if (COmbrelClient* client = OmbrelClient()) (void)client->IpcEndpointUnset(record.endpoint);
  (void)WireRings(rings, false);
  Reply();
}

COmbrelClient* CDualStreamControllerBase::OmbrelClient() const {
  return channel_controller_ != nullptr ? channel_controller_->ombrelClient : nullptr;
}

void CDualStreamControllerBase::AopEndpointSet() {
  const auto record = Arguments<AopEndpointCommand>();
  const EndpointRings& rings = record.rings;
  CLogger::Log("VUZ: Endpoint Config\n");
  if (!RingsValid(rings, kAopDoorbellBits)) return Reply(Status::kFailed);
  (void)WireRings(rings, true);
  PrintCommand();
  Print("[%s] CMD = %#04x endPointId %d\n", NameGet(), current_.id,
        static_cast<int>(record.endpoint.get()));
  PrintRings(rings);
  CMotionCaptureBase* motion =
      channel_controller_ != nullptr ? channel_controller_->motionCapture : nullptr;
  if (motion != nullptr &&
      motion->AOPRingBufferSet(rings.read_address, rings.read_length, rings.write_address,
                               rings.write_length, rings.notifier_register, rings.notifier_value,
                               record.endpoint) != 0) {
    // Refused (an endpoint above 2, one that has its rings, rings not laid out): the endpoint
    // stays as it was, and so does what is mapped for it.
    (void)WireRings(rings, false);
    return Reply(Status::kFailed);
  }
  Reply();
}

void CDualStreamControllerBase::MotionAccelerateSet() {
  const auto record = Arguments<AccelerateCommand>();
  CMotionCaptureBase* motion =
      channel_controller_ != nullptr ? channel_controller_->motionCapture : nullptr;
  if (motion != nullptr) motion->AccelerateSet(record.value, record.x, record.y, record.z);
  Reply();
}

void CDualStreamControllerBase::MotionObsoleteInfo() {
  VRN_ERROR("Obsolete CMD that should not occur: CISP_CMD_CH_MC_AOP_ISP_INFO_SET");
  // Answered all the same: every later answer waits for this one.
  Reply(Status::kFailed);
}

void CDualStreamControllerBase::MotionDataRateSet() {
  auto record = Arguments<WordCommand>();
  CMotionCaptureBase* motion =
      channel_controller_ != nullptr ? channel_controller_->motionCapture : nullptr;
  uint32_t rate = record.value;
  if (motion != nullptr) motion->motionDataRateSet(&rate);
  Reply();
}

void CDualStreamControllerBase::MotionDataRateGet() {
  auto record = Arguments<WordCommand>();
  CMotionCaptureBase* motion =
      channel_controller_ != nullptr ? channel_controller_->motionCapture : nullptr;
  uint32_t rate = record.value;
  if (motion != nullptr) motion->motionDataRateGet(&rate);
  record.value = rate;
  (void)base::Store(current_.record.bytes, record);
  Reply();
}

void CDualStreamControllerBase::SpmiAccess() {
  auto record = Arguments<SpmiAccessCommand>();
  const bool read = current_.id == CISP_CMD_SPMI_READ;
  const uint32_t bus = record.bus;
  const uint32_t address = record.address;
  Print("[%s]  CMD = %#04x [%s] : BUS = 0x%x\n", NameGet(), current_.id, CommandName(), bus);
  if (read) {
    Print("SPMI read slave 0x%x, addr 0x%04x, addrLen %u, dataLen %u\n", record.slave, address,
          record.address_length, record.data_length);
  } else {
    Print("SPMI write slave 0x%x, addr 0x%04x, addrLen %u, data 0x%08x dataLen %u\n", record.slave,
          address, record.address_length, record.data.get(), record.data_length);
  }

  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  CSpmiController* spmi = configurator != nullptr ? configurator->SpmiInstanceGet(bus) : nullptr;
  uint32_t result = 1;
  if (configurator == nullptr) {
    VRN_ERROR("%s", kNoConfigurator);
  } else if (spmi == nullptr) {
    VRN_ERROR("SPMI controller %u does not exisit!", bus);
  } else if (record.address_length <= SpmiAccessCommand::kMaxAddressLength &&
             record.data_length <= SpmiAccessCommand::kMaxDataLength) {
    // Most significant byte first, for the address and the data alike.
    uint8_t address_bytes[SpmiAccessCommand::kMaxAddressLength] = {};
    for (uint32_t i = 0; i < record.address_length; ++i) {
      address_bytes[i] = static_cast<uint8_t>(address >> (8 * (record.address_length - 1 - i)));
    }
    uint8_t data[SpmiAccessCommand::kMaxDataLength] = {};
    if (read) {
      result = static_cast<uint32_t>(spmi->Read(record.slave, address_bytes, record.address_length,
                                                data, record.data_length, kSpmiRetries));
      uint32_t word = 0;
      if (result == 0) {
        word = uint32_t{data[0]} << 24 | uint32_t{data[1]} << 16 | uint32_t{data[2]} << 8 | data[3];
      }
      record.data = word;
    } else {
      const uint32_t value = record.data;
      for (uint32_t i = 0; i < record.data_length; ++i) {
        data[i] = static_cast<uint8_t>(value >> (8 * (record.data_length - 1 - i)));
      }
      result = static_cast<uint32_t>(spmi->Write(record.slave, address_bytes, record.address_length,
                                                 data, record.data_length, kSpmiRetries));
    }
  }
  record.result = result;
  ReplyWith(record);
}

void CDualStreamControllerBase::SpmiBaseSet() {
  const auto record = Arguments<SpmiBaseCommand>();
  PrintCommand();
  Print("SPMI conf base %p\n", reinterpret_cast<void*>(record.configuration_base.get()));
  // Only the bus bases that the record holds.
  const uint32_t held = (current_.length - sizeof(SpmiBaseCommand)) / sizeof(uint64_t);
  const uint32_t buses = std::min<uint32_t>(record.bus_count, held);
  for (uint32_t n = 0; n < buses; ++n) {
    const auto base = base::Load<Le<uint64_t>>(current_.record.bytes,
                                               sizeof(SpmiBaseCommand) + n * sizeof(uint64_t));
    Print("SPMI bus %u base %p\n", n, reinterpret_cast<void*>(base->get()));
  }
  Reply();
}

void CDualStreamControllerBase::DsIdClearSet() {
  const auto record = base::Load<DsIdClearCommand>(current_.record.bytes);
  if (current_.length != kDsIdRecordLength || !record) return Reply();
  // Each base addresses a table of one register a stream id; 0 is a table that is not used.
  uint32_t registers[CSystemConfigurator::kIdClearTables];
  for (size_t i = 0; i < CSystemConfigurator::kIdClearTables; ++i) {
    registers[i] = record->registers[i];
    if (registers[i] != 0 &&
        !InRegisterWindow(registers[i], CSystemConfiguratorQ8::kIdClearTableBytes)) {
      VRN_ERROR("Id-clear table %zu at 0x%x outside the register windows", i, registers[i]);
      return Reply(Status::kFailed);
    }
  }
  if (CSystemConfigurator::instance != nullptr) {
    CSystemConfigurator::instance->DsIdClrRegBaseSet(registers);
  }
  Reply();
}

void CDualStreamControllerBase::MultiSessionCreate() {
  const auto record = Arguments<sCIspCmdMultiCamSessionCreate>();
  Print("[%s]  CMD = %#04x [%s]\n", NameGet(), current_.id, CommandName());
  // Bits 0 to 5 name the session's channels; the host's higher bits name none and are dropped.
  const uint32_t mask = record.chMask & ((1u << sCIspCmdMultiCamSessionCreate::kChannels) - 1);
  const uint32_t groups = record.numGrps;
  // Groups index three masks, and channels the controller's records.
  // A mask whose every bit lies above channel 5 names no channel at all: the command fails.
  const bool noChannelNamed = record.chMask != 0 && mask == 0;
  if (groups > sCIspCmdMultiCamSessionCreate::kMaxGroups || (mask >> channel_count_) != 0 ||
      noChannelNamed) {
    return Reply(Status::kFailed);
  }
  Print("[%s] Create Session numCh %d, chMask %x numGrps %d\n", NameGet(),
        static_cast<int>(record.numCh.get()), static_cast<unsigned>(record.chMask.get()), groups);
  for (uint32_t g = 0; g < groups; ++g) {
    const auto& group = record.groups[g];
    Print("[%s] numChInGrp %u, chMaskInGrp %x, syncType %u\n", NameGet(),
          static_cast<unsigned>(group.numChInGrp.get()),
          static_cast<unsigned>(group.chMaskInGrp.get()), group.syncType.get());
  }
  if (channel_controller_ == nullptr) return Reply();
  uint64_t rates[CDSControllerBase::kMaxChannels] = {};
  channel_controller_->MaxDataRateGet(mask, record.numCh, rates);
  auto* session = reinterpret_cast<sCIspCmdMultiCamSessionCreate*>(current_.record.bytes.data());
  channel_controller_->EnableMultiCamSession(true, session);
  for (uint32_t n = 0; n < channel_count_; ++n) {
    if ((mask >> n & 1) != 0) channel_controller_->SetMultiCamBit(n, mask, true);
  }
  if (CIspRTResourceManager::instance != nullptr) {
    if (CIspRTResourceManager::instance->CreateSession(session, rates) != 0) {
      return Reply(Status::kFailed);
    }
  }
  Reply();
}

void CDualStreamControllerBase::DestroySessions() {
  Print("[%s] Destroy Session\n", NameGet());
  if (channel_controller_ == nullptr) return;
  for (uint32_t n = 0; n < channel_count_; ++n) channel_controller_->SetMultiCamBit(n, 0, false);
  channel_controller_->EnableMultiCamSession(false, nullptr);
}

void CDualStreamControllerBase::MultiCamSessionDestroy() {
  Print("[%s]  CMD = %#04x [%s]\n", NameGet(), current_.id, CommandName());
  DestroySessions();
  if (CIspRTResourceManager::instance != nullptr) {
    (void)CIspRTResourceManager::instance->DestroySession(current_.record.bytes.data());
  }
  Post(current_.record.address, current_.reply_length);
}

void CDualStreamControllerBase::MultiCamZoom() {
  Print("[%s]  CMD = %#04x [%s]\n", NameGet(), current_.id, CommandName());
  const uint32_t count = Arguments<MultiCamZoomCount>().count;
  // Entries that the record holds, at most one a channel.
  const size_t held = (current_.length - sizeof(MultiCamZoomCount)) / sizeof(MultiCamZoomEntry);
  const size_t entries = std::min<size_t>({count, MultiCamZoomHead::kMaxEntries, held});
  bool unflagged[CDSControllerBase::kMaxChannels] = {};
  for (size_t i = 0; i < entries; ++i) {
    const auto entry = *base::Load<MultiCamZoomEntry>(
        current_.record.bytes, sizeof(MultiCamZoomCount) + i * sizeof(MultiCamZoomEntry));
    const uint32_t channel = entry.channel;
    if (channel >= channel_count_) return Reply(Status::kFailed);
    constexpr double kUnit = 1.0 / 1024;
    Print("ch %d BES = %fx [%d] AUX = %fx [%d] YCC = %fx [%d]\n", static_cast<int>(channel),
          entry.bes * kUnit, static_cast<int>(entry.bes.get()), entry.aux * kUnit,
          static_cast<int>(entry.aux.get()), entry.ycc * kUnit, static_cast<int>(entry.ycc.get()));
    const sDSCChannelInfo* info =
        channel_controller_ != nullptr ? channel_controller_->ChannelInfoGet(channel) : nullptr;
    unflagged[i] = info != nullptr && info->multiCamZoomSet == 0;
  }
  if (channel_controller_ != nullptr) {
    channel_controller_->ProcessMulitCamZoomCommand(
        reinterpret_cast<q6isp::wire::sCIspCmdMultiCamZoom*>(current_.record.bytes.data()),
        unflagged);
  }
  Reply();
}

void CDualStreamControllerBase::MultiCamSessionStatus() {
  if (channel_controller_ != nullptr) {
    channel_controller_->ProcessMultiCamSessionStatusCommand(
        reinterpret_cast<sCIspCmdMultiCamSessionStatus*>(current_.record.bytes.data()));
  }
  Reply();
}

void CDualStreamControllerBase::RpcCheckCommand() {
  const uint32_t id = Arguments<WordCommand>().value;
  PrintCommand();
  Print("RPC Id is 0x%x\n", id);
  Reply();
  if (id != kNoRpcCheck) RpcCheck(id);
}

/// Asks the host to run remote procedure `id` on a buffer of 1,024 bytes, and waits.
void CDualStreamControllerBase::RpcCheck(uint32_t id) {
  CSharedMemory& shared = *CSharedMemory::instance;
  const hal::Address record_address = shared.Malloc(sizeof(sBackChannelRPC), kRpcRecordTag);
  const auto record_bytes = vrn::ResolveHostMemory(record_address, sizeof(sBackChannelRPC));
  VRN_ASSERT_TEXT(record_address && record_bytes, "NULL != pRpc");
  const hal::Address buffer_address = shared.Malloc(kRpcBufferSize, kRpcBufferTag);
  const auto buffer = vrn::ResolveHostMemory(buffer_address, kRpcBufferSize);
  VRN_ASSERT_TEXT(buffer_address && buffer, "NULL != pBuffer");
  std::memset(record_bytes->data(), 0, record_bytes->size());
  std::memset(buffer->data(), 0, buffer->size());

  // The host reaches the buffer by its device address, which the record holds in 32 bits.
  const auto device = hal::Translate(buffer_address);
  if (device && device->value() <= UINT32_MAX) {
    auto* rpc = base::View<sBackChannelRPC>(*record_bytes);
    rpc->header.id = CISP_CMD_BACK_CHANNEL_RPC;
    rpc->one = 1;
    rpc->sub_command = id;
    rpc->entry_count = 1;
    rpc->entries[0] = {.address_low = static_cast<uint32_t>(device->value()),
                       .address_high = 0,
                       .size = kRpcBufferSize,
                       .attributes = 0};

    CRPCClient::_sRPCUserRequestCmd request{};
    request.mode = 0;
    request.semaphore = static_cast<uint64_t>(completion_);
    request.sub_command = rpc->sub_command;
    request.entry_count =
        std::min<uint32_t>(rpc->entry_count, CRPCClient::_sRPCUserRequestCmd::kMaxEntries);
    for (uint32_t i = 0; i < request.entry_count; ++i) {
      request.entries[i] = {rpc->entries[i].address_low, rpc->entries[i].size,
                            rpc->entries[i].attributes};
    }
    if (back_channel_ != nullptr) (void)back_channel_->SendUserRequest(&request);
  } else {
    VRN_ERROR("[%s] RPC buffer at 0x%llx is out of the host's reach", NameGet(),
              static_cast<unsigned long long>(buffer_address.value()));
  }
  (*buffer)[kRpcBufferSize - 1] = std::byte{0};
  shared.Free(buffer_address);
  shared.Free(record_address);
}
