// Direct commands of the module's storage, bus, error counters and power supply: NVM reads and
// reloads, register transfers on the camera's bus, error counts, the storage sections' state, the
// power supply's measurements and the devices' configuration checks. A command that needs an
// unpowered device holds its rails on for its own length.
#include <algorithm>
#include <cstring>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/MIPI/CMipiCsi2.h"
#include "q6isp/drivers/NVMParser/CNVStorageSection.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/filters/IC/direct_commands.h"
#include "q6isp/filters/IC/rail_hold.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureQ3Cmd";

// Devices of DeviceNVMGet and DeviceNVMReload.
constexpr uint32_t kDeviceSensor = 0;
// Subtracting this value turns devices 4 to 9 into storage indexes 0 to 5. The same index picks
// the text in kMissingStorage, so the device range and that array must keep the same length.
constexpr uint32_t kDeviceMainStorage = 4;
constexpr uint32_t kDeviceLastSection = 9;
// The strobe's two devices run against the driver's numbering: StrobeNvmRead turns 10 into
// component 1 and 11 into component 0.
constexpr uint32_t kDeviceStrobeFirst = 10;
constexpr uint32_t kDeviceStrobeSecond = 11;
// The bus transfers: a read's code, the bytes the message holds inline, the wait.
constexpr int kBusRead = 31;
// The register bytes start at message offset 69 and their count lies at 76, which leaves room for
// 76 - 69 = 7 bytes.
constexpr uint32_t kInlineRegisterBytes = 7;
// The data starts at offset 84 and its count lies at 92, hence 8 bytes.
constexpr uint32_t kInlineDataBytes = 8;
constexpr unsigned int kBusTimeout = 0x7FFF'FFFF;

/// The whole memory and the four calibration sections.
constexpr size_t kCalibrationSections = 5;

/// The missing-device text of each storage device 4-9.
constexpr const char* kMissingStorage[] = {
    "%s: There is no nonvolatile storage device",
    "%s: There is no nonvolatile storage serial number device",
    "%s: There is no nonvolatile storage color calibration device",
    "%s: There is no nonvolatile storage lens shading calibration device",
    "%s: There is no nonvolatile storage DPC device",
    "%s: There is no nonvolatile storage Display ALS Calibration device",
};

}  // namespace

// The handlers are static functions of a nested type, which gives them access to the filter's
// non-public members. The numbers passed to Arg, Pointer, At and Reply are byte offsets in the
// message, so they must match the sender's layout.
struct CImageCaptureQ3::StorageCommands {
  using Call = DirectCall;

  /// The bytes of the sensor's NVM from `offset` that a read of `length` may reach: none at or
  /// past its end, and never past it.
  static uint32_t SensorNvmSpan(CImageCaptureQ3& f, uint64_t offset, uint32_t length) {
    const uint32_t size = f.sensor_->NVMDataSizeGet();
    // An offset equal to the size is already out of range. This test also keeps size - offset
    // below from wrapping.
    if (offset >= size) {
      CAPTURE_ERROR(f, "%s: Offset(%zu) is out of range, which is bigger than nvmDataSize(%u)\n",
                    f.NameGet(), static_cast<size_t>(offset), size);
      return 0;
    }
    // With a size of 1000, an offset of 900 and a length of 200, the result is 100. It never
    // exceeds `length`, so it fits the 32-bit return type.
    return std::min<uint64_t>(length, size - offset);
  }

  // Returns the count that the driver reports, or 0 without a sensor or with nothing in range. The
  // sensor is checked first because SensorNvmSpan dereferences it.
  static uint32_t SensorNvmRead(CImageCaptureQ3& f, uint64_t offset, uint8_t* buffer,
                                uint32_t length) {
    if (f.sensor_ == nullptr) {
      CAPTURE_ERROR(f, "%s: There is no sensor", f.NameGet());
      return 0;
    }
    const uint32_t span = SensorNvmSpan(f, offset, length);
    if (span == 0) return 0;
    return f.sensor_->NVMDataGet(static_cast<unsigned int>(offset), buffer, span, false);
  }

