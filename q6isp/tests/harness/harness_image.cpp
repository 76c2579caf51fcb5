// A test image: the camera's controller over a channel controller that records what it is asked,
// for what the real image does not reach yet. It logs one "REC " line a call.
//
// Sensors sit on the channels of boot argument 19 (channel 0 when it is 0). A channel command
// answers its first argument (u32 at 12), the I2C read with channel word 17 runs a harness action:
//   u32 at 12 the action, at 16, 20 and 24 its arguments a, b and c.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hal/memory.h"
#include "q6isp/IspEngine/CISPBESProcDrv.h"
#include "q6isp/common/framework/CParallelTaskProc.h"
#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/common/misc/CFEStatsDrv.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/controller/target/CDSControllerInterim.h"
#include "q6isp/controller/target/CDualStreamController.h"
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/drivers/SPMI/CSpmiController.h"
#include "q6isp/filters/neighbour_services.h"
#include "q6isp/tests/harness/harness_actions.h"
#include "q6isp/tests/harness/remote_request_action.h"
#include "vrn/bsp/startup.h"
#include "vrn/bsp/wire/memory_map.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/environment.h"
#include "vrn/os/owned.h"

namespace {

using namespace q6isp::harness;
using namespace q6isp::wire;

// A bit mask with one bit for each channel that has a sensor; RecordingController::Sensors reads
// it.
constexpr size_t kSensorArgument = 19;

/// An SPMI controller that logs what it is asked and reads 0xAB, 0xCD, ...
class RecordingSpmi final : public CSpmiController {
 public:
  RecordingSpmi() : CSpmiController("RecordingSpmi", CRoot::Instance()) {}
  using CSpmiController::Write;
  uint32_t Read(unsigned short slave, const unsigned char* address, unsigned long address_length,
                unsigned char* data, unsigned long data_length, unsigned int retries) override {
    Note("read", slave, address, address_length, data_length, retries);
    // The cast keeps the low byte, so the pattern wraps after the third value: 0xAB, 0xCD, 0xEF,
    // 0x11. Each of the first bytes differs, which shows a caller that mixes up their order.
    for (uint32_t i = 0; i < data_length; ++i) data[i] = static_cast<uint8_t>(0xAB + 0x22 * i);
    return 0;
  }
  // The using-declaration above keeps the base's other Write overloads callable on this class,
  // since an override of one name hides the rest. The data bytes are logged one to a line, after
  // the line that Note writes.
  uint32_t Write(unsigned short slave, const unsigned char* address, unsigned long address_length,
                 const unsigned char* data, unsigned long data_length,
                 unsigned int retries) override {
    Note("write", slave, address, address_length, data_length, retries);
    for (uint32_t i = 0; i < data_length; ++i) CLogger::Log("REC SPMI data %02x\n", data[i]);
    return 0;
  }
  int Suspend() override { return 0; }
  // Nothing below is reached: Read and Write answer at once.
  int PollWait(uint32_t) override { return 0; }
  uint32_t IRQGetVector() override { return 288; }
  int IRQEnableVector(uint32_t, int enable) override { return enable; }
  void IRQClearVector(uint32_t) override {}
  int RequestEnqueue(CSpmiRequest*) override { return 1; }
  int ResponseDequeue(CSpmiResponse*) override { return 1; }
  int FaultDequeue(CSpmiFault*) override { return 1; }
  int DrainFaultQueue(bool) override { return 0; }
  void ShowQueueStatus() override {}
  int ConfigAndBaseAddressSet(uint64_t, uint64_t) override { return 1; }
  void ExternalInterruptEnable(uint32_t, bool) override {}
  void ExternalInterruptDisable(uint32_t, bool) override {}
  int ExternalInterruptSemaRegister(uint8_t, uint32_t, os::Semaphore) override { return 1; }
  int ExternalInterruptSemaUnregister(uint32_t, os::Semaphore) override { return 1; }
  void SetClockPause(uint8_t, uint32_t) override {}

