// Direct commands of the image sensor: its configuration and identity, the link's frequency
// settings, temperature, defect and shading tables, black-level hold, binning, keys, phase-detect
// description and stand-by. Without a sensor a command does nothing, or answers the zero (or the
// 0xFFFF temperature) its row gives.
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/direct_commands.h"

namespace {
/// PDAFInfoGet's reply, at message byte 76.
constexpr size_t kPdafReplyBytes = 48;
}  // namespace

// Two forms of answer occur here. Answer writes through a pointer that the host placed in the
// message, while Reply is given the message byte itself. sensor_ may be null, so a handler tests
// it before use; what the host sees in that case differs from command to command.
struct CImageCaptureQ3::SensorCommands {
  using Call = DirectCall;

  // messageByte is where the host's pointer lies, not where the value goes. Callers spell out T,
  // because it fixes how many bytes are written through that pointer. A null pointer means no
  // answer.
  template <typename T>
  static void Answer(Call& call, size_t messageByte, T value) {
    if (auto* out = call.Pointer<T>(messageByte)) *out = value;
  }

  // 3.
  static void CurrentConfiguration(CImageCaptureQ3& f, Call& call) {
    // Without a sensor nothing is written, so the host's variable keeps its old value.
    if (f.sensor_ == nullptr) return;
    Answer<uint32_t>(call, 68, static_cast<uint32_t>(f.sensor_->CurrentConfigGet()));
  }

  static void CustomSettings(CImageCaptureQ3& f, Call& call) {
    if (f.sensor_ == nullptr) return;
    // Both pointers go to the sensor as the host gave them, null included.
    f.sensor_->CustomSettingsSet(call.Arg<uint16_t>(68), call.Pointer<const uint16_t>(76),
                                 call.Pointer<const uint8_t>(84));
  }

  // 41: whole degrees; 0xFFFF without a sensor.
  static void Temperature(CImageCaptureQ3& f, Call& call) {
    // The reading is limited to the signed 16-bit range and then sent as its unsigned pattern: -5
    // goes out as 0xFFFB, and a reading of 40,000 as 32,767.
    const uint16_t value = f.sensor_ == nullptr ? 0xFFFF
                                                : static_cast<uint16_t>(base::SaturateCast<int16_t>(
                                                      f.sensor_->SensorTemperatureReadGet()));
    Answer<uint16_t>(call, 68, value);
  }

