// Device discovery of a capture filter's channel over the capture filter's face.
#include "q6isp/filters/IC/capture_discovery.h"

#include <cstring>

#include "hal/memory.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/COisDevice.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/bases/CStatusLED.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/common/misc/channel_connectivity.h"
#include "q6isp/drivers/FE/CSensorInterface.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/NVMParser/CNVStorageON24LS128_256.h"
#include "q6isp/drivers/NVMParser/CNVStorageSection.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"
#include "q6isp/drivers/SENSOR/FakeSensors/fake_sensor_array.h"
#include "q6isp/filters/IC/capture_face.h"
#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"
#include "vrn/os/mmu.h"

namespace capture_discovery {
namespace {

constexpr char kLogSource[] = "./q6isp/filters/IC/capture_discovery";

// Indexed by channel: channel 2 uses boot argument 6 and channel 7 uses 11. Reordering the entries
// would give channels another module's data.
constexpr uint8_t kClassicModuleBootArguments[] = {3, 4, 6, 7, 8, 9, 10, 11};
/// The sensor's input clock during the probe, MHz.
constexpr uint32_t kProbeClockMHz = 18;
constexpr size_t kChannels = sDiscoverIndexTables::kChannels;
// Together with kNVPages this makes ProcessNVStorage look at up to 4 * 1024 = 4096 bytes, page 2
// being bytes 2048 to 3071.
constexpr uint32_t kNVPageSize = 1024;
constexpr uint32_t kNVPages = 4;
constexpr uint32_t kNVHeaderBytes = 64;
/// InstallFakeSensor's id of the dummy sensor.
constexpr uint32_t kDummySensorId = 0xBEEF;

// Gives null without a configurator, so callers must test the result. A non-null result also
// proves that CSystemConfigurator::instance exists, which AutoFocusDiscover relies on.
const sChannelConnectivity* ConnectivityOf(uint32_t channel) {
  return CSystemConfigurator::instance != nullptr
             ? CSystemConfigurator::instance->ConnectivitiesGet(channel)
             : nullptr;
}

// The cast is unchecked: T must be the class that is attached under `type`.
template <typename T>
T* Device(CCaptureFilterFace& filter, eDeviceType type) {
  return static_cast<T*>(filter.DeviceGet(type));
}

/// Rows before a table's null row.
template <typename Row, typename IsNull>
uint64_t RowsOf(const Row* table, IsNull isNull) {
  // A null table counts as 0 rows. Any other table must end in a null row, as nothing else stops
  // the count.
  uint64_t rows = 0;
  while (table != nullptr && !isNull(table[rows])) ++rows;
  return rows;
}

// A null `device` is allowed: DiscoveredSensorDelete registers one to replace a sensor that is
// about to go. Without a power supply the call does nothing.
void PowerRegister(CDeviceDriverPeripheral* device, uint32_t channel, ePowerRail rail) {
  if (CPowerSupply::instance != nullptr)
    CPowerSupply::instance->RegisterDevice(device, channel, rail);
}

}  // namespace

/// The core line: boot arguments 3, 4, 6-9 for channels 0-5, no probe clock, the bus error always
/// logged, the name line printed.
constexpr uint8_t kCoreModuleBootArguments[] = {3, 4, 6, 7, 8, 9};
const sDiscoveryLine kCoreDiscovery = {
    .moduleBootArguments = kCoreModuleBootArguments,
    .moduleBootArgumentCount = sizeof(kCoreModuleBootArguments),
    .clockForProbe = false,
    .busErrorAtErrorLevel = false,
    .printName = true,
};

// Covers eight channels where the core line covers six. It runs the sensor's input clock for the
// probe and lets the filter's debug level decide whether the bus error is logged.
const sDiscoveryLine kClassicDiscovery = {
    .moduleBootArguments = kClassicModuleBootArguments,
    .moduleBootArgumentCount = sizeof(kClassicModuleBootArguments),
    .clockForProbe = true,
    .busErrorAtErrorLevel = true,
    .printName = false,
};

// ---- Discovery ----

CDeviceDiscovery::CDeviceDiscovery(CCaptureFilterFace& filter, const sDiscoveryLine& line)
    : filter_(filter), line_(line) {}

// Gives 0 when the channel has no entry, when there is no environment or when the argument cannot
// be read. On the core line channel 6 gives 0, as its table ends at channel 5.
uint64_t CDeviceDiscovery::ModuleBootArgument() const {
  const uint32_t channel = filter_.CameraChannelGet();
  uint32_t address = 0;
  if (channel < line_.moduleBootArgumentCount && CEnvironment::instance != nullptr &&
      CEnvironment::instance->BootArg(line_.moduleBootArguments[channel], &address) != 0) {
    // A non-zero result of BootArg is a failure; the reset drops whatever it may have left in
    // `address`.
    address = 0;
  }
  return address;
}

// A 0 can mean a missing section, an invalid one, a failed read or a real zero byte; callers
// cannot tell them apart. The section exists only after ProcessNVStorage has built it.
uint8_t CDeviceDiscovery::ModuleConfigByte() {
  CNVStorageSerialNumber* serial = filter_.ModuleGet().serialNumber;
  if (serial == nullptr || serial->Validate() == 0) return 0;
  CNVStorageSerialNumber::stModuleConfig config{};
  // The two calls report in opposite senses: Validate gives 0 for an invalid section,
  // GetModuleConfig gives 0 for success.
  return serial->GetModuleConfig(&config) == 0 ? config.bytes[0] : 0;
}

// Replaces the module's tuning with the generic one, and does so even without a tuning service.
// SensorDiscover falls back to it when the bus is not ready or no sensor answers.
void CDeviceDiscovery::DefaultTuningInstall() {
  CObject* self = filter_.FilterObjectGet();
  sCaptureModule& module = filter_.ModuleGet();
  CTuningParamService* service = CTuningParamService::instance;
  if (service != nullptr && module.tuning != nullptr) {
    // The old tuning is unregistered before it is deleted, so the service is not left registered
    // with a dead object.
    service->TuningParamUnregister(filter_.CameraChannelGet());
  }
  delete module.tuning;
  module.tuning = CSensorTuningParam::Create("SensorTuning", self);
  if (service != nullptr) service->TuningParamRegister(filter_.CameraChannelGet(), module.tuning);
}

// Swaps in the tuning that belongs to the probed sensor's row. Without a service or a creator it
// returns early, and the module keeps the tuning it had.
void CDeviceDiscovery::TuningInstall(CImageSensor* sensor, SensorTuningCreate create) {
  CTuningParamService* service = CTuningParamService::instance;
  if (service == nullptr || create == nullptr) return;
  sCaptureModule& module = filter_.ModuleGet();
  service->TuningParamUnregister(filter_.CameraChannelGet());
  delete module.tuning;
  module.tuning = create("SensorTuning", filter_.FilterObjectGet());
  service->TuningParamRegister(filter_.CameraChannelGet(), module.tuning);
  // The creator may give null, and only a real tuning is told about its sensor.
  // DiscoveredSensorDelete clears this handle again.
  if (module.tuning != nullptr) module.tuning->SetImageSensorHandle(sensor);
}

// Passes on the section pointers as they stand. They can be null even with a memory present,
// because ProcessNVStorage returns before building them when the header is unreadable or its
// format unknown.
void CDeviceDiscovery::NVSectionsGive(CImageSensor* sensor) {
  const sCaptureModule& module = filter_.ModuleGet();
  if (module.nvStorage == nullptr) return;
  sensor->NVStorageInit(module.serialNumber, module.colorCal, module.lscCal, module.dpc);
}

void CDeviceDiscovery::LensServiceTell(CImageSensor* sensor) {
  if (CLensService::instance == nullptr) return;
  // The lens, actuator and module ids come from the filter's record, not from the sensor, so
  // InfoGet must have filled that record before this call.
  const sCImageSensorModuleInfo& info = filter_.SensorInfoRecordGet().module;
  CLensService::instance->SetSensorModuleInfo(filter_.CameraChannelGet(), sensor->IDGet(),
                                              info.lens.id, info.actuator.id, info.moduleId);
}

void CDeviceDiscovery::SensorSignalsAttach(CImageSensor* sensor) {
  sensor->AttachSema(static_cast<long>(filter_.EventSignalGet(eCaptureEvent::kFrameStart)),
                     static_cast<long>(filter_.EventSignalGet(eCaptureEvent::kFrameEnd)),
                     static_cast<long>(filter_.EventSignalGet(eCaptureEvent::kCaptureDmaDone)));
}

// Returns nothing only when the dummy is asked for and does not exist. The dummy gives 0, and so
// does adopting the sensor in use; otherwise the result is the row where the search ended.
std::optional<uint64_t> CDeviceDiscovery::FakeSensorInstall(uint32_t id) {
  sCaptureModule& module = filter_.ModuleGet();
  sCImageSensorInfo& info = filter_.SensorInfoRecordGet();
  if (id == kDummySensorId) {
    CImageSensor* const dummy = module.dummySensor;
    if (dummy == nullptr) return std::nullopt;
    info = {};
    dummy->InfoGet(&info);
    DefaultTuningInstall();
    // The dummy becomes the attached device but not the discovered sensor, so discoveredSensor
    // keeps its value on this path.
    filter_.AttachDevice(kDeviceImageSensor, dummy);
    SensorSignalsAttach(dummy);
    return 0;
  }
  uint64_t found = 0;
  if (module.discoveredSensor != nullptr) {
    // The old sensor is deleted before the probe starts, so a search without a hit leaves the
    // channel with no sensor instead of the former one.
    DiscoveredSensorDelete();
    filter_.AttachDevice(kDeviceImageSensor, nullptr);
    found = FakeSensorDiscover(0, "FakeSensor", _fakeSensorArray, id);
  } else if (auto* inUse = Device<CImageSensor>(filter_, kDeviceImageSensor)) {
    // A sensor in use without a discovered one becomes the discovered one, without a probe.
    module.discoveredSensor = inUse;
  }
  // Null here means that the probe found nothing or that there was no sensor to adopt; then the
  // filter's sensor record is left as it was.
  if (CImageSensor* const sensor = module.discoveredSensor) {
    info = {};
    sensor->InfoGet(&info);
    LensServiceTell(sensor);
    filter_.AttachDevice(kDeviceImageSensor, sensor);
    info = {};
    sensor->InfoGet(&info);
  }
  return found;
}

// Cuts the references to the sensor first and deletes it last. The power supply and the tuning
// would otherwise keep pointers to a deleted object.
void CDeviceDiscovery::DiscoveredSensorDelete() {
  sCaptureModule& module = filter_.ModuleGet();
  CImageSensor* const sensor = module.discoveredSensor;
  // The slot is emptied even when the sensor is the dummy, which is not deleted because
  // module.dummySensor still refers to it for later use.
  module.discoveredSensor = nullptr;
  if (sensor == nullptr || sensor == module.dummySensor) return;
  PowerRegister(nullptr, filter_.CameraChannelGet(), kPowerRailSensor);
  if (module.tuning != nullptr) module.tuning->SetImageSensorHandle(nullptr);
  // The status LED is the sensor driver's: it goes with it.
  module.led = nullptr;
  delete sensor;
}

// Looks for a sensor on the channel and installs it with its tuning, power rail and calibration
// sections. `clockWasOn` is the state of the input clock before the call, so that the probe leaves
// it as it was. Returns the row where the search ended, or 0 when the bus is not ready.
uint64_t CDeviceDiscovery::SensorDiscover(bool clockWasOn) {
  CObject* self = filter_.FilterObjectGet();
  const uint32_t channel = filter_.CameraChannelGet();
  // The channel indexes the tables of saved rows below.
  VRN_ASSERT(channel < kChannels);
  if (line_.printName) CLogger::Print("CImageCaptureCore::SensorDiscover\n");
  auto* bus = Device<CSMBusController>(filter_, kDeviceI2C);
  if (bus == nullptr || !bus->SmbHwOK()) {
    if (line_.busErrorAtErrorLevel) {
      VRN_LOG_AT(self->DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError, "%s: SMB HW not ok!",
                 self->NameGet());
    } else {
      CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "%s: SMB HW not ok!",
                     self->NameGet());
    }
    // On this path the saved row and discoveredSensor are not touched, so a later call searches
    // from the same place.
    DefaultTuningInstall();
    return 0;
  }
  if (line_.clockForProbe)
    static_cast<void>(IspSensorInputClockInit(channel, kProbeClockMHz, false));

