// The configuration family's rows for host access to the camera buses, the set file, the
// devices' non-volatile memory and the keys that the host hands over from the system
// configuration store.
//
// Sub-addresses and data travel in 4-byte big-endian words, so a length of 1 to 4 bytes goes out;
// a longer one answers -1, and a length of 0 sends no bytes.
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/controller/channel_cmd_math.h"
#include "q6isp/controller/log_sources.h"
#include "q6isp/controller/rows_config.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/filters/LensController/CLensController.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/mmu.h"

using namespace q6isp::controller;
using namespace q6isp::controller::config;
namespace wire = q6isp::wire;

namespace {

constexpr uint32_t kLastBus = 15;
constexpr uint32_t kBusTimeout = 0x7FFFFFFF;
/// The devices whose memory the host may read: the sensor, the whole calibration memory and the
/// strobe's two.
constexpr uint32_t kNvmDevices[] = {0, 4, 10, 11};
constexpr uint32_t kLpdpMostWords = 64;

/// Logs an error of a row that fails on its own check, at debug level 10 or more.
template <typename... Values>
void CheckFailed(const CDSControllerBase& self, int line, const char* format, Values... values) {
  if (self.DbgLevelGet() < 10) return;
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-nonliteral"
  CLogger::Error(vrn::prefix::kError, log_source::kBaseChannelCmd, line, format, values...);
#pragma clang diagnostic pop
}

struct BusRequest {
  uint32_t bus;
  uint16_t device;
  uint32_t subAddressLength;
  uint32_t dataLength;
  std::array<uint8_t, 4> subAddress;
};

/// The bus controller of a valid request, or null with the row's error logged.
CSMBusController* BusOf(const CDSControllerBase& self, const BusRequest& request) {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  CSMBusController* bus =
      configurator != nullptr ? configurator->SMBInstanceGet(request.bus) : nullptr;
  if (bus == nullptr) {
    CheckFailed(self, __LINE__, "SMB controller %zu does not exisit!", size_t{request.bus});
  }
  return bus;
}

/// Checks the bus index and the lengths; false with the error logged.
bool BusRequestValid(const CDSControllerBase& self, const BusRequest& request) {
  if (request.bus > kLastBus) {
    CheckFailed(self, __LINE__, "invalid I2C: [0, %d]", static_cast<int>(kLastBus));
    return false;
  }
  if (request.subAddressLength > wire::sCIspCmdChI2C::kMostBytes ||
      request.dataLength > wire::sCIspCmdChI2C::kMostBytes) {
    CheckFailed(self, __LINE__, "invalid I2C length: [0, %u]", wire::sCIspCmdChI2C::kMostBytes);
    return false;
  }
  return true;
}

BusRequest BusRequestOf(const CommandCall& call, const wire::sCIspCmdChI2C& record) {
  const uint32_t subAddressLength = record.subAddressLength;
  return {.bus = call.channelWord,
          .device = static_cast<uint16_t>(uint32_t{record.deviceAddress}),
          .subAddressLength = subAddressLength,
          .dataLength = record.dataLength,
          .subAddress = math::BigEndianBytes(record.subAddress, std::min(subAddressLength, 4u))};
}

}  // namespace

int ConfigCommands::I2CRead(Self& self, Call& call) {
  const auto record = call.Copy<wire::sCIspCmdChI2C>();
  const BusRequest request = BusRequestOf(call, record);
  self.Print(call.trace, self.NameGet(), call.channelWord, uint32_t{request.device},
             uint32_t{record.subAddress}, request.subAddressLength, request.dataLength);
  call.Untraced();
  if (!BusRequestValid(self, request)) return kFailed;
  CSMBusController* bus = BusOf(self, request);
  if (bus == nullptr) return kFailed;
  uint8_t data[4] = {};
  const int result = bus->Read(request.device, request.subAddress.data(), request.subAddressLength,
                               data, request.dataLength, kBusTimeout);
  if (result == 0) {
    call.As<wire::sCIspCmdChI2C>().data =
        uint32_t{data[0]} << 24 | uint32_t{data[1]} << 16 | uint32_t{data[2]} << 8 | data[3];
  }
  return result;
}

int ConfigCommands::I2CWrite(Self& self, Call& call) {
  const auto record = call.Copy<wire::sCIspCmdChI2C>();
  const BusRequest request = BusRequestOf(call, record);
  self.Print(call.trace, self.NameGet(), call.channelWord, uint32_t{request.device},
             uint32_t{record.subAddress}, request.subAddressLength, uint32_t{record.data},
             request.dataLength);
  call.Untraced();
  if (!BusRequestValid(self, request)) return kFailed;
  // Only a bus that is a camera channel asks its capture filter whether the host may write.
  if (const sDSCChannelInfo* info = self.ChannelInfoGet(request.bus)) {
    bool allowed = false;
    if (info->captureFilter != nullptr) {
      (void)info->captureFilter->DevAccessAllowed(request.bus, request.device, &allowed);
    }
    if (!allowed) {
      CheckFailed(self, __LINE__, "I2C access to (%lu %02x) don't allowed",
                  static_cast<unsigned long>(request.bus), unsigned{request.device});
      return kFailed;
    }
  }
  CSMBusController* bus = BusOf(self, request);
  if (bus == nullptr) return kFailed;
  const auto data = math::BigEndianBytes(record.data, request.dataLength);
  return bus->Write(request.device, request.subAddress.data(), request.subAddressLength,
                    data.data(), request.dataLength, kBusTimeout);
}