  /// The whole memory (0), then the sections: serial number, colour, lens shading, defect pixels.
  /// The display-light section's driver has no class in this tree: it reads as absent.
  static CNVStorage* StorageOf(CImageCaptureQ3& f, size_t index) {
    if (index == 0) return static_cast<CNVStorage*>(f.module_.nvStorage);
    return SectionOf(f, index);
  }
  static CNVStorageSection* SectionOf(CImageCaptureQ3& f, size_t index) {
    switch (index) {
      case 1:
        return f.module_.serialNumber;
      case 2:
        return f.module_.colorCal;
      case 3:
        return f.module_.lscCal;
      case 4:
        return f.module_.dpc;
      // Index 5, which is device 9, ends here, so StorageRead reports it with the last text of
      // kMissingStorage.
      default:
        return nullptr;
    }
  }

  // The caller must have checked that `device` is 4 to 9: the index is used on kMissingStorage
  // without another test.
  static uint32_t StorageRead(CImageCaptureQ3& f, uint32_t device, uint64_t offset, uint8_t* buffer,
                              uint32_t length) {
    const size_t index = device - kDeviceMainStorage;
    CNVStorage* storage = StorageOf(f, index);
    if (storage == nullptr) {
      CAPTURE_ERROR(f, kMissingStorage[index], f.NameGet());
      return 0;
    }
    if (index == 0) {
      // The whole memory is read only up to its end.
      const uint32_t size = storage->NVMDataSizeGet();
      if (offset >= size) return 0;
      length = std::min<uint64_t>(length, size - offset);
    }
    // The driver's result only tells success from failure, so a read counts in full or not at all:
    // the reply is `length`, after the cut above for the whole memory, or 0.
    return storage->Read(static_cast<int>(offset), buffer, length) != 0 ? length : 0;
  }

  static uint32_t StrobeNvmRead(CImageCaptureQ3& f, uint32_t device, uint64_t offset,
                                uint8_t* buffer, uint32_t length) {
    if (f.strobe_ == nullptr) {
      CAPTURE_ERROR(f, "%s: There is no device", f.NameGet());
      return 0;
    }
    const auto component = static_cast<eProjectorComponent>(device == kDeviceStrobeFirst ? 1 : 0);
    return f.strobe_->NVMDataGet(component, static_cast<unsigned int>(offset), buffer, length);
  }

  // 28: the reply length is the bytes read.
  static void NvmGet(CImageCaptureQ3& f, Call& call) {
    // The arguments are taken out before anything is written, since the reply reuses offset 92,
    // where the requested length came in.
    const auto device = call.Arg<uint32_t>(68);
    auto* buffer = call.Pointer<uint8_t>(76);
    const auto offset = call.Arg<uint64_t>(84);
    const auto length = call.Arg<uint32_t>(92);
    // The hold is made before the device is chosen and lasts to the end of the function, so the
    // sensor, storage and strobe reads below run under it. Its last argument asks for the rails
    // only while the sensor is unpowered.
    const q6isp::capture::RailHold rails(f.position_, {kPowerRailAll}, f.sensorPowered_ == 0);
    uint32_t read = 0;
    if (device == kDeviceSensor) {
      read = SensorNvmRead(f, offset, buffer, length);
    } else if (device >= kDeviceMainStorage && device <= kDeviceLastSection) {
      read = StorageRead(f, device, offset, buffer, length);
    } else if (device == kDeviceStrobeFirst || device == kDeviceStrobeSecond) {
      read = StrobeNvmRead(f, device, offset, buffer, length);
    } else {
      CAPTURE_ERROR(f, "%s: There is no device", f.NameGet());
    }
    // The reply is written on each path: an unknown device, such as 1 to 3, or a failed read gives
    // 0.
    call.Reply<uint32_t>(92, read);
  }

  // 29.
  static void NvmReload(CImageCaptureQ3& f, Call& call) {
    // Only the sensor is accepted as the device here, yet the strobe's own memories are reloaded
    // along with it at the end. The offset and length lie at 76 and 84, not at 84 and 92 as in
    // NvmGet.
    const auto device = call.Arg<uint32_t>(68);
    const auto offset = call.Arg<uint64_t>(76);
    const auto length = call.Arg<uint64_t>(84);
    if (device != kDeviceSensor) {
      CAPTURE_ERROR(f, "%s: There is no device", f.NameGet());
      return;
    }
    if (f.sensor_ == nullptr) {
      CAPTURE_ERROR(f, "%s: There is no sensor", f.NameGet());
      return;
    }
    // Read once, so that the rail hold and the reset below act on the same answer.
    const bool unpowered = f.sensorPowered_ == 0;
    const q6isp::capture::RailHold rails(f.position_, {kPowerRailAll}, unpowered);
    // The reset has to follow the rail hold, because the sensor has no power before it. A sensor
    // that was already powered is left running without a reset.
    if (unpowered) (void)f.sensor_->Reset();
    // The 64-bit length is capped before it is narrowed. Without the cap a length of 0x1'0000'0000
    // would become 0 and nothing would be reloaded.
    const uint32_t span =
        SensorNvmSpan(f, offset, static_cast<uint32_t>(std::min<uint64_t>(length, UINT32_MAX)));
    // No buffer is given and the last argument is true, where SensorNvmRead passes false: the data
    // is not handed back to the caller.
    if (span != 0)
      (void)f.sensor_->NVMDataGet(static_cast<unsigned int>(offset), nullptr, span, true);
    // This runs even when the sensor's span is 0, and still under the rail hold made above.
    if (f.strobe_ != nullptr && f.StrobeIsProjector()) {
      CLogger::Log("%s: reload Dastro and Brindo NVMs\n", f.NameGet());
      f.strobe_->ReloadStrobeSN();
    }
  }