  CModuleDeviceData moduleData;
  moduleData.Load(ModuleBootArgument());
  // Read before the probe because each probe row takes it. It is 0 if the storage sections have
  // not been built yet.
  const uint8_t configByte = ModuleConfigByte();

  sDiscoverIndexTables& tables = filter_.DiscoverIndexTablesGet();
  const sChannelConnectivity* connectivity = ConnectivityOf(channel);
  const sSensorProbeRow* table = connectivity != nullptr ? connectivity->probeList : nullptr;
  char name[vrn::kNameSize];
  self->NameAppend(name, "Sensor");
  CImageSensor* sensor = nullptr;
  // The search begins at the row saved by the previous one, which lets a repeated discovery start
  // where the sensor was found. Without a probe list this value is returned unchanged.
  uint64_t found = tables.sensorDiscoverIndex[channel];
  if (table != nullptr) {
    const uint64_t rows =
        RowsOf(table, [](const sSensorProbeRow& row) { return row.probe == nullptr; });
    found = SearchFrom(
        found, [&](uint64_t i) { return i < rows; },
        [&](uint64_t i) {
          // Each attempt overwrites `sensor`, so a failed probe leaves null, and a non-null value
          // after the search belongs to the last row tried.
          sensor = table[i].probe(bus, name, self, moduleData.Get(), configByte, channel);
          return sensor != nullptr;
        });
  }
  // The clock is switched off only if it was off before the call; a clock that someone else had
  // running stays on.
  if (line_.clockForProbe && !clockWasOn) static_cast<void>(IspSensorInputClockOff(channel));

