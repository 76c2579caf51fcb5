// The image-sensor family's rows. Capture-filter operations take the channel number, or the whole
// channel word where the host's record says so; a count or size that the host gives is bounded by
// the record that carries the data.
#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/controller/channel_cmd_math.h"
#include "q6isp/controller/log_sources.h"
#include "q6isp/controller/rows_sensor.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/SENSOR/static_defects.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/service/LensService/CLensService.h"
#include "vrn/core/CLogger.h"

using namespace q6isp::controller;
using namespace q6isp::controller::sensor;
namespace wire = q6isp::wire;

namespace {

// Serves the image-sensor commands of a channel, mostly by taking a typed copy of the host's
// record, calling one operation of the channel's capture filter and returning its result. Reads
// answer in the same record, and several of them do so only when the filter returns 0, so that a
// failure leaves those fields as the host sent them. Handlers of variable-size data compare the
// host's count or the sensor's with the room in the record before data move. Lens calibration goes
// to the lens service and receiver tuning to the LPDP driver instead of the filter. The two module
// shading reads share one static table, so they must not overlap.
constexpr uint32_t kSensorDevice = 0;
constexpr uint32_t kManualFrameRateMode = 2;

/// The largest module shading table a sensor gives: 19 x 15 points of 4 colour channels, one
/// byte each. The sensor writes its whole table where the reply's second byte lies, which holds
/// one; the table lands here and its first byte goes into the reply.
constexpr size_t kLargestLscTable = 19 * 15 * 4;
/// Commands run one at a time on the controller's task.
constinit uint8_t lscTable[kLargestLscTable] = {};

/// Bytes of the record from `offset` on.
uint32_t RoomFrom(const CommandCall& call, size_t offset) {
  // The comparison has to come before the subtraction, which is unsigned: for a 12-byte record and
  // offset 16 the room is 0, where 12 - 16 would wrap to a huge number.
  return call.length() > offset ? static_cast<uint32_t>(call.length() - offset) : 0;
}

uint8_t* RecordBytes(CommandCall& call, size_t offset) {
  // The offset is not checked here. A caller first compares the size it needs with RoomFrom for
  // the same offset, as the NVM and defect-table reads do.
  return reinterpret_cast<uint8_t*>(call.record.data()) + offset;
}

/// The lens service keeps entries for channels 0 to 5: a word with bits above the channel index
/// names none of them.
bool LensServiceReaches(const CommandCall& call) {
  // The null test in this place is what lets both calibration handlers use the instance without a
  // test of their own.
  return CLensService::instance != nullptr && call.channelWord == call.channel;
}

}  // namespace

int SensorCommands::FrameRateSet(Self& self, Call& call) {
  const uint16_t rate = call.Copy<U16>().value;
  int result = kDone;
  const uint32_t selected = call.info->config.sensorConfig;
  // Either value means that no configuration is selected. The filter is then not called and the
  // result stays kDone, so only the detail word tells the host that the rate was not applied.
  if (selected == CDSControllerBase::kNoConfiguration || selected == 0xFFFFFFFF) {
    *call.detail = kDetailNotApplied;
  } else {
    result = CaptureOf(call).ManualFrameRateSet(
        call.info->channel, rate, static_cast<eCICManualFrameRateMode>(kManualFrameRateMode), true);
  }
  Line(self, call, result, unsigned{rate});
  return result;
}

int SensorCommands::NvmGet(Self&, Call& call) {
  const uint32_t size = call.Copy<wire::sCIspCmdChSensorNVMGet>().size;
  // The data follow the fixed part of the record, so the room is counted from its end. With 16
  // bytes after the fixed part, a size of 16 passes and 17 is refused before the filter can write.
  if (size > RoomFrom(call, sizeof(wire::sCIspCmdChSensorNVMGet))) return kFailed;
  uint32_t read = 0;
  const int result = CaptureOf(call).DeviceNVMGet(
      call.info->channel, static_cast<eCICDevice>(kSensorDevice),
      RecordBytes(call, sizeof(wire::sCIspCmdChSensorNVMGet)), size, &read);
  // The filter writes the data straight into the record, but the length read is reported only on
  // success; on failure the field keeps what the host sent.
  if (result == 0) call.As<wire::sCIspCmdChSensorNVMGet>().lengthRead = read;
  return result;
}