  // 31, 32: a transfer on the camera's bus, its register and data bytes inline in the message.
  static void BusTransfer(CImageCaptureQ3& f, Call& call) {
    // Without a bus there is no reply either, so the result field at offset 100 keeps what the
    // sender put there.
    if (f.bus_ == nullptr) return;
    const auto device = call.Arg<uint8_t>(68);
    const auto* registers = reinterpret_cast<const unsigned char*>(call.At(69));
    // The counts come from the message and are cut to the inline space, so a count of 20 moves 7
    // register bytes and cannot run into the count field behind them.
    const uint32_t registerCount = std::min(call.Arg<uint32_t>(76), kInlineRegisterBytes);
    auto* data = reinterpret_cast<unsigned char*>(call.At(84));
    const uint32_t dataCount = std::min(call.Arg<uint32_t>(92), kInlineDataBytes);
    // Both directions use the same data field: a read fills the message in place, and a write
    // sends from it.
    const uint32_t failed =
        call.code == kBusRead
            ? f.bus_->Read(device, registers, registerCount, data, dataCount, kBusTimeout)
            : f.bus_->Write(device, registers, registerCount, data, dataCount, kBusTimeout);
    // The driver's failure value is reduced to 1, and success stays 0.
    call.Reply<uint32_t>(100, failed != 0 ? 1 : 0);
  }

  // 68.
  static void ErrorCount(CImageCaptureQ3& f, Call& call) {
    auto* out = call.Pointer<uint32_t>(76);
    if (out == nullptr) return;
    *out = ErrorCountOf(f, call.Arg<uint32_t>(68));
  }

  // Maps a source number to its counter. An absent device and an unknown source both give 0, so a
  // 0 does not prove that the device exists.
  static uint32_t ErrorCountOf(CImageCaptureQ3& f, uint32_t source) {
    switch (source) {
      case 0:
        if (f.mipi_ != nullptr) return f.mipi_->ErrorCountGet();
        CAPTURE_WARNING(f, "src = 0 when MIPI is not available, return errorCount = 0!!!\n");
        return 0;
      case 1:
        return f.bus_ != nullptr ? f.bus_->ErrorCountGet() : 0;
      case 2:
        return f.sifErrorCount_;
      case 3:
      case 4:
        // Sources 3 and 4 select entries 0 and 1.
        return f.interfaceErrorCount_[source - 3];
      case 5:
        return f.notArmedCount_;
      case 6:
        return f.filterErrorCount_[0];
      case 7:
        // The top bit is masked off and does not reach the caller: a stored 0x8000'0005 is
        // reported as 5.
        return f.filterErrorCount_[1] & 0x7FFF'FFFFU;
      case 8:
        if (f.strobe_ != nullptr) return f.strobe_->ErrorCountGet();
        CAPTURE_WARNING(f, "src = 0 when Strobe is not available, return errorCount = 0!!!\n");
        return 0;
      default:
        return 0;
    }
  }

  // 107.
  static void PowerOutputForce(CImageCaptureQ3& f, Call& call) {
    // The request is recorded before the supply is looked for, so the filter keeps the forced
    // value even when there is no supply to set.
    f.powerOutputForced_ = 1;
    f.powerOutputValue_ = call.Arg<uint32_t>(68);
    if (CPowerSupply::instance == nullptr) return;
    (void)CPowerSupply::instance->MiscOutputSet(static_cast<ePowerOutputSrc>(2), 0.0F,
                                                static_cast<int>(f.powerOutputValue_), -1);
  }