  sCaptureModule& module = filter_.ModuleGet();
  if (sensor != nullptr) {
    PowerRegister(sensor, channel, kPowerRailSensor);
    // Indexing with `found` is valid because a non-null sensor can only come from a row of this
    // table.
    TuningInstall(sensor, table[found].create);
    NVSectionsGive(sensor);
    eSensorType type{};
    sensor->GetBasicModuleInfo(&module.moduleFlagA, &module.moduleFlagB, &type,
                               &module.moduleFlagD);
    module.sensorType = static_cast<uint32_t>(type);
    // Attached after the tuning, the sections and the module flags are in place, so the filter
    // gets a sensor that is already set up.
    filter_.AttachDevice(kDeviceImageSensor, sensor);
  } else if (CTuningParamService::instance != nullptr) {
    CLogger::Print("No sensor found on channel %zu !\n", static_cast<size_t>(channel));
    DefaultTuningInstall();
  }
  // Stored on failure too, as null, and so is the row reached, from which the next search starts.
  module.discoveredSensor = sensor;
  tables.sensorDiscoverIndex[channel] = found;
  KTraceMarker(KTRACE_EVENT_IC_SensorDiscover);
  return found;
}

// Probes the focus drivers, then falls back to the stabilisers. It needs an attached sensor, since
// that sensor's module record tells whether there is an actuator. The early returns give back
// `index` and leave the saved row alone.
uint64_t CDeviceDiscovery::AutoFocusDiscover(uint64_t index, const char* name,
                                             const AutoFocusProbe* table) {
  auto* sensor = Device<CImageSensor>(filter_, kDeviceImageSensor);
  if (sensor == nullptr) return index;
  sCImageSensorInfo info{};
  sensor->InfoGet(&info);
  if (info.module.actuator.present == 0) return index;
  const uint32_t channel = filter_.CameraChannelGet();
  const sChannelConnectivity* connectivity = ConnectivityOf(channel);
  // A negative bus number means that the channel has no focus bus; the test also has to come
  // before the cast to unsigned below.
  if (connectivity == nullptr || connectivity->focusBus < 0) return index;
  CSMBusController* bus =
      CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(connectivity->focusBus));
  if (bus == nullptr || table == nullptr) return index;
  CObject* self = filter_.FilterObjectGet();
  CAutoFocusDevice* focus = nullptr;
  const uint64_t rows = RowsOf(table, [](AutoFocusProbe probe) { return probe == nullptr; });
  const uint64_t found = SearchFrom(
      index, [&](uint64_t i) { return i < rows; },
      [&](uint64_t i) {
        focus = table[i](bus, name, self, &info, channel);
        return focus != nullptr;
      });
  // Saved whether or not a driver was found. The stabiliser search below does not change it.
  filter_.DiscoverIndexTablesGet().autoFocusDiscoverIndex[channel] = found;
  if (focus != nullptr) {
    filter_.AttachDevice(kDeviceFocus, focus);
    PowerRegister(focus, channel, kPowerRailFocus);
    return found;
  }
  // Reached only when no focus driver answered, and tried only if the module's record lists a
  // focus part.
  if (info.module.focus.present != 0) {
    // Two limits end the loop: the table's fixed length and a null entry before it.
    for (size_t i = 0; i < kOisProbeRows && _oisArray[i] != nullptr; ++i) {
      CAutoFocusDevice* stabiliser = _oisArray[i](bus, name, self, &info, channel);
      if (stabiliser == nullptr) continue;
      // One object fills two roles, stabiliser and focus device. The cast requires that the probes
      // in _oisArray create a COisDevice.
      filter_.StabiliserAttach(static_cast<COisDevice*>(stabiliser));
      filter_.AttachDevice(kDeviceFocus, stabiliser);
      PowerRegister(stabiliser, channel, kPowerRailFocus);
      // The first stabiliser that answers is taken and the rest are not probed.
      break;
    }
  }
  return found;
}

