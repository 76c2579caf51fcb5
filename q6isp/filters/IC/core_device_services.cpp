// Direct commands of the core capture filter that reach the module's storage, bus, counters and
// power supply: calibration-memory reads and reloads under the module's power, register transfers
// on the camera's bus, error counts, the storage sections' state, the power supply's measurements
// and the devices' configuration checks under power. A rail that a command switches on goes off
// again when the command ends.
#include <algorithm>
#include <cstring>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/MIPI/CMipiCsi2.h"
#include "q6isp/drivers/NVMParser/CNVStorageSection.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/capture_discovery.h"
#include "q6isp/filters/IC/rail_hold.h"
#include "vrn/core/CLogger.h"

using q6isp::core_cmd::DirectCall;
using q6isp::core_cmd::DirectRow;

namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureCoreCmd";

// Devices of DeviceNVMGet and DeviceNVMReload.
constexpr uint32_t kDeviceSensor = 0;
constexpr uint32_t kDeviceMainStorage = 4;
constexpr uint32_t kDeviceLastSection = 9;
constexpr uint32_t kDeviceStrobeFirst = 10;
constexpr uint32_t kDeviceStrobeSecond = 11;
// The bus transfers: a read's code, the room of the payload for register and data bytes, the wait.
constexpr int kBusRead = 31;
constexpr uint64_t kInlineRegisterBytes = 7;
constexpr uint64_t kInlineDataBytes = 8;
constexpr unsigned int kBusTimeout = 0x7FFF'FFFF;
/// The module's rail; the projector's and the time-of-flight supply's.
constexpr ePowerRail kModuleRail = static_cast<ePowerRail>(5);
constexpr ePowerRail kProjectorRail = static_cast<ePowerRail>(0);
constexpr ePowerRail kTofRail = static_cast<ePowerRail>(3);
constexpr size_t kStorageSections = 6;

/// The missing-device text of each storage device 4-9.
constexpr const char* kMissingStorage[kStorageSections] = {
    "%s: There is no nonvolatile storage device",
    "%s: There is no nonvolatile storage serial number device",
    "%s: There is no nonvolatile storage color calibration device",
    "%s: There is no nonvolatile storage lens shading calibration device",
    "%s: There is no nonvolatile storage DPC device",
    "%s: There is no nonvolatile storage Display ALS Calibration device",
};

}  // namespace

struct CImageCaptureCore::ServiceCommands {
  using F = CImageCaptureCore;
  using Call = DirectCall;

  static void Error(F& f, const char* format) {
    VRN_LOG_AT(f.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError, format, f.NameGet());
  }

  /// The module is powered by the filter, or by nobody: the command holds rail 5 on for itself.
  static bool ModuleUnpowered(const F& f) {
    CPowerSupply* supply = CPowerSupply::instance;
    return f.sensorPowered_ == 0 && supply != nullptr &&
           !supply->IsPowerOn(f.channel_, kModuleRail);
  }
  static bool ModuleOff(const F& f) {
    CPowerSupply* supply = CPowerSupply::instance;
    return supply != nullptr && !supply->IsPowerOn(f.channel_, kModuleRail);
  }

  /// The whole memory (0), then the serial-number, colour, lens-shading, defect-pixel and
  /// display-light sections.
  static CNVStorage* StorageOf(F& f, size_t index) {
    switch (index) {
      case 0:
        return f.module_.nvStorage;
      case 1:
        return f.module_.serialNumber;
      case 2:
        return f.module_.colorCal;
      case 3:
        return f.module_.lscCal;
      case 4:
        return f.module_.dpc;
      case 5:
        return f.module_.dispAlsCal;
      default:
        return nullptr;
    }
  }
  static uint32_t SizeOf(CNVStorage& storage, size_t index) {
    if (index == 0) return storage.NVMDataSizeGet();
    if (index == 5) return static_cast<CNVStorageDispAlsCal&>(storage).SizeGet();
    return static_cast<CNVStorageSection&>(storage).GetSize();
  }