 private:
  // Builds a single log line from several calls; only the last one ends it, so the address bytes
  // stay on the line of the slave they belong to.
  static void Note(const char* what, uint8_t slave, const uint8_t* address, uint32_t length,
                   uint32_t data_length, uint32_t retries) {
    CLogger::Log("REC SPMI %s slave %u address", what, slave);
    for (uint32_t i = 0; i < length; ++i) CLogger::Log(" %02x", address[i]);
    CLogger::Log(" data %u retries %u\n", data_length, retries);
  }
};

/// A configurator with an SPMI bus 0, its statistics master and master channels as set.
class RecordingConfigurator final : public CSystemConfigurator {
 public:
  RecordingConfigurator(uint32_t stats_mode, uint32_t stats_master, uint32_t master_of_two)
      : CSystemConfigurator("RecordingConfigurator", CRoot::Instance()),
        stats_mode_(stats_mode),
        stats_master_(stats_master),
        master_of_two_(master_of_two) {
    // Makes this object the configurator that later lookups through `instance` find. Each
    // kConfigurator action builds another, and the newest one then takes over with its own modes.
    instance = this;
  }

  uint32_t MasterChannelGet(uint32_t channel) override {
    // Channel 2 answers the master chosen by the action's argument c, and any other channel is its
    // own master. With c = 0, channel 2 follows channel 0 while channel 1 stays on its own.
    return channel == 2 ? master_of_two_ : channel;
  }
  uint32_t StatsMasterModeGet() const override { return stats_mode_; }
  uint32_t StatsMasterGet() const override { return stats_master_; }
  // The setters change what the getters answer from then on, so the action's arguments are only
  // the starting values.
  void StatsMasterModeSet(uint32_t mode) override { stats_mode_ = mode; }
  void StatsMasterSet(uint32_t channel) override { stats_master_ = channel; }
  void IrRgbModeSet(uint32_t) override {}
  void PMPControlSetup(const sPMPDescriptor&, const sPMPDescriptor&) override {}
  void DefaultISPClkControlSet(uint8_t, int) override {}
  void DsIdClrRegBaseSet(const uint32_t (&)[4]) override {}
  CSMBusController* SMBInstanceGet(uint32_t) override { return nullptr; }
  CSpmiController* SpmiInstanceGet(uint32_t bus) override { return bus == 0 ? &spmi_ : nullptr; }
  void GpioSuspend() override {}
  void GpioReset() override {}
  void SaveHWRegConfigs() override {}
  void LoadHWRegConfigs() override {}
  void ResetParams() override {}
  // The result is a reference and cannot say "none", so the index is folded into the five entries:
  // stream 7 shares entry 2.
  sMCacheStream& MCacheStreamGet(uint32_t stream) override { return streams_[stream % 5]; }