  // 159: one entry a storage driver; an absent one stays zero.
  static void StorageInfo(CImageCaptureQ3& f, Call& call) {
    auto* out = call.Pointer<q6isp::sCICNVStorageInfo>(60);
    if (out == nullptr) return;
    *out = {};
    if (CNVStorage* storage = StorageOf(f, 0)) {
      StateOf(*storage, out->entry[0]);
      // The whole memory is marked valid by its presence alone, and its size stays zero. The
      // sections below are validated and report their size.
      out->entry[0].valid = 1;
    }
    // Starts at 1 because entry 0 is the whole memory; `n` is both the section's index in
    // SectionOf and its place in the reply.
    for (size_t n = 1; n < kCalibrationSections; ++n) {
      CNVStorageSection* section = SectionOf(f, n);
      if (section == nullptr) continue;
      q6isp::sCICNVStorageInfo::Entry& entry = out->entry[n];
      StateOf(*section, entry);
      entry.valid = static_cast<uint8_t>(section->Validate());
      entry.size = section->GetSize();
    }
  }

  /// A driver's two state bytes: its power state and its current bank.
  static void StateOf(CNVStorage& storage, q6isp::sCICNVStorageInfo::Entry& entry) {
    // Both values are narrowed to one byte, so only their low 8 bits are reported.
    entry.state = static_cast<uint8_t>(storage.PowerStateGet());
    entry.bank = static_cast<uint8_t>(storage.GetCurrentBank());
  }

  // 185.
  static void PowerSupplyInfo(CImageCaptureQ3& f, Call& call) {
    auto* out = call.Pointer<q6isp::sCICPowerSupplyInfo>(76);
    CPowerSupply* supply = CPowerSupply::instance;
    if (supply == nullptr || out == nullptr) {
      CLogger::Log("%s: Cannot get power supply info. Exist?\n", f.NameGet());
      return;
    }
    sPowerSupplyMeasurements record{};
    // A request of 0 selects with all bits set; another value is passed on as it is. It is read
    // from the same record that receives the results.
    record.selector = out->request.get() != 0 ? out->request.get() : 0xFFFF'FFFFU;
    uint32_t state = 0;
    (void)supply->GetState(&state);
    // The status is stored once before the measurement and again after it, so the caller ends up
    // with the later state.
    out->status = static_cast<uint8_t>(state);
    // Zero means success here. On failure the temperatures and voltages in the caller's record are
    // left untouched.
    if (supply->MeasurementsReadGet(&record) == 0) {
      // The eight values are split in halves: value 1 goes to temperature[1] and value 5 to
      // voltage[1].
      for (size_t n = 0; n < 4; ++n) {
        out->temperature[n] = record.values[n];
        out->voltage[n] = record.values[n + 4];
      }
    }
    (void)supply->GetState(&state);
    out->status = static_cast<uint8_t>(state);
  }

  // 187.
  static void ProjectorValidate(CImageCaptureQ3& f, Call& call) {
    // This 0 is also the reply when there is no strobe.
    uint32_t status = 0;
    if (f.strobe_ != nullptr) {
      // The hold lives in this block, so it covers the validation and ends before the reply is
      // written.
      const q6isp::capture::RailHold rails(f.position_, {kPowerRailSensor, kPowerRailProjector},
                                           !f.PositionPowered());
      status = f.strobe_->ValidateConfig(call.Arg<int32_t>(68));
    }
    call.Reply<uint32_t>(72, status);
  }

  // 188.
  static void SensorValidate(CImageCaptureQ3& f, Call& call) {
    uint32_t status = 0;
    if (f.sensor_ != nullptr) {
      // The same pattern as in ProjectorValidate, but with the sensor's rail alone.
      const q6isp::capture::RailHold rails(f.position_, {kPowerRailSensor}, !f.PositionPowered());
      status = f.sensor_->ValidateConfig();
    }
    call.Reply<uint32_t>(68, status);
  }

  // Pairs a message code with its handler. A new handler is not reachable through StorageRows
  // until it has a row here.
  static constexpr DirectRow kRows[] = {
      {28, &NvmGet},
      {29, &NvmReload},
      {68, &ErrorCount},
      {107, &PowerOutputForce},
      {159, &StorageInfo},
      {185, &PowerSupplyInfo},
      {187, &ProjectorValidate},
      {188, &SensorValidate},
  };
};

// The span refers to a static array, so it stays valid after the return.
std::span<const CImageCaptureQ3::DirectRow> CImageCaptureQ3::StorageRows() {
  return StorageCommands::kRows;
}
