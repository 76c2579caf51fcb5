// Direct commands of the core capture filter's sensor: custom settings, the link's frequency
// settings, the noise-model table and the ISO base, per-module lens shading, black-level updates,
// the secure key exchange and the secure-boot script, the focus-pixel defect counts, binning,
// phase detection, side band, new configurations and the output level. Each does nothing without a
// sensor unless its row says what it answers then.
#include <cstring>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/exposure_record.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr size_t kPdafReplyBytes = 48;
constexpr size_t kDefectInfoClearedBytes = 20;
constexpr uint32_t kTofEmitter = 12;
constexpr uint32_t kResetSensor = 0;
constexpr uint32_t kResetStrobe = 2;
/// The request word of an HDR-ratio update.
constexpr uint32_t kHdrRatioRequest = 0x1E;
}  // namespace

struct CImageCaptureCore::SensorCommands {
  using Call = q6isp::core_cmd::DirectCall;
  using DirectRow = q6isp::core_cmd::DirectRow;

  template <typename T>
  static void Answer(Call& call, size_t messageByte, T value) {
    if (auto* out = call.Pointer<T>(messageByte)) *out = value;
  }

  static void CustomSettings(CImageCaptureCore& f, Call& call) {
    if (f.sensor_ == nullptr) return;
    f.sensor_->CustomSettingsSet(call.Arg<uint16_t>(68), call.Pointer<const uint16_t>(76),
                                 call.Pointer<const uint8_t>(84));
  }

  // 47-57: the link's frequency settings.
  static void CurrentMipi(CImageCaptureCore& f, Call& call) {
    if (f.sensor_ != nullptr) Answer<uint32_t>(call, 68, f.sensor_->MipiFreqSelectedGet());
  }
  static void MipiFrequency(CImageCaptureCore& f, Call& call) {
    if (f.sensor_ != nullptr)
      Answer<uint32_t>(call, 76, f.sensor_->MipiFreqGet(call.Arg<uint32_t>(68)));
  }
  static void MipiSet(CImageCaptureCore& f, Call& call) {
    if (f.sensor_ == nullptr) return;
    call.Reply<uint32_t>(72, f.sensor_->MipiFreqConfigSet(call.Arg<uint32_t>(68)) != 0 ? 1 : 0);
  }
  static void MipiTotal(CImageCaptureCore& f, Call& call) {
    auto* out = call.Pointer<uint32_t>(68);
    if (out == nullptr) return;
    *out = 0;
    if (f.sensor_ != nullptr) *out = f.sensor_->MipiFreqCountGet();
  }
  static void CurrentChargePump(CImageCaptureCore& f, Call& call) {
    if (f.sensor_ != nullptr) Answer<uint32_t>(call, 68, f.sensor_->ChargePumpFreqSelectedGet());
  }
  static void ChargePumpFrequency(CImageCaptureCore& f, Call& call) {
    if (f.sensor_ != nullptr) {
      Answer<uint32_t>(call, 76, f.sensor_->ChargePumpFreqGet(call.Arg<uint32_t>(68)));
    }
  }
  static void ChargePumpSet(CImageCaptureCore& f, Call& call) {
    if (f.sensor_ == nullptr) return;
    call.Reply<uint32_t>(72,
                         f.sensor_->ChargePumpFreqConfigSet(call.Arg<uint32_t>(68)) != 0 ? 1 : 0);
  }
  static void ChargePumpTotal(CImageCaptureCore& f, Call& call) {
    auto* out = call.Pointer<uint32_t>(68);
    if (out == nullptr) return;
    *out = 0;
    if (f.sensor_ != nullptr) *out = static_cast<uint32_t>(f.sensor_->ChargePumpFreqCountGet());
  }
  static void CurrentAgile(CImageCaptureCore& f, Call& call) {
    auto* out = call.Pointer<uint32_t>(68);
    if (out == nullptr) return;
    *out = 0;
    if (f.sensor_ != nullptr) *out = f.sensor_->AgileFreqSelectedGet();
  }
  // 56: with a time-of-flight emitter the sequencer takes the array.
  static void AgileSet(CImageCaptureCore& f, Call& call) {
    const auto index = call.Arg<uint32_t>(68);
    const auto count = call.Arg<uint32_t>(72);
    const auto* words = call.Pointer<unsigned int>(76);
    uint32_t failed = 1;
    if (f.strobe_ != nullptr && f.strobeType_ == kTofEmitter) {
      failed = static_cast<uint32_t>(f.TofCurrAgileFreqArraySet(index, words, count));
    } else if (f.sensor_ != nullptr) {
      failed = f.sensor_->CurrAgileFreqArraySet(index, const_cast<unsigned int*>(words), count);
    } else {
      return;
    }
    call.Reply<uint32_t>(84, failed != 0 ? 1 : 0);
  }
  static void AgileTotal(CImageCaptureCore& f, Call& call) {
    CLogger::Print("%s:  CIC_CMD_SENSOR_AGILE_CURRENT_FREQUENCY_ARRAY_TOTAL_GET  LINE:%d\n",
                   "CmdProcessor", __LINE__);
    if (f.sensor_ != nullptr) Answer<uint32_t>(call, 68, f.sensor_->AgileFreqCountGet());
  }