 private:
  uint32_t stats_mode_;
  uint32_t stats_master_;
  uint32_t master_of_two_;
  RecordingSpmi spmi_;
  sMCacheStream streams_[5] = {};
};

/// A capture filter for every channel that logs the properties it is given and answers 0.
class RecordingCapture final : public CICBase {
 public:
  // One object stands for every channel, so the channel number in the log is what tells the writes
  // apart.
  int PropertyWrite(unsigned long channel, unsigned int property, unsigned int value) override {
    CLogger::Log("REC capture ch=%lu property %#x = %u\n", channel, property, value);
    return 0;
  }
  // The controller reaches nothing else of the capture filter in this image.
  int PropertyRead(unsigned long, unsigned int, unsigned int*) override { return -1; }
  int Command(q6isp::eCICCmd, q6isp::sCICCommandArea&) override { return -1; }
  CObject* FilterObjectGet() override { return nullptr; }
  int BindInput(size_t, size_t, size_t, CPipe*) override { return -1; }
  int BindOutput(size_t, size_t, size_t, CPipe*) override { return -1; }
  int BindBufferPool(size_t, size_t, size_t, CBufferPool*) override { return -1; }
  int HwInfoGet(unsigned long, q6isp::sCICHwInfo*, bool) override { return -1; }
  int SensorInfoGet(unsigned long, q6isp::sCICSensorInfo*) override { return -1; }
  int ConfigurationGet(unsigned long, unsigned int, sCICConfigurationGet*,
                       eContextSwitchConfiguration) override {
    return -1;
  }
  int ConfigurationCurrentGet(unsigned long, unsigned int*) override { return -1; }
  int CaptureStop(unsigned long, unsigned int) override { return -1; }
  int StreamingModeSet(unsigned long, uint32_t, bool) override { return -1; }
  int StreamingStart(unsigned long) override { return -1; }
  int PostStreamingStart(unsigned long) override { return -1; }
  int RegisterBankOpModeSet(unsigned long, eBankOpMode) override { return -1; }
  int PDAFInfoGet(unsigned long, int, PDAF::Sensor*) override { return -1; }
  CImageSensor* ImageSensorGet() override { return nullptr; }
  CAutoFocusDevice* FocusActuatorGet() override { return nullptr; }
  COisDevice* StabiliserGet() override { return nullptr; }
  CStrobeDriver* StrobeGet() override { return nullptr; }
  void* LensDataGet() override { return nullptr; }
  void LensControllerSet(CLensController*) override {}
  void RailFlagSet(unsigned long, bool) override {}
};

/// A neural-engine client that logs how its endpoint is opened and closed.
class RecordingOmbrel final : public COmbrelClient {
 public:
  // The addresses are only printed and never read through, so the log shows exactly what the
  // caller passed. The answer 0 lets the caller carry on as after an opened endpoint.
  int IpcEndpointSet(unsigned int endpoint, unsigned long read, unsigned int read_length,
                     unsigned long write, unsigned int write_length, unsigned long notifier,
                     unsigned int value, unsigned int interrupt, unsigned long doorbell,
                     unsigned int size) override {
    CLogger::Log(
        "REC IpcEndpointSet %u read %#lx/%u write %#lx/%u notifier %#lx=%#x interrupt %u "
        "doorbell %#lx size %u\n",
        endpoint, read, read_length, write, write_length, notifier, value, interrupt, doorbell,
        size);
    return 0;
  }
  int IpcEndpointUnset(unsigned int endpoint) override {
    CLogger::Log("REC IpcEndpointUnset %u\n", endpoint);
    return 0;
  }
};

// These three have no state and match the hooks that the kPowerFunctions action fills; until that
// action runs, nothing here installs them.
void BackEndSuspend() { CLogger::Log("REC back end suspend\n"); }
void BackEndResume() { CLogger::Log("REC back end resume\n"); }
void FrontEndResume() { CLogger::Log("REC front end resume\n"); }

// The same layout as HarnessCommand in harness_actions.h, with its argument array spelled out as
// a, b and c. The host fills that one and this one is copied from its bytes, so a change to either
// has to be made to both.
struct HarnessArguments {
  sCIspControllerCmdHdrCh header;
  Le<uint32_t> action;
  Le<uint32_t> a;
  Le<uint32_t> b;
  Le<uint32_t> c;
};

// Has the signature that JobCommand expects for its job and gets both 64-bit values back as they
// were queued. The casts match %llx whatever type uint64_t is on the platform.
void PrintJob(uint64_t first, uint64_t second) {
  CLogger::Log("REC job 0x%llx 0x%llx\n", static_cast<unsigned long long>(first),
               static_cast<unsigned long long>(second));
}

/// Reads 16 bytes at offset 4 of "ref/a.bin" into host memory, seen through `view`.
void FileReadInto(uint64_t view) {
  CRPCClient& rpc = *CRPCClient::instance;
  const hal::Address block = CSharedMemory::instance->Malloc(64, 0);
  // The view is a bit ORed into the block's address: 0 leaves the address as allocated, and
  // kFileReadCachedView sets the bit at kOtherView.shift, so that the same memory is written
  // through its other mapping.
  const auto bytes = hal::Resolve(hal::Address(block.value() | view), 16);
  if (!bytes) {
    CLogger::Log("REC FileRead no buffer\n");
    return;
  }
  // The name goes with its length, 9 characters without the terminator. The read asks for 16 bytes
  // from offset 4.
  const int result = rpc.FileRead("ref/a.bin", 9, bytes->data(), 16, 4);
  CLogger::Log("REC FileRead %d", result);
  // The bytes are printed whatever the result was, so after a failed read the line shows what the
  // block held before.
  for (std::byte b : *bytes) CLogger::Log(" %02x", static_cast<unsigned>(b));
  CLogger::Log("\n");
  // Frees the address that Malloc gave, not the one with the view bit in it.
  CSharedMemory::instance->Free(block);
}

// Takes the place of the real channel controller below HarnessController. Its overrides log their
// call and mostly answer 0, except that commands on the harness channel go to Run, which drives
// the image's other services. The pipes, the recording filter and the recording client live in it,
// so pointers handed out by Run are good as long as this object is.
class RecordingController final : public CDSControllerInterim {
 public:
  using CDSControllerInterim::CDSControllerInterim;