  // 47-57: the link's frequency settings.
  static void CurrentMipi(CImageCaptureQ3& f, Call& call) {
    if (f.sensor_ != nullptr) Answer<uint32_t>(call, 68, f.sensor_->MipiFreqSelectedGet());
  }
  static void MipiFrequency(CImageCaptureQ3& f, Call& call) {
    if (f.sensor_ != nullptr)
      Answer<uint32_t>(call, 76, f.sensor_->MipiFreqGet(call.Arg<uint32_t>(68)));
  }
  static void MipiSet(CImageCaptureQ3& f, Call& call) {
    if (f.sensor_ == nullptr) return;
    // Any nonzero driver result becomes 1. Without a sensor there is no reply at all, so the host
    // cannot take an untouched field for success.
    call.Reply<uint32_t>(72, f.sensor_->MipiFreqConfigSet(call.Arg<uint32_t>(68)) != 0 ? 1 : 0);
  }
  static void MipiTotal(CImageCaptureQ3& f, Call& call) {
    // Cleared before the sensor is tested, so a missing sensor counts as having no frequencies.
    // The commands for the current MIPI and charge-pump setting leave the host's value alone
    // instead.
    auto* out = call.Pointer<uint32_t>(68);
    if (out == nullptr) return;
    *out = 0;
    if (f.sensor_ != nullptr) *out = f.sensor_->MipiFreqCountGet();
  }
  static void CurrentChargePump(CImageCaptureQ3& f, Call& call) {
    if (f.sensor_ != nullptr) Answer<uint32_t>(call, 68, f.sensor_->ChargePumpFreqSelectedGet());
  }
  static void ChargePumpFrequency(CImageCaptureQ3& f, Call& call) {
    if (f.sensor_ != nullptr) {
      Answer<uint32_t>(call, 76, f.sensor_->ChargePumpFreqGet(call.Arg<uint32_t>(68)));
    }
  }
  static void ChargePumpSet(CImageCaptureQ3& f, Call& call) {
    if (f.sensor_ == nullptr) return;
    // The same reply as MipiSet: 1 for any nonzero driver result.
    call.Reply<uint32_t>(72,
                         f.sensor_->ChargePumpFreqConfigSet(call.Arg<uint32_t>(68)) != 0 ? 1 : 0);
  }
  static void ChargePumpTotal(CImageCaptureQ3& f, Call& call) {
    auto* out = call.Pointer<uint32_t>(68);
    if (out == nullptr) return;
    *out = 0;
    if (f.sensor_ != nullptr) *out = static_cast<uint32_t>(f.sensor_->ChargePumpFreqCountGet());
  }
  static void CurrentAgile(CImageCaptureQ3& f, Call& call) {
    auto* out = call.Pointer<uint32_t>(68);
    // Unlike the current MIPI and charge-pump commands, this one answers 0 when there is no
    // sensor.
    if (out == nullptr) return;
    *out = 0;
    if (f.sensor_ != nullptr) *out = f.sensor_->AgileFreqSelectedGet();
  }
  static void AgileSet(CImageCaptureQ3& f, Call& call) {
    if (f.sensor_ == nullptr) return;
    // The message order differs from the call's: the third argument lies at byte 72, before the
    // pointer at 76. That pointer takes eight bytes, which puts the reply at 84.
    const uint32_t failed = f.sensor_->CurrAgileFreqArraySet(
        call.Arg<uint32_t>(68), call.Pointer<unsigned int>(76), call.Arg<uint32_t>(72));
    call.Reply<uint32_t>(84, failed != 0 ? 1 : 0);
  }
  static void AgileTotal(CImageCaptureQ3& f, Call& call) {
    // Logged before the sensor is tested, so the line appears for a filter without one too. In
    // that case the host gets no count, where MipiTotal would give 0.
    CLogger::Print("%s:  CIC_CMD_SENSOR_AGILE_CURRENT_FREQUENCY_ARRAY_TOTAL_GET  LINE:%d\n",
                   "CmdProcessor", __LINE__);
    if (f.sensor_ != nullptr) Answer<uint32_t>(call, 68, f.sensor_->AgileFreqCountGet());
  }

  // 59, 60: the per-mode table; an index past its 13 entries changes nothing.
  static void NoiseModelSet(CImageCaptureQ3& f, Call& call) {
    const uint8_t index = call.Arg<uint8_t>(68);
    // The index comes from the host, so it is checked before the table is touched: 12 is the last
    // one accepted. The table itself can be absent.
    if (index >= q6isp::capture::kSensorModeCount || f.sensorModes_ == nullptr) return;
    // The destination field sets the number of bytes, so the message has to carry a model of just
    // that size from byte 72 on.
    std::memcpy(f.sensorModes_[index].noiseModel, call.At(72),
                sizeof(f.sensorModes_[index].noiseModel));
  }
  static void IsoSet(CImageCaptureQ3& f, Call& call) {
    const uint8_t index = call.Arg<uint8_t>(68);
    if (index >= q6isp::capture::kSensorModeCount || f.sensorModes_ == nullptr) return;
    // The first of the two values is the one IsoBase answers with.
    f.sensorModes_[index].iso[0] = call.Arg<uint32_t>(72);
    f.sensorModes_[index].iso[1] = call.Arg<uint32_t>(76);
  }

