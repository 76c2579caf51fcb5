// The capture double's side of the channel controller's capture commands: each is recorded with
// its first three row arguments, its argument area and the records its pointers name; the getters
// that a board file or the double's kept state answer write through the command's pointers.
#include <cstring>
#include <span>

#include "q6isp/common/imageflow/tests/capture_doubles.h"
#include "q6isp/filters/IC/CICCommand.h"

namespace graph_test::doubles {
namespace {

using q6isp::ArgForm;
using q6isp::CICArgument;
using q6isp::CICCommandRow;
using q6isp::eCICCmd;
using q6isp::kCICCommandAreaOffset;
using q6isp::sCICCommandArea;

/// A record that a command's pointer argument names, kept with the call: `size` bytes, times the
/// value of argument `countArgument` where there is one.
struct PointedRecord {
  eCICCmd code;
  uint8_t argument;  ///< Among the row's arguments that are not fixed.
  uint16_t size;
  int8_t countArgument = -1;
};

constexpr size_t kProjectorSequenceBytes = 64 * sizeof(uint16_t);

constexpr PointedRecord kPointedRecords[] = {
    {eCICCmd::ZoomUpdate, 0, sizeof(q6isp::sZoomParam)},
    {eCICCmd::MultiCamZoomUpdate, 1, sizeof(q6isp::sMultiCamZoomCmdParam), 0},
    {eCICCmd::ProcWindowSizeSet, 1, sizeof(q6isp::wire::sBTRect)},
    {eCICCmd::ProcWindowSizeSet, 2, sizeof(q6isp::wire::sRectSize)},
    {eCICCmd::ProjectorSequenceSet, 0, kProjectorSequenceBytes},
    {eCICCmd::ProjectorSequenceSet, 1, kProjectorSequenceBytes},
};

/// The most that a call keeps: the area and a multi-camera zoom of six.
constexpr size_t kMostKept = sizeof(sCICCommandArea) + 6 * sizeof(q6isp::sMultiCamZoomCmdParam);

std::span<const std::byte> FieldOf(const sCICCommandArea& area, const CICArgument& argument) {
  return std::as_bytes(std::span(&area, 1))
      .subspan(argument.byte - kCICCommandAreaOffset, argument.width);
}

uint64_t ValueOf(std::span<const std::byte> field) {
  uint64_t value = 0;
  std::memcpy(&value, field.data(), field.size() < sizeof(value) ? field.size() : sizeof(value));
  return value;
}

/// The row's arguments that the setter gave (not the fixed ones), in order.
struct Arguments {
  std::array<const CICArgument*, q6isp::kCICMaxArguments> list{};
  size_t count = 0;
};

Arguments GivenOf(const CICCommandRow& row) {
  Arguments given;
  for (size_t n = 0; n < row.argumentCount; ++n) {
    if (row.arguments[n].form != ArgForm::kFixed) given.list[given.count++] = &row.arguments[n];
  }
  return given;
}

uint64_t Argument(const sCICCommandArea& area, const Arguments& given, size_t n) {
  return n < given.count ? ValueOf(FieldOf(area, *given.list[n])) : 0;
}

template <typename T>
T* PointerArgument(const sCICCommandArea& area, const Arguments& given, size_t n) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(Argument(area, given, n)));
}

/// Writes `value` where pointer argument `n` points, when it points anywhere.
template <typename T>
void Answer(const sCICCommandArea& area, const Arguments& given, size_t n, const T& value) {
  if (void* out = PointerArgument<void>(area, given, n)) std::memcpy(out, &value, sizeof(T));
}

/// Copies a board-file record where `out` points, when it points anywhere.
void CopyTo(void* out, std::span<const std::byte> record) {
  if (out != nullptr && !record.empty()) std::memcpy(out, record.data(), record.size());
}

}  // namespace

int CaptureDouble::Command(eCICCmd code, sCICCommandArea& area) {
  KeepCommand(code, area);
  AnswerCommand(code, area);
  return 0;
}