int SensorCommands::NvmReload(Self&, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChPair<uint32_t>>();
  return CaptureOf(call).DeviceNVMReload(call.info->channel, static_cast<eCICDevice>(kSensorDevice),
                                         request.first, request.second);
}

int SensorCommands::TestPatternConfig(Self& self, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChPair<uint16_t>>();
  const uint16_t pattern = request.first;
  const int result =
      CaptureOf(call).TestPatternConfig(call.info->channel, pattern, request.second, true);
  Line(self, call, result, int{pattern});
  return result;
}

int SensorCommands::WarmStartupConfig(Self&, Call& call) {
  return CaptureOf(call).WarmStartupSet(call.info->channel, call.Copy<U16>().value != 0, true);
}

int SensorCommands::CustomSettingConfig(Self&, Call& call) {
  const auto& request = call.As<wire::sCIspCmdChSensorCustomSettingConfig>();
  const uint16_t count = request.count;
  // Bounds both local arrays: a count equal to kMostSettings fills them to the last element, and
  // one more is refused.
  if (count > wire::sCIspCmdChSensorCustomSettingConfig::kMostSettings) return kFailed;
  uint16_t registers[wire::sCIspCmdChSensorCustomSettingConfig::kMostSettings];
  uint8_t values[wire::sCIspCmdChSensorCustomSettingConfig::kMostSettings];
  // Only the first count elements are filled. The rest of the arrays stays uninitialised, so the
  // filter must be given the same count. A count of 0 skips the loop but still makes the call.
  for (size_t n = 0; n < count; ++n) {
    registers[n] = request.registers[n];
    values[n] = request.values[n];
  }
  return CaptureOf(call).SensorCustomSettingsSet(call.info->channel, count, registers, values);
}

int SensorCommands::TemperatureGet(Self& self, Call& call) {
  sCICSensorTemp temperature{};
  const int result = CaptureOf(call).SensorTemperatureGet(call.info->channel, &temperature);
  // The filter's field is unsigned, so the sign has to be restored before widening: 0xFFF6 becomes
  // -10, where a direct conversion would give 65526.
  const int32_t celsius = static_cast<int16_t>(uint16_t{temperature.temperature});
  // Written whatever the result; the zero-initialised structure makes the answer 0 if the filter
  // stored no temperature.
  call.As<wire::sCIspCmdChValue<int32_t>>().value = celsius;
  Line(self, call, result, static_cast<int>(celsius));
  return result;
}

int SensorCommands::PerModuleLscInfoGet(Self&, Call& call) {
  uint8_t first = 0, second = 0;
  uint16_t third = 0;
  const int result =
      CaptureOf(call).SensorPerModuleLSCInfoGet(call.info->channel, &first, &second, &third);
  if (result == 0) {
    auto& reply = call.As<wire::sCIspCmdChSensorPerModuleLSCInfoGet>();
    reply.first = first;
    reply.second = second;
    reply.third = third;
  }
  return result;
}

int SensorCommands::PerModuleLscGet(Self&, Call& call) {
  uint8_t first = 0;
  // The table is static and keeps the bytes of the last read, perhaps of another channel. Clearing
  // the first byte, the only one that goes into the reply, keeps such a leftover from being
  // returned if the filter succeeds without writing it.
  lscTable[0] = 0;
  const int result =
      CaptureOf(call).SensorPerModuleLSCGet(call.info->channel, &first, lscTable, nullptr, nullptr);
  if (result == 0) {
    auto& reply = call.As<wire::sCIspCmdChPair<uint8_t>>();
    reply.first = first;
    reply.second = lscTable[0];
  }
  return result;
}