  // 61: the ISO base of the configuration's sensor mode.
  static void IsoBase(CImageCaptureQ3& f, Call& call) {
    // Stays 0 without a sensor, without a table, or for a configuration that has no mode; the
    // reply is sent in each of these cases.
    uint32_t base = 0;
    if (f.sensor_ != nullptr && f.sensorModes_ != nullptr) {
      // SensorModeOf dereferences sensor_ unchecked, so the test above has to come first. For an
      // unknown configuration it returns kSensorModeCount, which the next line keeps from being
      // used as an index.
      const size_t mode = f.SensorModeOf(call.Arg<uint32_t>(68));
      if (mode < q6isp::capture::kSensorModeCount) base = f.sensorModes_[mode].iso[0];
    }
    call.Reply<uint32_t>(72, base);
  }

  static void PerModuleLscInfo(CImageCaptureQ3& f, Call& call) {
    if (f.sensor_ == nullptr) {
      CLogger::Log("%s: There is no sensor", f.NameGet());
      return;
    }
    // The three destinations are the host's own buffers; without a sensor they stay unwritten and
    // only the log tells.
    f.sensor_->PerModuleLSCInfoGet(call.Pointer<unsigned char>(68), call.Pointer<unsigned char>(76),
                                   call.Pointer<unsigned short>(84));
  }
  static void PerModuleLsc(CImageCaptureQ3& f, Call& call) {
    if (f.sensor_ == nullptr) {
      CLogger::Log("%s: There is no sensor", f.NameGet());
      return;
    }
    f.sensor_->PerModuleLSCGet(call.Pointer<unsigned char>(68), call.Pointer<unsigned char>(76),
                               call.Pointer<float>(84), call.Pointer<float>(92));
  }

  static void CurrentPix(CImageCaptureQ3& f, Call& call) {
    if (f.sensor_ != nullptr) Answer<uint32_t>(call, 68, f.sensor_->PixFreqSelectedGet());
  }
  static void PixFrequency(CImageCaptureQ3& f, Call& call) {
    if (f.sensor_ != nullptr)
      Answer<uint32_t>(call, 76, f.sensor_->PixFreqGet(call.Arg<uint32_t>(68)));
  }
  static void PixSet(CImageCaptureQ3& f, Call& call) {
    // The driver's result is dropped: the host gets no reply here, unlike with MipiSet and
    // ChargePumpSet.
    if (f.sensor_ != nullptr) (void)f.sensor_->PixFreqConfigSet(call.Arg<uint32_t>(68));
  }

  static void BlcSuspend(CImageCaptureQ3& f, Call&) {
    if (f.sensor_ != nullptr) (void)f.sensor_->BLCUpdateSuspend();
  }
  static void BlcResume(CImageCaptureQ3& f, Call&) {
    if (f.sensor_ != nullptr) (void)f.sensor_->BLCUpdateResume();
  }

  // 76: a key read powers an unpowered sensor whose NVM came with the module.
  static void PublicKey(CImageCaptureQ3& f, Call& call) {
    if (f.sensor_ == nullptr) return;
    // One message layout serves both directions: the flag at byte 76 selects storing the key (0)
    // or reading it (anything else).
    auto* key = call.Pointer<unsigned char>(84);
    auto* keyLength = call.Pointer<unsigned int>(92);
    auto* data = call.Pointer<unsigned char>(100);
    const auto dataLength = call.Arg<uint32_t>(108);
    // A null length pointer counts as length 0. The value goes in with either direction, and a
    // read replaces it with what PublicKeyGet answers.
    const unsigned int length = keyLength != nullptr ? *keyLength : 0;
    if (call.Arg<uint8_t>(76) == 0) {
      (void)f.sensor_->PublicKeySet(key, length, call.Arg<uint64_t>(68), data, dataLength);
      return;
    }
    // Decided once and kept, because powering on may change sensorPowered_. Only a sensor that
    // this command powered is switched off again; one already running stays on.
    const bool powerUp = f.sensorPowered_ == 0 && f.sensor_->IsExternalNVMDataLoaded(0, 0) != 0;
    if (powerUp) f.SensorPowerOn();
    // The read has to lie between the two power calls.
    const uint32_t answer = f.sensor_->PublicKeyGet(key, length, data, dataLength);
    if (keyLength != nullptr) *keyLength = answer;
    if (powerUp) f.SensorPowerOff();
  }