// There is no table to search, as the configurator picks the driver, so `index` comes back
// unchanged on each path and no row is saved.
uint64_t CDeviceDiscovery::StrobeDiscover(uint64_t index, const char* name) {
  auto* sensor = Device<CImageSensor>(filter_, kDeviceImageSensor);
  if (sensor == nullptr || CSystemConfigurator::instance == nullptr) return index;
  sCImageSensorInfo info{};
  sensor->InfoGet(&info);
  if (info.module.led.present == 0) return index;
  const uint32_t channel = filter_.CameraChannelGet();
  const sChannelConnectivity* connectivity = ConnectivityOf(channel);
  // The configurator chooses the strobe on the strobe's bus, or on the sensor's without one.
  const int32_t bus = connectivity != nullptr && connectivity->strobeABus >= 0
                          ? connectivity->strobeABus
                          : (connectivity != nullptr ? connectivity->sensorBus : -1);
  // Still negative when the channel has no connectivity or neither bus is set. With strobeABus at
  // -1 and sensorBus at 2, bus 2 is used.
  if (bus < 0) return index;
  // Only the low 16 bits of the sensor's id take part in the choice: 0x12345 is passed as 0x2345.
  CStrobeDriver* strobe = CSystemConfigurator::instance->StrobeConfiguratorGet(
      static_cast<uint32_t>(bus), name, static_cast<uint16_t>(sensor->IDGet() & 0xFFFF), channel);
  if (strobe != nullptr) {
    filter_.AttachDevice(kDeviceStrobe, strobe);
    PowerRegister(strobe, channel, kPowerRailProjector);
  }
  return index;
}