int SensorCommands::PerModuleLscGridGet(Self&, Call& call) {
  using Grid = wire::sCIspCmdChSensorPerModuleLSCGridGet;
  uint8_t first = 0;
  lscTable[0] = 0;
  // Both grids take their length from the reply type, so the local arrays follow the wire record
  // when it changes and the copy loops below cannot run past either side.
  float gridA[std::size(Grid{}.gridA)] = {};
  float gridB[std::size(Grid{}.gridB)] = {};
  const int result =
      CaptureOf(call).SensorPerModuleLSCGet(call.info->channel, &first, lscTable, gridA, gridB);
  if (result == 0) {
    auto& reply = call.As<Grid>();
    reply.first = first;
    reply.second = lscTable[0];
    for (size_t n = 0; n < std::size(gridA); ++n) reply.gridA[n] = gridA[n];
    for (size_t n = 0; n < std::size(gridB); ++n) reply.gridB[n] = gridB[n];
  }
  return result;
}

int SensorCommands::BlcUpdateSuspend(Self&, Call& call) {
  return CaptureOf(call).SensorBLCUpdateSuspend(call.info->channel);
}

int SensorCommands::BlcUpdateResume(Self&, Call& call) {
  return CaptureOf(call).SensorBLCUpdateResume(call.info->channel);
}

int SensorCommands::Install(Self&, Call& call) {
  const uint32_t id = call.Copy<U32>().value;
  const int result = CaptureOf(call).SensorInstall(call.info->channel, id);
  // Stored only on success, so after a failed install the record still names the last sensor that
  // was installed.
  if (result == 0) call.info->commands.installedSensorId = id;
  return result;
}

int SensorCommands::HdrRatioSet(Self&, Call& call) {
  return CaptureOf(call).SensorHdrRatioSet(call.info->channel, call.Copy<U16>().value);
}

int SensorCommands::BinningModeSet(Self&, Call& call) {
  // The host's number is not the filter's enumeration value; it has to pass through BinningTypeOf
  // before the cast.
  return CaptureOf(call).SensorBinningModeSet(
      call.info->channel,
      static_cast<eImageSensorBinningType>(math::BinningTypeOf(call.Copy<U16>().value)));
}

int SensorCommands::SidebandEnableSet(Self&, Call& call) {
  return CaptureOf(call).SensorEnableSideband(call.info->channel, call.Copy<U8>().value, 1);
}

int SensorCommands::LensCalibrationDataSet(Self&, Call& call) {
  // A lens service that is absent, or a channel word it does not know, still counts as done; the
  // record is left untouched.
  if (!LensServiceReaches(call)) return kDone;
  const auto record = call.Copy<wire::sCIspCmdChSensorLensCalibrationDataSet>();
  CLensService::instance->SetLensCalibrationInfo(call.channel, record);
  return kDone;
}

int SensorCommands::LensCalibrationDataGet(Self&, Call& call) {
  if (!LensServiceReaches(call)) return kDone;
  // The service works on a copy that starts with the host's own bytes, so after the write-back any
  // field it did not fill still holds what the host sent.
  auto record = call.Copy<wire::sCIspCmdChSensorLensCalibrationDataGet>();
  CLensService::instance->GetLensCalibrationInfo(call.channel, record);
  call.As<wire::sCIspCmdChSensorLensCalibrationDataGet>() = record;
  return kDone;
}

int SensorCommands::ConfigurationCreate(Self&, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChSensorConfigurationCreate>();
  return CaptureOf(call).CreateNewConfig(call.info->channel, request.base, request.values[0],
                                         request.values[1], request.values[2], request.values[3]);
}

int SensorCommands::DynamicBlcEnable(Self&, Call& call) {
  // The whole channel word goes to the filter here, in the next two handlers and in the
  // defect-table calls. Passing the channel number of the record instead would drop the bits above
  // the index.
  return CaptureOf(call).DynamicBLCEnable(call.channelWord, call.Copy<U8>().value != 0);
}

int SensorCommands::DynamicBlcConfig(Self&, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChPair<uint8_t>>();
  return CaptureOf(call).DynamicBLCConfig(call.channelWord, request.first != 0, request.second);
}