  static void Fpdc(CImageCaptureQ3& f, Call& call) {
    auto* out = call.Pointer<sCIspCmdChSensorFPDCGet>(68);
    if (f.sensor_ == nullptr) {
      // The fields after the host's header.
      if (out != nullptr) {
        // The cast to bytes makes the offset count bytes; added to the record pointer itself it
        // would step over whole records. The host's header is kept and the rest becomes zero.
        std::memset(reinterpret_cast<std::byte*>(out) + sizeof(out->header), 0,
                    sizeof(*out) - sizeof(out->header));
      }
      CLogger::Log("%s: There is no sensor", f.NameGet());
      return;
    }
    if (f.sensor_->FPDCGet(out) != 0) CLogger::Log("%s: There is no sensor", f.NameGet());
  }

  static void BinningSet(CImageCaptureQ3& f, Call& call) {
    if (f.sensor_ != nullptr) {
      (void)f.sensor_->SetBinningMode(static_cast<eImageSensorBinningType>(call.Arg<uint32_t>(68)));
    }
  }
  static void BinningSupport(CImageCaptureQ3& f, Call& call) {
    if (f.sensor_ != nullptr) {
      f.sensor_->BinningModeSupportGet(call.Arg<uint32_t>(68), call.Pointer<unsigned int>(76));
    }
  }

  // 135: the current configuration for a negative one; all 48 bytes zero without a sensor.
  static void PdafInfo(CImageCaptureQ3& f, Call& call) {
    if (f.sensor_ == nullptr) {
      // The reply lies in the message itself, from byte 76 up to 124, and not behind a host
      // pointer, so there is no null test.
      std::memset(call.At(76), 0, kPdafReplyBytes);
      return;
    }
    // Read as signed, so that a host value of 0xFFFFFFFF arrives as -1 and selects the current
    // configuration.
    const int32_t requested = call.Arg<int32_t>(68);
    const unsigned int configuration =
        requested < 0 ? static_cast<unsigned int>(f.sensor_->CurrentConfigGet())
                      : static_cast<unsigned int>(requested);
    // The sensor writes straight into the message. The 48 bytes cleared above stand for this same
    // record, so the two sizes have to agree.
    f.sensor_->PDAFInfoGet(configuration, reinterpret_cast<PDAF::Sensor*>(call.At(76)));
  }

  static void Sideband(CImageCaptureQ3& f, Call& call) {
    // The sense is inverted: the driver's argument disables, so a host value of 0 passes 1 and any
    // other value passes 0.
    if (f.sensor_ != nullptr) f.sensor_->SidebandDisable(call.Arg<uint8_t>(68) == 0 ? 1 : 0);
  }

  static void NewConfig(CImageCaptureQ3& f, Call& call) {
    // The first argument is a single byte and the others are 16-bit values from byte 70 on; byte
    // 69 is not read.
    if (f.sensor_ == nullptr) return;
    (void)f.sensor_->CreateNewConfig(call.Arg<uint8_t>(68), call.Arg<uint16_t>(70),
                                     call.Arg<uint16_t>(72), call.Arg<uint16_t>(74),
                                     call.Arg<uint16_t>(76));
  }

  static void HsOutputLevel(CImageCaptureQ3& f, Call& call) {
    // The null test comes first and ends the expression, so a missing sensor counts as a failure.
    // The reply is sent either way, unlike in MipiSet.
    const bool failed =
        f.sensor_ == nullptr || f.sensor_->SensorHsOutputLevelSet(call.Arg<uint16_t>(68)) != 0;
    call.Reply<uint32_t>(72, failed ? 1 : 0);
  }