  int ChannelCommand(uCIspCmd* command, uint32_t length, uint32_t*, uint32_t*, bool) override {
    HarnessArguments record{};
    // Copies no more than the command holds and no more than the record takes. The record starts
    // zeroed, so arguments that a short command lacks read as 0.
    std::memcpy(&record, command, std::min<size_t>(length, sizeof record));
    const uint32_t channel = record.header.channel;
    CLogger::Log("REC ChannelCommand ch=%u id=%#06x\n", channel,
                 static_cast<unsigned>(record.header.header.id.get()));
    if (channel == kHarnessChannel) return Run(record);
    // For an ordinary command the field called `action` is simply its first argument, at bytes 12
    // to 15. It is there only from a length of 16 on: a command of 12 bytes answers 0, and one of
    // 16 with a 5 there answers 5.
    return length >= 16 ? static_cast<int>(record.action.get()) : 0;
  }

  int Setup(uint32_t mask) override { return Note("Setup(%#x)", mask); }
  int TearDown(uint32_t mask) override { return Note("TearDown(%#x)", mask); }
  int Start() override { return Note("Start()", 0); }
  int Reset() override { return Note("Reset()", 0); }
  int Resume() override { return Note("Resume()", 0); }
  int Stop() override { return Note("Stop()", 0); }
  int ChannelSensorInfoGet(unsigned long channel) override {
    return Note("ChannelSensorInfoGet(%u)", channel);
  }
  uint64_t ChannelSensorPresenceGet(unsigned long channel) override {
    // With a mask of 5, channels 0 and 2 have a sensor and channel 1 has none.
    return (Sensors() >> channel) & 1;
  }
  int ChannelHardwareSetup(unsigned long channel) override {
    return Note("ChannelHardwareSetup(%u)", channel);
  }
  int ChannelSetup(unsigned long channel) override { return Note("ChannelSetup(%u)", channel); }
  int ChannelTearDown(unsigned long channel) override {
    return Note("ChannelTearDown(%u)", channel);
  }
  int ChannelStart(unsigned long channel) override {
    // Logs the pipe's name, or "none" when the channel has none yet, so the log shows whether it
    // was set by the time the channel starts.
    const sDSCChannelInfo* info = ChannelInfoGet(channel);
    CLogger::Log("REC pipe %s\n",
                 info->notificationPipe != nullptr ? info->notificationPipe->NameGet() : "none");
    return Note("ChannelStart(%u)", channel);
  }
  int ChannelStop(unsigned long channel, bool standby) override {
    // Logs directly because Note passes on only one value, and this call has two.
    CLogger::Log("REC ChannelStop(%lu, %s)\n", channel, standby ? "true" : "false");
    return 0;
  }

 private:
  static uint32_t Sensors() {
    uint32_t mask = 0;
    // A failed read of the boot argument and a mask of 0 are treated alike: the sensor is on
    // channel 0.
    if (CEnvironment::instance->BootArg(kSensorArgument, &mask) != 0 || mask == 0) mask = 1;
    return mask;
  }