  /// The bytes of a read of `length` from `offset` that lie inside `size`; 0 from its end on.
  static uint32_t Span(uint64_t offset, uint64_t length, uint32_t size) {
    if (offset >= size) return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(length, size - offset));
  }

  static uint32_t SensorNvmRead(F& f, uint64_t offset, uint8_t* buffer, uint64_t length) {
    if (f.sensor_ == nullptr) {
      CLogger::Print("%s: There is no sensor", f.NameGet());
      return 0;
    }
    const uint32_t size = f.sensor_->NVMDataSizeGet();
    if (offset >= size) {
      CLogger::Print("%s: Offset(%zu) is out of range, which is bigger than nvmDataSize(%u)\n",
                     f.NameGet(), static_cast<size_t>(offset), size);
      return 0;
    }
    return f.sensor_->NVMDataGet(static_cast<unsigned int>(offset), buffer,
                                 Span(offset, length, size), false);
  }

  /// Devices 4-9. Every read stays inside its device, so a caller's buffer of `length` bytes is
  /// never written past what the device holds.
  static uint32_t StorageRead(F& f, uint32_t device, uint64_t offset, uint8_t* buffer,
                              uint64_t length) {
    const size_t index = device - kDeviceMainStorage;
    CNVStorage* storage = StorageOf(f, index);
    if (storage == nullptr) {
      Error(f, kMissingStorage[index]);
      return 0;
    }
    const uint32_t span = Span(offset, length, SizeOf(*storage, index));
    if (span == 0) return 0;
    return storage->Read(static_cast<int>(offset), buffer, span) != 0 ? span : 0;
  }

  // 28: the length field becomes the bytes read.
  static void NvmGet(F& f, Call& call) {
    const auto device = call.payload.Get<uint32_t>(16);
    auto* buffer = call.payload.Pointer<uint8_t>(24);
    const auto offset = call.payload.Get<uint64_t>(32);
    const auto length = call.payload.Get<uint64_t>(40);
    const q6isp::capture::RailHold rails(f.channel_, {kModuleRail}, f.sensorPowered_ == 0);
    uint64_t read = 0;
    if (buffer == nullptr) {
      read = 0;
    } else if (device == kDeviceSensor) {
      read = SensorNvmRead(f, offset, buffer, length);
    } else if (device >= kDeviceMainStorage && device <= kDeviceLastSection) {
      read = StorageRead(f, device, offset, buffer, length);
    } else if ((device == kDeviceStrobeFirst || device == kDeviceStrobeSecond) &&
               f.strobe_ != nullptr) {
      const auto component = static_cast<eProjectorComponent>(device == kDeviceStrobeFirst ? 1 : 0);
      read = f.strobe_->NVMDataGet(component, static_cast<unsigned int>(offset), buffer,
                                   static_cast<uint32_t>(std::min<uint64_t>(length, UINT32_MAX)));
    } else {
      Error(f, "%s: There is no device");
    }
    call.payload.Put<uint64_t>(40, read);
  }

  // 29.
  static void NvmReload(F& f, Call& call) {
    const auto device = call.payload.Get<uint32_t>(16);
    const auto offset = call.payload.Get<uint64_t>(24);
    const auto length = call.payload.Get<uint32_t>(32);
    if (device != kDeviceSensor) {
      Error(f, "%s: There is no device");
      return;
    }
    if (f.sensor_ == nullptr) {
      CLogger::Print("%s: There is no sensor", f.NameGet());
      return;
    }
    const bool unpowered = f.sensorPowered_ == 0;
    const q6isp::capture::RailHold rails(f.channel_, {kModuleRail}, unpowered);
    if (unpowered) (void)f.sensor_->Reset();
    const uint32_t size = f.sensor_->NVMDataSizeGet();
    if (offset < size) {
      (void)f.sensor_->NVMDataGet(static_cast<unsigned int>(offset), nullptr, length, true);
    } else {
      CLogger::Print("%s: Offset(%zu) is out of range, which is bigger than nvmDataSize(%u)\n",
                     f.NameGet(), static_cast<size_t>(offset), size);
    }
    if (f.StrobeIsProjector()) {
      CLogger::Print("%s: reload Dastro and Brindo NVMs\n", f.NameGet());
      f.strobe_->ReloadStrobeSN();
    }
  }

  // 31, 32: the register and data bytes travel in the payload, which holds at most 7 and 8: a
  // transfer that asks for more is refused.
  static void BusTransfer(F& f, Call& call) {
    const auto device = call.payload.Get<uint8_t>(16);
    const auto registerCount = call.payload.Get<uint64_t>(24);
    const auto dataCount = call.payload.Get<uint64_t>(40);
    if (registerCount > kInlineRegisterBytes || dataCount > kInlineDataBytes) {
      call.payload.Put<uint32_t>(48, 1);
      return;
    }
    if (f.bus_ == nullptr) return;
    const auto* registers = reinterpret_cast<const unsigned char*>(call.payload.At(17));
    auto* data = reinterpret_cast<unsigned char*>(call.payload.At(32));
    const auto count = static_cast<uint32_t>(registerCount);
    const auto bytes = static_cast<uint32_t>(dataCount);
    const uint32_t failed = call.code == kBusRead
                                ? f.bus_->Read(device, registers, count, data, bytes, kBusTimeout)
                                : f.bus_->Write(device, registers, count, data, bytes, kBusTimeout);
    call.payload.Put<uint32_t>(48, failed != 0 ? 1 : 0);
  }

  // 68.
  static void ErrorCount(F& f, Call& call) {
    if (auto* out = call.payload.Pointer<uint32_t>(24)) {
      *out = ErrorCountOf(f, call.payload.Get<uint32_t>(16));
    }
  }
  static uint32_t ErrorCountOf(F& f, uint32_t source) {
    switch (source) {
      case 0:
        if (f.mipi_ != nullptr) return f.mipi_->ErrorCountGet();
        VRN_LOG_AT(f.DbgLevelGet(), vrn::kWarningLevel, vrn::prefix::kWarning,
                   "src = 0 when MIPI is not available, return errorCount = 0!!!\n");
        return 0;
      case 1:
        return f.bus_ != nullptr ? f.bus_->ErrorCountGet() : 0;
      case 2:
        return f.errors_.sifErrorCount;
      case 3:
        return f.bufferErrorCount_;
      case 4:
        return f.rvSyncErrorCount_;
      case 5:
        return f.counters_.missedArmCount;
      case 6:
        return f.errors_.projErrorCount;
      case 7:
        return f.errors_.flagThrottle & 0x7FFF'FFFFU;
      case 8:
        if (f.strobe_ != nullptr) return f.strobe_->ErrorCountGet();
        VRN_LOG_AT(f.DbgLevelGet(), vrn::kWarningLevel, vrn::prefix::kWarning,
                   "src = 0 when Strobe is not available, return errorCount = 0!!!\n");
        return 0;
      default:
        return 0;
    }
  }

  // 159: six entries; an absent device's stays zero.
  static void StorageInfo(F& f, Call& call) {
    auto* out = call.payload.Pointer<q6isp::sCICNVStorageInfo>(8);
    if (out == nullptr) return;
    *out = {};
    if (CNVStorage* memory = StorageOf(f, 0)) {
      StateOf(*memory, out->entry[0]);
      out->entry[0].valid = 1;
    }
    for (size_t n = 1; n <= 4; ++n) {
      auto* section = static_cast<CNVStorageSection*>(StorageOf(f, n));
      if (section == nullptr) continue;
      q6isp::sCICNVStorageInfo::Entry& entry = out->entry[n];
      StateOf(*section, entry);
      entry.valid = static_cast<uint8_t>(section->Validate());
      entry.size = section->GetSize();
    }
    if (CNVStorageDispAlsCal* als = f.module_.dispAlsCal) {
      q6isp::sCICNVStorageInfo::Entry& entry = out->entry[5];
      StateOf(*als, entry);
      entry.valid = 1;
      entry.size = als->SizeGet();
    }
  }
  static void StateOf(CNVStorage& storage, q6isp::sCICNVStorageInfo::Entry& entry) {
    entry.state = static_cast<uint8_t>(storage.PowerStateGet());
    entry.bank = static_cast<uint8_t>(storage.GetCurrentBank());
  }

  // 185.
  static void PowerSupplyInfo(F& f, Call& call) {
    auto* out = call.payload.Pointer<q6isp::sCICPowerSupplyInfo>(24);
    CPowerSupply* supply = CPowerSupply::instance;
    if (supply == nullptr || out == nullptr) {
      Error(f, "%s: Cannot get power supply info. Exist?\n");
      return;
    }
    sPowerSupplyMeasurements record{};
    record.selector = out->request.get() != 0 ? out->request.get() : 0xFFFF'FFFFU;
    uint32_t state = 0;
    (void)supply->GetState(&state);
    out->status = static_cast<uint8_t>(state);
    // 0 is a valid reading.
    if (supply->MeasurementsReadGet(&record) == 0) {
      for (size_t n = 0; n < 4; ++n) {
        out->temperature[n] = record.values[n];
        out->voltage[n] = record.values[n + 4];
      }
      (void)supply->GetState(&state);
      out->status = static_cast<uint8_t>(state);
    }
  }

  // 187, 188, 189.
  static void ProjectorValidate(F& f, Call& call) {
    uint32_t status = 0;
    if (f.strobe_ != nullptr) {
      const q6isp::capture::RailHold rails(f.channel_, {kProjectorRail, kTofRail}, ModuleOff(f));
      status = f.strobe_->ValidateConfig(call.payload.Get<int32_t>(16));
    }
    call.payload.Put<uint32_t>(20, status);
  }
  static void SensorValidate(F& f, Call& call) {
    uint32_t status = 0;
    if (f.sensor_ != nullptr) {
      const q6isp::capture::RailHold rails(f.channel_, {kProjectorRail}, ModuleOff(f));
      status = f.sensor_->ValidateConfig();
    }
    call.payload.Put<uint32_t>(16, status);
  }
  static constexpr DirectRow kRows[] = {
      {28, &NvmGet},           {29, &NvmReload},          {31, &BusTransfer},
      {32, &BusTransfer},      {68, &ErrorCount},         {159, &StorageInfo},
      {185, &PowerSupplyInfo}, {187, &ProjectorValidate}, {188, &SensorValidate},
  };
};

std::span<const DirectRow> CImageCaptureCore::ServiceRows() { return ServiceCommands::kRows; }