  // 59, 60: the noise-model table has 13 rows; a row index of 13 or more is refused.
  static void NoiseModelSet(CImageCaptureCore& f, Call& call) {
    const uint8_t index = call.Arg<uint8_t>(68);
    if (index >= q6isp::core_cmd::kNoiseModelRows) return;
    std::memcpy(f.noiseModels_[index].model, call.At(72), sizeof(f.noiseModels_[index].model));
  }
  static void IsoSet(CImageCaptureCore& f, Call& call) {
    const uint8_t index = call.Arg<uint8_t>(68);
    if (index >= q6isp::core_cmd::kNoiseModelRows) return;
    f.noiseModels_[index].iso[0] = call.Arg<uint32_t>(72);
    f.noiseModels_[index].iso[1] = call.Arg<uint32_t>(76);
  }

  // 61: the ISO base of the configuration's sensor mode; 0 without a sensor.
  static void IsoBase(CImageCaptureCore& f, Call& call) {
    uint32_t base = 0;
    if (f.sensor_ != nullptr) {
      const size_t mode = f.SensorModeOf(call.Arg<uint32_t>(68));
      if (mode < q6isp::core_cmd::kNoiseModelRows) base = f.noiseModels_[mode].iso[0];
    }
    call.Reply<uint32_t>(72, base);
  }

  static void PerModuleLscInfo(CImageCaptureCore& f, Call& call) {
    if (f.sensor_ == nullptr) {
      CLogger::Print("%s: There is no sensor", f.NameGet());
      return;
    }
    f.sensor_->PerModuleLSCInfoGet(call.Pointer<unsigned char>(68), call.Pointer<unsigned char>(76),
                                   call.Pointer<unsigned short>(84));
  }
  static void PerModuleLsc(CImageCaptureCore& f, Call& call) {
    if (f.sensor_ == nullptr) {
      CLogger::Print("%s: There is no sensor", f.NameGet());
      return;
    }
    f.sensor_->PerModuleLSCGet(call.Pointer<unsigned char>(68), call.Pointer<unsigned char>(76),
                               call.Pointer<float>(84), call.Pointer<float>(92));
  }

  static void CurrentPix(CImageCaptureCore& f, Call& call) {
    if (f.sensor_ != nullptr) Answer<uint32_t>(call, 68, f.sensor_->PixFreqSelectedGet());
  }
  static void PixFrequency(CImageCaptureCore& f, Call& call) {
    if (f.sensor_ != nullptr)
      Answer<uint32_t>(call, 76, f.sensor_->PixFreqGet(call.Arg<uint32_t>(68)));
  }
  static void PixSet(CImageCaptureCore& f, Call& call) {
    if (f.sensor_ != nullptr) (void)f.sensor_->PixFreqConfigSet(call.Arg<uint32_t>(68));
  }