  // 199: all zero without a sensor.
  static void Info(CImageCaptureQ3& f, Call& call) {
    // The record is cleared before the sensor is tested, so the early return leaves it zero
    // throughout. present tells a sensor whose other fields happen to be zero from no sensor.
    auto* out = call.Pointer<q6isp::sCICSensorInfo>(68);
    if (out == nullptr) return;
    *out = {};
    if (f.sensor_ == nullptr) return;
    out->present = 1;
    out->sensorId = f.sensor_->IDGet();
    // The flags and the type come from the filter's discovery record, not from the device.
    out->flagA = f.sensorDiscovery_.flagA;
    out->flagB = f.sensorDiscovery_.flagB;
    out->sensorType = f.sensorDiscovery_.sensorType;
    out->flagC = f.sensorDiscovery_.flagC;
  }

  static void LpdpFrequency(CImageCaptureQ3& f, Call& call) {
    // The answer is 64 bits wide, so the host's pointer has to lead to eight bytes, against four
    // for the other frequencies.
    if (f.sensor_ != nullptr)
      Answer<uint64_t>(call, 76, f.sensor_->LpdpFreqGet(call.Arg<uint32_t>(68)));
  }

  // 212.
  static void StreamingStandby(CImageCaptureQ3& f, Call& call) {
    // A missing sensor and a refused stand-by give the same -1. On success the result is left as
    // it was when the command arrived.
    if (f.sensor_ == nullptr || f.sensor_->Standby(call.Arg<uint8_t>(68) != 0) != 0) {
      call.result = -1;
    }
  }

  // The numbers are the host's commands; a handler without a row here is not reachable through
  // SensorRows.
  static constexpr DirectRow kRows[] = {
      {3, &CurrentConfiguration},
      {40, &CustomSettings},
      {41, &Temperature},
      {47, &CurrentMipi},
      {48, &MipiFrequency},
      {49, &MipiSet},
      {50, &MipiTotal},
      {51, &CurrentChargePump},
      {52, &ChargePumpFrequency},
      {53, &ChargePumpSet},
      {54, &ChargePumpTotal},
      {55, &CurrentAgile},
      {56, &AgileSet},
      {57, &AgileTotal},
      {59, &NoiseModelSet},
      {60, &IsoSet},
      {61, &IsoBase},
      {63, &PerModuleLscInfo},
      {64, &PerModuleLsc},
      {65, &CurrentPix},
      {66, &PixFrequency},
      {67, &PixSet},
      {70, &BlcSuspend},
      {71, &BlcResume},
      {76, &PublicKey},
      {77, &Fpdc},
      {84, &BinningSet},
      {85, &BinningSupport},
      {135, &PdafInfo},
      {137, &Sideband},
      {155, &NewConfig},
      {184, &HsOutputLevel},
      {199, &Info},
      {211, &LpdpFrequency},
      {212, &StreamingStandby},
  };
};

std::span<const CImageCaptureQ3::DirectRow> CImageCaptureQ3::SensorRows() {
  return SensorCommands::kRows;
}

// Needs a non-null sensor_. The result is either an index into sensorModes_ or kSensorModeCount,
// one past its end, so callers compare it before indexing.
size_t CImageCaptureQ3::SensorModeOf(uint32_t configuration) const {
  const sCImageSensorConfig* config = sensor_->ConfigGet(configuration);
  if (config == nullptr) return q6isp::capture::kSensorModeCount;
  // quadraFullRes_ takes part in the choice, so the mode of a configuration can change with it; a
  // result should not be kept across such a change.
  return GetSensorConfigMode(config->hBinning, config->vBinning,
                             static_cast<uint8_t>(sensor_->ConfigBinningModeGet(configuration)),
                             sensor_->IsHDRConfiguration(configuration) != 0,
                             sensor_->IsNonQudraConfiguration(configuration) != 0,
                             quadraFullRes_ != 0);
}