int SensorCommands::BlcReadEnable(Self&, Call& call) {
  return CaptureOf(call).SensorBLCReadEnable(call.channelWord, call.Copy<U8>().value != 0);
}

int SensorCommands::PowerOn(Self&, Call& call) {
  return CaptureOf(call).SensorPowerOnCmd(call.info->channel);
}

int SensorCommands::PowerOff(Self&, Call& call) {
  return CaptureOf(call).SensorPowerOffCmd(call.info->channel);
}

int SensorCommands::StaticDpcInfoGet(Self&, Call& call) {
  const uint32_t selector = call.Copy<wire::sCIspCmdChSensorStaticDPC>().selector;
  uint32_t count = 0;
  // With a null table pointer the call serves only to obtain the count; the table itself is
  // fetched by StaticDpcGet.
  const int result = CaptureOf(call).SensorDefectTableGet(call.channelWord, selector, nullptr,
                                                          &count, nullptr, false);
  if (result == 0) call.As<wire::sCIspCmdChSensorStaticDPC>().count = count;
  return result;
}

int SensorCommands::StaticDpcGet(Self& self, Call& call) {
  // The table starts at the count field itself, so the defects overwrite the count in the reply.
  // That is why the selector is read and the number of entries kept in locals beforehand.
  constexpr size_t kDefectsAt = offsetof(wire::sCIspCmdChSensorStaticDPC, count);
  const uint32_t selector = call.Copy<wire::sCIspCmdChSensorStaticDPC>().selector;
  CICBase& capture = CaptureOf(call);
  // The sensor writes its whole table: it must fit the host's record from byte 16.
  uint32_t count = 0;
  if (const int result =
          capture.SensorDefectTableGet(call.channelWord, selector, nullptr, &count, nullptr, false);
      result != 0) {
    return result;
  }
  // The product is formed in 64 bits so that a large count cannot wrap. With entries of 8 bytes,
  // 0x20000000 of them need 2^32 bytes, which would be 0 in 32 bits and would pass the test.
  if (uint64_t{count} * sizeof(sCIspStaticDPCData) > RoomFrom(call, kDefectsAt)) {
    if (self.DbgLevelGet() >= 10) {
      CLogger::Error(vrn::prefix::kError, log_source::kBaseChannelCmd, __LINE__,
                     "[%s] CH = 0x%x   %u defects do not fit the %u bytes of the record\n",
                     self.NameGet(), call.channelWord, count, RoomFrom(call, kDefectsAt));
    }
    return kFailed;
  }
  auto* defects = reinterpret_cast<sCIspStaticDPCData*>(RecordBytes(call, kDefectsAt));
  // The room was checked against the count of the first call, so both calls must use the same
  // channel word and selector.
  return capture.SensorDefectTableGet(call.channelWord, selector, nullptr, &count, defects, false);
}

int SensorCommands::HsOutputLevelSet(Self&, Call& call) {
  return CaptureOf(call).SensorHsOutputLevelSet(call.info->channel, call.Copy<U16>().value);
}

int SensorCommands::LpdpHsReceiverTuningSet(Self&, Call& call) {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  // A missing configurator also ends as a null driver pointer, so the one test that follows covers
  // both cases.
  CLPDPQ8* lpdp = configurator != nullptr ? configurator->LPDPInstanceGet() : nullptr;
  if (lpdp == nullptr) return kFailed;
  const uint32_t count = call.Copy<wire::sCIspCmdChLpdpHsReceiverTuningSet>().count;
  constexpr size_t kWords = sizeof(wire::sCIspCmdChLpdpHsReceiverTuningSet);
  // Dividing the room avoids a product that could wrap: 0x40000001 words times 4 is 4 in 32 bits.
  // A remainder is dropped, so 10 bytes of room hold 2 words.
  if (count > RoomFrom(call, kWords) / sizeof(uint32_t)) return kFailed;
  uint32_t words[64];
  // A separate limit from the one above, which only covers the record: this one protects the local
  // array, so 64 words pass and 65 are refused even if the record holds them.
  if (count > std::size(words)) return kFailed;
  for (size_t n = 0; n < count; ++n) {
    // Reads word n as little-endian from 4 * n bytes after the fixed part, for example 12 bytes
    // after it for n = 3. The result is dereferenced without a test, which relies on the room
    // check above.
    words[n] = base::Load<base::Le<uint32_t>>(call.record.subspan(kWords + 4 * n))->get();
  }
  return static_cast<int>(lpdp->ReceiverTuningSet(words, count));
}