  static void BlcSuspend(CImageCaptureCore& f, Call&) {
    if (f.sensor_ != nullptr) (void)f.sensor_->BLCUpdateSuspend();
  }
  static void BlcResume(CImageCaptureCore& f, Call&) {
    if (f.sensor_ != nullptr) (void)f.sensor_->BLCUpdateResume();
  }

  // 123: the module's secure-boot script, handed on only from a span of the host window.
  static void SecureBootSequence(CImageCaptureCore& f, Call& call) {
    call.result = CmdSensorSecureBootSeqSet(&f, static_cast<unsigned long>(call.payload.Channel()),
                                            call.payload.Size(), call.payload.At(0));
  }

  // 76: a key read powers an unpowered sensor whose NVM came with the module.
  static void PublicKey(CImageCaptureCore& f, Call& call) {
    if (f.sensor_ == nullptr) return;
    auto* key = call.Pointer<unsigned char>(84);
    auto* keyLength = call.Pointer<unsigned int>(92);
    auto* data = call.Pointer<unsigned char>(100);
    const auto dataLength = call.Arg<uint32_t>(108);
    const unsigned int length = keyLength != nullptr ? *keyLength : 0;
    if (call.Arg<uint8_t>(76) == 0) {
      (void)f.sensor_->PublicKeySet(key, length, call.Arg<uint64_t>(68), data, dataLength);
      return;
    }
    const bool powerUp = f.sensorPowered_ == 0 && f.sensor_->IsExternalNVMDataLoaded(0, 0) != 0;
    if (powerUp) f.SensorPowerOn();
    const uint32_t answer = f.sensor_->PublicKeyGet(key, length, data, dataLength);
    if (keyLength != nullptr) *keyLength = answer;
    if (powerUp) f.SensorPowerOff();
  }

  static void Fpdc(CImageCaptureCore& f, Call& call) {
    auto* out = call.Pointer<sCIspCmdChSensorFPDCGet>(68);
    if (f.sensor_ == nullptr) {
      // The fields after the host's header.
      if (out != nullptr) {
        std::memset(reinterpret_cast<std::byte*>(out) + sizeof(out->header), 0,
                    sizeof(*out) - sizeof(out->header));
      }
      CLogger::Print("%s: There is no sensor", f.NameGet());
      return;
    }
    if (f.sensor_->FPDCGet(out) != 0) CLogger::Print("%s: There is no sensor", f.NameGet());
  }

  static void BinningSet(CImageCaptureCore& f, Call& call) {
    if (f.sensor_ != nullptr) {
      (void)f.sensor_->SetBinningMode(static_cast<eImageSensorBinningType>(call.Arg<uint32_t>(68)));
    }
  }
  static void BinningSupport(CImageCaptureCore& f, Call& call) {
    if (f.sensor_ != nullptr) {
      f.sensor_->BinningModeSupportGet(call.Arg<uint32_t>(68), call.Pointer<unsigned int>(76));
    }
  }

  // 135: the current configuration for a negative one; all 48 bytes zero without a sensor.
  static void PdafInfo(CImageCaptureCore& f, Call& call) {
    if (f.sensor_ == nullptr) {
      std::memset(call.At(76), 0, kPdafReplyBytes);
      return;
    }
    const int32_t requested = call.Arg<int32_t>(68);
    const unsigned int configuration =
        requested < 0 ? static_cast<unsigned int>(f.sensor_->CurrentConfigGet())
                      : static_cast<unsigned int>(requested);
    f.sensor_->PDAFInfoGet(configuration, reinterpret_cast<PDAF::Sensor*>(call.At(76)));
  }

  static void Sideband(CImageCaptureCore& f, Call& call) {
    if (f.sensor_ != nullptr) f.sensor_->SidebandDisable(call.Arg<uint8_t>(68) == 0 ? 1 : 0);
  }