  /// The channel's notification pipe, found by its name once, so that a notification costs what
  /// the controller spends on it.
  CPipe* NotificationPipe(uint32_t channel) {
    // The channel comes straight from the host's argument b, so it is checked before it indexes
    // the array. The null answer makes kNotify return -1.
    if (channel >= kMaxChannels) return nullptr;
    // Only a pipe that was found is remembered. A lookup that finds nothing leaves the entry null,
    // so the next notification tries again and can find a pipe created in the meantime.
    if (pipes_[channel] == nullptr) {
      char name[32];
      // Two digits with a leading zero: channel 3 looks for "ISPNotifCh03". The cast below relies
      // on the object of that name being a pipe.
      std::snprintf(name, sizeof name, "ISPNotifCh%02u", static_cast<unsigned>(channel));
      pipes_[channel] = static_cast<CPipe*>(CObject::GetByName(name));
    }
    return pipes_[channel];
  }

  os::OwnedSemaphore user_semaphore_;
  CPipe* pipes_[kMaxChannels] = {};
  RecordingCapture capture_;
  RecordingOmbrel ombrel_;

  // `call` is itself the format string and may hold one conversion for a 32-bit unsigned value,
  // hence the cast. Calls without a value, such as "Start()", pass a 0 that the format does not
  // use.
  int Note(const char* call, uint64_t value) {
    CLogger::Log("REC ");
    CLogger::Log(call, static_cast<unsigned>(value));
    CLogger::Log("\n");
    return 0;
  }

