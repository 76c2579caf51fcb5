// What the base layer's command families share: their row type, the filters of a channel as the
// rows call them, and the handlers of the many rows that pass one value to one filter operation
// and print one line, or read one value back into the record.
//
// A handler copies the fields it reads out of the host's record once (`CommandCall::Copy`) and
// writes its reply into it (`CommandCall::As`). Filter operations take the channel number of the
// channel's record; a row whose filter the channel lacks answers -1 with nothing done.
#pragma once

#include <cstdint>

#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/channel_info.h"
#include "q6isp/controller/command_rows.h"
#include "q6isp/wire/channel_values.h"

class CAEBase;
class CAWBBase;
class CBuffer;

namespace q6isp::controller {

using BaseRow = CommandRow<CDSControllerBase>;

/// A row of the base layer over the record `Record`.
template <typename Record>
consteval BaseRow BaseRowOf(uint16_t id, BaseRow::Handler handler, const char* trace = nullptr,
                            RowNeeds needs = RowNeeds::kChannel) {
  return Row<Record, CDSControllerBase>(id, handler, trace, needs);
}

/// The channel's capture filter; a channel without one gets a filter that fails every operation,
/// so that its rows answer -1.
CICBase& CaptureOf(const CommandCall& call);

// The channel's filters, as the rows call them; null when the channel has none.
CAEBase* ExposureFilterOf(const CommandCall& call);
CAWBBase* WhiteBalanceFilterOf(const CommandCall& call);

// The lens-shading and tone-mapping filters' calls that the rows make; nothing without the filter.
/// The shading table follows the exposure's modulation table (true) or not.
void ShadingModulationSelect(const CommandCall& call, bool modulated);
/// The shading filter prepares its tables for a reprocessed frame's metadata.
void ShadingRawReprocessPrepare(const CommandCall& call, CBuffer* metadata);
/// A property of the tone-curve filter; -1 without the filter.
int ToneCurvePropertyWrite(const CommandCall& call, unsigned int id, unsigned int value);
/// The tone-mapping filter's strength, at once.
void ToneMappingStrengthSet(const CommandCall& call, unsigned int strength);

/// A value widened for a "%u" or "%d" of a trace line.
template <typename T>
constexpr auto Printable(T value) {
  if constexpr (std::is_signed_v<T>) {
    return static_cast<int>(value);
  } else {
    return static_cast<unsigned int>(value);
  }
}

/// One value at byte 12 handed to `kOp`(channel, value, now) of the filter that `kFilter` finds;
/// the line carries the value.
template <typename T, auto kFilter, auto kOp>
int SetValue(CDSControllerBase& self, CommandCall& call) {
  const T value = call.Copy<wire::sCIspCmdChValue<T>>().value;
  auto* filter = kFilter(call);
  if (filter == nullptr) return kFailed;
  const int result = (filter->*kOp)(call.info->channel, value, true);
  Line(self, call, result, Printable(value));
  return result;
}

/// `kOp`(channel, &value) of the filter that `kFilter` finds; the value goes to byte 12 when the
/// operation answers 0. No line: the operation's result is the row's.
template <typename T, auto kFilter, auto kOp>
int GetValue(CDSControllerBase&, CommandCall& call) {
  auto* filter = kFilter(call);
  if (filter == nullptr) return kFailed;
  T value{};
  const int result = (filter->*kOp)(call.info->channel, &value);
  if (result == 0) call.As<wire::sCIspCmdChValue<T>>().value = value;
  return result;
}

}  // namespace q6isp::controller