  static void NewConfig(CImageCaptureCore& f, Call& call) {
    if (f.sensor_ == nullptr) return;
    (void)f.sensor_->CreateNewConfig(call.Arg<uint8_t>(68), call.Arg<uint16_t>(70),
                                     call.Arg<uint16_t>(72), call.Arg<uint16_t>(74),
                                     call.Arg<uint16_t>(76));
  }

  static void HsOutputLevel(CImageCaptureCore& f, Call& call) {
    const bool failed =
        f.sensor_ == nullptr || f.sensor_->SensorHsOutputLevelSet(call.Arg<uint16_t>(68)) != 0;
    call.Reply<uint32_t>(72, failed ? 1 : 0);
  }

  static void LpdpFrequency(CImageCaptureCore& f, Call& call) {
    if (f.sensor_ != nullptr)
      Answer<uint64_t>(call, 76, f.sensor_->LpdpFreqGet(call.Arg<uint32_t>(68)));
  }

  // 46: without a sensor the table's first 20 bytes are cleared.
  static void DefectTable(CImageCaptureCore& f, Call& call) {
    auto* info = call.Pointer<sCImageSensorStaticDefecTableInfo>(76);
    if (f.sensor_ == nullptr) {
      if (info != nullptr) std::memset(info, 0, kDefectInfoClearedBytes);
      return;
    }
    auto* count = reinterpret_cast<unsigned int*>(call.At(84));
    f.sensor_->StaticDefectTableGet(call.Arg<uint32_t>(68), info, count,
                                    call.Pointer<sCIspStaticDPCData>(92));
    if (call.Arg<uint8_t>(100) != 0 && info != nullptr) f.UpdateDPCForSIFBinning(info);
  }

  // 69: the sensor (0) or the strobe (2); other devices are ignored.
  static void DeviceReset(CImageCaptureCore& f, Call& call) {
    const auto device = call.Arg<uint32_t>(68);
    if (device == kResetSensor && f.sensor_ != nullptr) (void)f.sensor_->Reset();
    if (device == kResetStrobe && f.strobe_ != nullptr) (void)f.strobe_->Reset();
  }

  // 83: the current frame's exposure again, with the new HDR ratio.
  static void HdrRatio(CImageCaptureCore& f, Call& call) {
    if (f.currentMeta_ == nullptr) return;
    q6isp::sAEMetaData& r = f.manualResult_;
    r = q6isp::AERecordOf(f.currentMeta_->exposure);
    q6isp::capture::sAECaptureBlock& block = q6isp::CaptureBlockOf(r);
    block.sequenceActive = 0;
    block.lastOfSequence = 0;
    r.requestWord = kHdrRatioRequest;
    r.hdrExposureRatio = call.Arg<uint16_t>(68);
    (void)f.AEUpdateSplitAndEnque(&r, false, nullptr, nullptr, nullptr);
  }

  static constexpr DirectRow kRows[] = {
      {40, &CustomSettings},
      {46, &DefectTable},
      {69, &DeviceReset},
      {83, &HdrRatio},
      {123, &SecureBootSequence},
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
      {211, &LpdpFrequency},
  };
};

std::span<const q6isp::core_cmd::DirectRow> CImageCaptureCore::SensorRows() {
  return SensorCommands::kRows;
}

size_t CImageCaptureCore::SensorModeOf(uint32_t configuration) const {
  const sCImageSensorConfig* config = sensor_->ConfigGet(configuration);
  if (config == nullptr) return q6isp::core_cmd::kNoiseModelRows;
  return GetSensorConfigMode(config->hBinning, config->vBinning,
                             static_cast<uint8_t>(sensor_->ConfigBinningModeGet(configuration)),
                             sensor_->IsHDRConfiguration(configuration) != 0,
                             sensor_->IsNonQudraConfiguration(configuration) != 0,
                             plain_.quadraFullResMode != 0);
}