  // The value returned becomes the answer to the host's command. Some actions return the result of
  // the call they make; others return 0 and leave their outcome in a log line, so a host has to
  // look in the log for those.
  int Run(const HarnessArguments& record) {
    CRPCClient& rpc = *CRPCClient::instance;
    switch (record.action) {
      case kNotify: {
        // Argument b picks the channel and a is the word that is posted.
        CPipe* pipe = NotificationPipe(record.b);
        if (pipe == nullptr) return -1;
        uint32_t kind = record.a;
        // Posting does not wait, so a pipe without room cannot hold up the controller; the host
        // sees the result of the post instead.
        return pipe->Post(vrnMsg::Data(0, vrn::BytesOf(kind)), os::kNoWait);
      }
      case kError:
        return rpc.ErrorNotification(record.a, record.b, record.c);
      case kMCache:
        return rpc.MCacheRequest(record.a, record.b);
      case kFileRead:
        FileReadInto(0);
        return 0;
      case kFileReadCachedView:
        FileReadInto(uint64_t{1} << bsp::wire::kOtherView.shift);
        return 0;
      case kLongName: {
        char name[193];
        // The name fills the whole array and has no terminator, so only the length passed with it
        // tells where it ends.
        std::memset(name, 'a', sizeof name);
        uint8_t buffer[4];
        CLogger::Log("REC FileRead %d\n", rpc.FileRead(name, sizeof name, buffer, 4, 0));
        return 0;
      }
      case kJob: {
        auto* worker = static_cast<CParallelTaskProc*>(CObject::GetByName("ISPParallelTask02"));
        // The 64-bit values are put together from 32-bit arguments. With a = 1, b = 2 and c = 3
        // the job prints 0x100000002 and 0x389abcdef, so a lost or swapped half shows in the log.
        CParallelTaskProc::JobCommand job{.job = PrintJob,
                                          .first = uint64_t{record.a} << 32 | record.b,
                                          .second = uint64_t{record.c} << 32 | 0x89ABCDEF};
        return worker->Call(CParallelTaskProc::kRunJob, job);
      }
      case kControllerNotification:
        return rpc.ControllerNotification(record.a, record.b);
      case kPowerControl: {
        // The write and the read share one argument block, so the value logged is what it holds
        // after the read, and it stays at a if neither call changes it.
        CRPCClient::Arguments arguments{.property = CRPCClient::kPropertyPowerControl,
                                        .value = record.a};
        (void)rpc.Call(CRPCClient::kPropertyWrite, arguments);
        (void)rpc.Call(CRPCClient::kPropertyRead, arguments);
        CLogger::Log("REC power %d\n", static_cast<int>(arguments.value));
        return 0;
      }
      case kConfigurator:
        // Not kept here, since the constructor registers the object itself. It must not be a
        // local, because it is used long after this action has returned.
        new RecordingConfigurator(record.a, record.b, record.c);
        return 0;
      case kUserRequest: {
        // Sub-command a with b entries, each a buffer of 16 bytes that the host can reach.
        CRPCClient::_sRPCUserRequestCmd request{};
        request.mode = 0;
        request.semaphore = static_cast<uint64_t>(user_semaphore_);
        request.sub_command = record.a;
        request.entry_count = record.b;
        // One block serves all the entries. The host reaches it by the translated device address,
        // which an entry holds in 32 bits, while the free below needs the original address.
        const hal::Address block = CSharedMemory::instance->Malloc(16, 0);
        const auto device = hal::Translate(block);
        // Fills every entry of the request, also those past entry_count, which argument b sets on
        // its own.
        for (auto& entry : request.entries) {
          entry = {static_cast<uint32_t>(device->value()), 16, 0};
        }
        const int result = rpc.SendUserRequest(&request);
        // Comes after the request has returned, since the host may use the buffer until then.
        CSharedMemory::instance->Free(block);
        CLogger::Log("REC UserRequest %d\n", result);
        return 0;
      }
      case kRemoteRequest:
        return harness_remote::Run(rpc, record.a, record.b != 0);
      case kPairSwitch:
        // Keeps the low 8 bits of the argument, so 0x100 stores 0.
        multiCamSync = static_cast<uint8_t>(record.a);
        return 0;
      case kCaptureFilters:
        // All channels share the one filter, so from here on their property writes turn up in the
        // log, told apart by channel number.
        for (size_t n = 0; n < ChannelCountGet(); ++n) ChannelInfoGet(n)->captureFilter = &capture_;
        return 0;
      case kOmbrelClient:
        ombrelClient = &ombrel_;
        return 0;
      case kPowerFunctions:
        CISPBESProcDrv::suspendFunc = BackEndSuspend;
        CISPBESProcDrv::resumeFunc = BackEndResume;
        CFEStatsDrv::resumeFunc = FrontEndResume;
        return 0;
      default:
        // An unknown action answers -1, as does a notification for a channel without a pipe.
        return -1;
    }
  }
};

class HarnessController final : public CDualStreamController {
 public:
  HarnessController(const Channels& channels)
      : CDualStreamController("ISP", CRoot::Instance(), 56, channels, false, false, 6, false,
                              PowerOnLater{}) {
    // Called from this constructor's body and not left to the base: while a base constructor runs,
    // a virtual call does not reach an override in a derived class, so ControllerCreate below
    // could not supply the recording controller.
    Setup();
  }

 protected:
  // The one point where this image departs from the dual-stream controller: it hands back the
  // recording controller, with this object as its parent and the pools and channels passed on as
  // received.
  CDSControllerBase* ControllerCreate(const char* name, int priority,
                                      CBufferPoolDynamicManager* poolManager, bool sharedCached,
                                      unsigned long channels) override {
    return new RecordingController(name, this, priority, sharedCached, poolManager, channels,
                                   PrintEnabled(), KeptFlag());
  }
};

}  // namespace

// The image's entry task: it sets up the timer, builds the controller on its four named channels
// and ends. The controller is allocated with new because it has to outlive this task and its
// stack.
void target_task() {
  CConfigDrvQ8::Instance()->TimerConfig(true, 2);
  new HarnessController({.commands = vrn::ChannelRef::Named("IO"),
                         .notifications = vrn::ChannelRef::Named("IO_T2H"),
                         .buffers_from_host = vrn::ChannelRef::Named("BUF_H2T"),
                         .buffers_to_host = vrn::ChannelRef::Named("BUF_T2H")});
  os::Terminate(os::kThisTask);
}