int ConfigCommands::SetFileLoad(Self& self, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChSetFileLoad>();
  const hal::Address address(request.address);
  const uint32_t size = request.size;
  if (!vrn::InHostWindow(address, size)) return kDone;
  CMMU* mmu = CMMU::instance;
  if (mmu != nullptr && mmu->WireShared(address, size, 1, __LINE__) != 0) return kDone;
  if (call.info->config.setFileSize != 0) {
    if (const auto image = vrn::ResolveHostMemory(address, size)) {
      (void)self.SetFileLoad(call.info, image->data(), size);
    }
  }
  return kDone;
}

int ConfigCommands::DeviceNvmGet(Self& self, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChDeviceNVMGet>();
  const uint32_t device = request.device;
  if (std::ranges::find(kNvmDevices, device) == std::end(kNvmDevices)) {
    CheckFailed(self, __LINE__, "[%s] CMD = %#04x: UNKNOWN COMMAND\n", self.NameGet(), 0x149u);
    return kFailed;
  }
  // The data go back in the record, after its fixed fields.
  const uint32_t room = call.length() - sizeof(wire::sCIspCmdChDeviceNVMGet);
  const uint32_t size = request.size;
  if (size > room) return kFailed;
  uint32_t read = 0;
  uint8_t* data =
      reinterpret_cast<uint8_t*>(call.record.data()) + sizeof(wire::sCIspCmdChDeviceNVMGet);
  const int result = CaptureOf(call).DeviceNVMGet(
      call.info->channel, static_cast<eCICDevice>(device), data, size, &read);
  if (result == 0) call.As<wire::sCIspCmdChDeviceNVMGet>().lengthRead = read;
  return result;
}

namespace {

/// The flood illuminator's key: its check byte (record byte 35) against the first `size` - 1 data
/// bytes, and its version.
bool ProjectorKeyValid(const CDSControllerBase& self, std::span<const std::byte> data,
                       uint32_t size) {
  const auto key = base::Load<wire::sSysCfgProjectorCurrentKey>(data);
  const uint8_t check = math::CheckByte(data.first(size - 1));
  if (key->check == check && key->version == wire::sSysCfgProjectorCurrentKey::kVersion) {
    return true;
  }
  CheckFailed(self, __LINE__, "SysCfgKey corrupted. %x %x %x\n", unsigned{check},
              unsigned{key->check}, unsigned{key->version});
  return false;
}

int LpdpTuningSet(std::span<const std::byte> data) {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  CLPDPQ8* lpdp = configurator != nullptr ? configurator->LPDPInstanceGet() : nullptr;
  if (lpdp == nullptr || data.size() > kLpdpMostWords) return kFailed;
  uint32_t words[kLpdpMostWords];
  for (size_t n = 0; n < data.size(); ++n) words[n] = static_cast<uint8_t>(data[n]);
  return static_cast<int>(lpdp->ReceiverTuningSet(words, static_cast<uint32_t>(data.size())));
}

}  // namespace

int ConfigCommands::SysCfgKeySet(Self& self, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChSysCfgKeySet>();
  const uint16_t type = request.keyType;
  const uint32_t size = request.size;
  self.Print("Data Type %x, ch %d, size %d\n", unsigned{type}, static_cast<int>(call.channelWord),
             static_cast<int>(size));
  // The key's data lie in the record: a size beyond it is refused.
  const uint32_t room = call.length() - sizeof(wire::sCIspCmdChSysCfgKeySet);
  if (size > room) return kFailed;
  const std::span<const std::byte> data = call.record.subspan(sizeof(request), size);
  const std::span<const std::byte> rest = call.record.subspan(sizeof(request));
  sDSCChannelInfo& info = *call.info;
  CICBase& capture = CaptureOf(call);
  using Key = wire::eSysCfgKey;
  switch (static_cast<Key>(type)) {
    case Key::kProjectorCalibratedCurrent: {
      // The key's fixed bytes lie in the record whatever its size says.
      if (size == 0 || rest.size() < sizeof(wire::sSysCfgProjectorCurrentKey) ||
          !ProjectorKeyValid(self, rest, size)) {
        return kFailed;
      }
      const auto key = base::Load<wire::sSysCfgProjectorCurrentKey>(rest);
      unsigned int words[5] = {0, 0, key->current, 0, 0};
      const int result = capture.ProjectorCalCurrentSet(call.channelWord, words);
      self.Print("[%s] CH = 0x%x   SysCfg Vosmere Calibrated Current[2] %u %s\n", self.NameGet(),
                 call.channelWord, words[2], FailedText(result));
      return result;
    }
    case Key::kCameraAlignment:
      return capture.CameraAlignmentCalSet(info.channel, data.data(), size);
    case Key::kApsRecalibration:
      return self.lensController != nullptr
                 ? self.lensController->ApsReCalSet(info.channel, data.data(), size)
                 : kFailed;
    case Key::kLpdpReceiverTuning:
      return LpdpTuningSet(data);
    case Key::kOisVideoExtendedStroke: {
      const auto word = base::Load<base::Le<uint32_t>>(data);
      return capture.CameraOisVideoExtendedStroke(info.channel, word && word->get() != 0);
    }
    case Key::kProjectorSerialNumber: {
      const int result = capture.ProjectorSerialNumSet(info.channel, 0, data.data(), size);
      self.Print("[%s] CH = 0x%x   SysCfg Vosmere SN %u %s\n", self.NameGet(), call.channelWord,
                 size, FailedText(result));
      return result;
    }
    case Key::kLedPerModuleCalibration:
      return capture.LEDPerModuleCalibDataSet(info.channel, data.data(), size);
  }
  CheckFailed(self, __LINE__, "[%s]: UNKNOWN SysCfgKey %d\n", self.NameGet(), int{type});
  return kFailed;
}