uint64_t CDeviceDiscovery::NVStorageDiscover(uint64_t index, const char* name) {
  sCaptureModule& module = filter_.ModuleGet();
  // Cleared first, so a failed search leaves null and DevicesDiscover tries again on its next run.
  module.nvStorage = nullptr;
  auto* bus = Device<CSMBusController>(filter_, kDeviceI2C);
  CObject* self = filter_.FilterObjectGet();
  CObject* memory = nullptr;
  const uint64_t rows =
      RowsOf(_nvStorageArray, [](NVStorageProbe probe) { return probe == nullptr; });
  const uint64_t found = SearchFrom(
      index, [&](uint64_t i) { return i < rows; },
      [&](uint64_t i) {
        memory = _nvStorageArray[i](bus, name, self);
        return memory != nullptr;
      });
  filter_.DiscoverIndexTablesGet().nvStorageDiscoverIndex[filter_.CameraChannelGet()] = found;
  if (memory != nullptr) {
    // The probes return a plain CObject, so each row of _nvStorageArray must create a CNVStorage
    // for this cast to hold. The pointer has to be set before ProcessNVStorage, which reads it
    // from the module.
    module.nvStorage = static_cast<CNVStorage*>(memory);
    ProcessNVStorage();
  }
  return found;
}

uint64_t CDeviceDiscovery::LEDDiscover(uint64_t index, const char* /*name*/) {
  sCaptureModule& module = filter_.ModuleGet();
  auto* sensor = Device<CImageSensor>(filter_, kDeviceImageSensor);
  // The LED is not probed for but taken from the sensor, so it can only be found once a sensor is
  // attached. An LED already known is kept.
  if (module.led == nullptr && sensor != nullptr) module.led = sensor->StatusLEDGet();
  return index;
}