int SensorCommands::PublicKey(Self&, Call& call) {
  using Key = wire::sCIspCmdChSensorPublicKey;
  auto& record = call.As<Key>();
  const uint32_t request = record.request;
  // Requests above the last known one end here as done, with the record unchanged, so they cannot
  // fall into the default case below.
  if (request > Key::kLastRequest) return kDone;
  // The key's data lie in the record's data area: a longer length is refused.
  if (record.length > Key::kDataSize) return kFailed;
  uint32_t length = record.length;
  uint8_t data[Key::kDataSize];
  // The whole data area is copied, not just the stated length, because the whole area is copied
  // back at the end; bytes the filter leaves alone thus return unchanged.
  std::memcpy(data, record.data, sizeof(data));
  const uint64_t value = request == 0 || request == 1 ? 0 : uint64_t{record.value};
  uint8_t extra[32] = {};
  int result;
  switch (request) {
    case 0:
      result =
          CaptureOf(call).SensorPublicKey(call.info->channel, true, data, &length, 0, extra, 8);
      // The eight extra bytes go back as two words with the first byte highest: 0x12, 0x34, 0x56,
      // 0x78 give 0x12345678. They are stored whatever the result, and are zero where the filter
      // wrote nothing.
      record.reply[0] =
          uint32_t{extra[0]} << 24 | uint32_t{extra[1]} << 16 | uint32_t{extra[2]} << 8 | extra[3];
      record.reply[1] =
          uint32_t{extra[4]} << 24 | uint32_t{extra[5]} << 16 | uint32_t{extra[6]} << 8 | extra[7];
      break;
    case 2:
      // No buffer is handed over, so this case returns at once and skips the write-back; data and
      // length stay as the host sent them.
      return CaptureOf(call).SensorPublicKey(call.info->channel, false, nullptr, nullptr, value,
                                             nullptr, 0);
    case 4:
      // Joins two separate 16-byte fields into one 32-byte block, extra0 in bytes 0 to 15 and
      // extra1 in bytes 16 to 31.
      std::memcpy(extra, record.extra0, 16);
      std::memcpy(extra + 16, record.extra1, 16);
      result = CaptureOf(call).SensorPublicKey(call.info->channel, false, data, &length, value,
                                               extra, sizeof(extra));
      break;
    default:  // 1 and 3.
      result = CaptureOf(call).SensorPublicKey(call.info->channel, false, data, &length, value,
                                               nullptr, 0);
      break;
  }
  std::memcpy(record.data, data, sizeof(data));
  // The filter can change the length through its pointer; the cap keeps the reported length within
  // the data area.
  record.length = std::min<uint32_t>(length, Key::kDataSize);
  return result;
}

int SensorCommands::FpdcGet(Self& self, Call& call) {
  auto record = call.Copy<sCIspCmdChSensorFPDCGet>();
  const int result = CaptureOf(call).SensorFPDCGet(call.info->channel, &record);
  // Written back whatever the result, so the revision and valid flag in the log line are those the
  // host receives.
  call.As<sCIspCmdChSensorFPDCGet>() = record;
  Line(self, call, result, uint32_t{record.revision}, uint32_t{record.valid});
  return result;
}

int SensorCommands::StreamStandby(Self& self, Call& call) {
  const uint8_t standby = call.Copy<U8>().value;
  const int result = CaptureOf(call).SensorStreamingStandby(call.info->channel, standby != 0);
  // Logs the host's byte as it came, while the filter sees only zero or nonzero: a 5 is logged as
  // 5 but passed as true.
  Line(self, call, result, unsigned{standby});
  return result;
}