void CaptureDouble::KeepCommand(eCICCmd code, const sCICCommandArea& area) const {
  const CICCommandRow* row = q6isp::CICCommandRowGet(code);
  const Arguments given = row != nullptr ? GivenOf(*row) : Arguments{};
  std::array<std::byte, kMostKept> kept{};
  std::memcpy(kept.data(), &area, sizeof(area));
  size_t size = sizeof(area);
  for (const PointedRecord& pointed : kPointedRecords) {
    if (pointed.code != code) continue;
    const auto* record = PointerArgument<const std::byte>(area, given, pointed.argument);
    const size_t count = pointed.countArgument < 0
                             ? 1
                             : Argument(area, given, static_cast<size_t>(pointed.countArgument));
    const size_t bytes = record == nullptr ? 0 : count * pointed.size;
    if (size + bytes > kept.size()) break;
    if (bytes != 0) std::memcpy(&kept[size], record, bytes);
    size += bytes;
  }
  Doubles().log.Record(
      Target::kCapture, channel_, CaptureOp(static_cast<uint32_t>(code)),
      {Argument(area, given, 0), Argument(area, given, 1), Argument(area, given, 2)},
      std::span(kept).first(size));
}

void CaptureDouble::AnswerCommand(eCICCmd code, sCICCommandArea& area) const {
  const CICCommandRow* row = q6isp::CICCommandRowGet(code);
  if (row == nullptr) return;
  const Arguments given = GivenOf(*row);
  const ModuleAnswers* module = Module();
  KeptCaptureState& kept = Kept();
  switch (code) {
    case eCICCmd::FocusPositionSet:
      kept.focus.position = static_cast<uint16_t>(Argument(area, given, 0));
      break;
    case eCICCmd::FocusStepSizeSet:
      kept.focus.stepSize = static_cast<uint16_t>(Argument(area, given, 0));
      break;
    case eCICCmd::FocusLimitsSet:
      kept.focus.nearLimit = static_cast<uint16_t>(Argument(area, given, 0));
      kept.focus.farLimit = static_cast<uint16_t>(Argument(area, given, 1));
      break;
    case eCICCmd::FocusConfigGet:
      // Nothing is written without a focus actuator.
      if (Doubles().channels[channel_].focusCapable != 0) Answer(area, given, 0, kept.focus);
      break;
    case eCICCmd::NativeFocusLimitsSet:
      kept.nativeFocusLow = static_cast<uint16_t>(Argument(area, given, 0));
      kept.nativeFocusHigh = static_cast<uint16_t>(Argument(area, given, 1));
      break;
    case eCICCmd::NativeFocusLimitsGet:
      Answer(area, given, 0, kept.nativeFocusLow);
      Answer(area, given, 1, kept.nativeFocusHigh);
      Answer(area, given, 2, kept.nativeFocusBits);
      break;
    case eCICCmd::StreamingModeGet:
      Answer(area, given, 0, kept.streamingMode);
      break;
    case eCICCmd::MetaDataSizeGet:
      if (module != nullptr) Answer(area, given, 0, module->metaDataSize);
      break;
    case eCICCmd::DistortionInfoGet:
      if (module != nullptr && module->distortion != nullptr) {
        Answer(area, given, 0, *module->distortion);
      }
      break;
    case eCICCmd::DistortionDataGet:
      if (module != nullptr) {
        if (const auto* data = PointerArgument<q6isp::sCICCmdDistortionData>(area, given, 0)) {
          CopyTo(data->calibration, module->distortionCalibration);
          CopyTo(data->parameters, module->distortionParameters);
          CopyTo(data->extrinsic, module->distortionExtrinsic);
        }
      }
      break;
    case eCICCmd::ProjectorTemperatureGet:
      if (module != nullptr && module->projectorTemperature != nullptr) {
        Answer(area, given, 0, *module->projectorTemperature);
      }
      break;
    case eCICCmd::PowerSupplyInfoGet:
      if (module != nullptr && module->powerSupply != nullptr) {
        // The caller's request word stays.
        auto* info = PointerArgument<q6isp::sCICPowerSupplyInfo>(area, given, 1);
        if (info != nullptr) {
          const uint32_t request = info->request;
          *info = *module->powerSupply;
          info->request = request;
        }
      }
      break;
    default:
      break;
  }
}

}  // namespace graph_test::doubles