// Builds the calibration sections from the memory's format, then searches the pages for a valid
// copy of each one. A failed header read or an unknown format ends it before any section is
// created.
void CDeviceDiscovery::ProcessNVStorage() {
  sCaptureModule& module = filter_.ModuleGet();
  CNVStorage* memory = module.nvStorage;
  if (memory == nullptr) return;
  uint8_t head[kNVHeaderBytes] = {};
  // Read gives 0 on failure, unlike calls such as MeasurementsReadGet, where 0 is success.
  if (memory->Read(0, head, sizeof(head)) == 0) return;
  const uint32_t format = DetermineNVMFormat(head, sizeof(head));
  if (format == 0 || format == 0xFF) return;
  const sNVLayout layout = NVLayoutOf(format);
  CObject* self = filter_.FilterObjectGet();
  char name[vrn::kNameSize];
  module.serialNumber =
      new CNVStorageSerialNumber(self->NameAppend(name, "SerialNumber"), memory, nullptr, 0, 4);
  module.colorCal =
      new CNVStorageColorCal(self->NameAppend(name, "ColorCal"), memory, nullptr, 0, 4);
  module.lscCal = new CNVStorageLscCal(self->NameAppend(name, "LscCal"), memory, nullptr, 0, 4);
  module.dpc = new CNVStorageDpc(self->NameAppend(name, "Dpc"), memory, nullptr, 0, 4);
  // This section is given the memory directly and is not part of the page search below.
  module.dispAlsCal = new CNVStorageDispAlsCal(self->NameAppend(name, "DispAlsCal"), memory, memory,
                                               layout.dispAlsCal.size);
  struct Section {
    CNVStorageSection* section;
    sNVSectionLayout layout;
    bool valid;
  };
  Section sections[] = {{module.serialNumber, layout.serialNumber, false},
                        {module.colorCal, layout.colorCal, false},
                        {module.lscCal, layout.lscCal, false},
                        {module.dpc, layout.dpc, false}};
  // Each section gets its size from the layout before the loop selects banks, writes or validates.
  for (Section& s : sections) s.section->Init(s.layout.size);

  // Formats 1 to 4 have their pages read here and copied into the sections. For other formats
  // `page` stays null, and the loop only switches the bank and validates.
  const bool paged = format >= 1 && format <= 4;
  auto page = paged ? std::make_unique<uint8_t[]>(kNVPageSize) : nullptr;
  for (uint32_t p = 0; p < kNVPages; ++p) {
    // An unreadable page is skipped, and the sections still missing are looked for in the next
    // one.
    if (page != nullptr &&
        memory->Read(static_cast<int>(p * kNVPageSize), page.get(), kNVPageSize) == 0) {
      continue;
    }
    bool all = true;
    for (Section& s : sections) {
      // A section keeps the first page on which it was valid. If the serial number passes on page
      // 0 and the colour only on page 1, the second pass leaves the serial number's bank and data
      // alone.
      if (s.valid) continue;
      s.section->SetBank(p);
      // The layout's offset counts from the start of a page, so a section is looked for at the
      // same place in each page.
      if (page != nullptr) s.section->Write(0, page.get() + s.layout.offset, s.layout.size);
      s.valid = s.section->Validate() != 0;
      all = all && s.valid;
    }
    // Stops as soon as no section failed on this page, which saves the remaining reads. A section
    // that never validates stays in the module, so users must call Validate themselves, as
    // ModuleConfigByte does.
    if (all) break;
  }
}

// The order matters: the storage comes first because it yields the calibration sections, then the
// sensor's record is filled, and focus, strobe and LED discovery depend on the attached sensor.
// `bootSpawn` may be null, in which case no boot is started.
void CDeviceDiscovery::DevicesDiscover(void (*bootSpawn)(CCaptureFilterFace& filter)) {
  sCaptureModule& module = filter_.ModuleGet();
  auto* bus = Device<CSMBusController>(filter_, kDeviceI2C);
  // Once a sensor has been set up, later calls end here. A bus that is missing or not ready also
  // ends the call, but leaves the flag clear for another try.
  if (module.devicesInitialised != 0 || bus == nullptr || !bus->SmbHwOK()) return;
  CObject* self = filter_.FilterObjectGet();
  const uint32_t channel = filter_.CameraChannelGet();
  sDiscoverIndexTables& tables = filter_.DiscoverIndexTablesGet();
  char name[vrn::kNameSize];
  // The reset that runs the sequence has traced its start (314).
  if (module.nvStorage == nullptr) {
    NVStorageDiscover(tables.nvStorageDiscoverIndex[channel], self->NameAppend(name, "NVStorage"));
  }
  if (auto* sensor = Device<CImageSensor>(filter_, kDeviceImageSensor); sensor != nullptr) {
    if (sensor->IsBootRequired() != 0 && bootSpawn != nullptr) bootSpawn(filter_);
    sensor->ModuleInfoGet();
    // Set only with a sensor present, so without one the whole sequence can run again later.
    module.devicesInitialised = 1;
    if (auto* sif = Device<CSensorInterface>(filter_, kDeviceSensorController); sif != nullptr) {
      sif->InputSet(sensor->InterfaceType(), channel);
    }
    sCImageSensorInfo& info = filter_.SensorInfoRecordGet();
    info = {};
    // The record must be filled before LensServiceTell below, which takes the module's ids from
    // it.
    sensor->InfoGet(&info);
    SensorSignalsAttach(sensor);
    LensServiceTell(sensor);
  }
  KTraceMarker(KTRACE_EVENT_ModuleInfoGet);
  // An occupied slot is not probed again, so a repeated run only fills the gaps; the strobe and
  // the LED below follow the same rule.
  if (filter_.DeviceGet(kDeviceFocus) == nullptr) {
    AutoFocusDiscover(tables.autoFocusDiscoverIndex[channel], self->NameAppend(name, "AutoFocus"),
                      _focusArray);
  }
  KTraceMarker(KTRACE_EVENT_IC_AutoFocusDiscover);
  if (filter_.DeviceGet(kDeviceStrobe) == nullptr) {
    StrobeDiscover(tables.strobeDiscoverIndex[channel], self->NameAppend(name, "Strobe"));
  }
  KTraceMarker(KTRACE_EVENT_IC_StrobeDiscover);
  if (module.led == nullptr) {
    LEDDiscover(tables.ledDiscoverIndex[channel], self->NameAppend(name, "LED"));
    // The factor comes from the colour section, so it needs both the LED and a storage whose
    // format was recognised.
    if (module.led != nullptr && module.colorCal != nullptr) {
      module.led->CorrectionFactorSet(module.colorCal->GetIndicatorLEDCorrectionFactor());
    }
  }
}

// The counterpart of SensorDiscover for the simulated sensors. It uses neither the boot argument
// nor the channel's probe list, but builds the module data itself from the requested id.
uint64_t CDeviceDiscovery::FakeSensorDiscover(uint64_t index, const char* name,
                                              const sFakeSensorProbeRow* table, uint32_t fakeId) {
  CObject* self = filter_.FilterObjectGet();
  const uint32_t channel = filter_.CameraChannelGet();
  auto* bus = Device<CSMBusController>(filter_, kDeviceI2C);
  sSensorModuleDeviceData data{};
  data.expectedSensorId = fakeId;
  data.nvmImageBytes = 1;
  const uint8_t configByte = ModuleConfigByte();
  CImageSensor* sensor = nullptr;
  const uint64_t rows =
      RowsOf(table, [](const sFakeSensorProbeRow& row) { return row.probe == nullptr; });
  const uint64_t found = SearchFrom(
      index, [&](uint64_t i) { return i < rows; },
      [&](uint64_t i) {
        // The requested id takes the last argument, where SensorDiscover passes the channel.
        sensor = table[i].probe(bus, name, self, &data, configByte, fakeId);
        return sensor != nullptr;
      });
  // Without a hit discoveredSensor is not written, so it keeps the null that
  // DiscoveredSensorDelete left, and FakeSensorInstall then attaches nothing.
  if (sensor != nullptr) {
    filter_.ModuleGet().discoveredSensor = sensor;
    TuningInstall(sensor, table[found].create);
    NVSectionsGive(sensor);
  }
  filter_.DiscoverIndexTablesGet().fakeSensorDiscoverIndex[channel] = found;
  return found;
}

}  // namespace capture_discovery
