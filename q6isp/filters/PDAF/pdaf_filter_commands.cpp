// CPDAF's eleven commands on the filter's task, the property table of command 0, and the
// user-defined ROI setter that prepares command 5 on the caller's task.
#include <algorithm>
#include <cstring>

#include "q6isp/filters/PDAF/CPDAF.h"
#include "q6isp/filters/PDAF/PDAFDebug.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "q6isp/filters/PDAF/engine/pdaf_focus_codes.h"
#include "q6isp/filters/PDAF/pdaf_filter_state.h"
#include "q6isp/wire/pdaf.h"
#include "vrn/core/CLogger.h"

namespace {

using q6isp::wire::ePDAFProperty;
using q6isp::wire::sCIspCmdVelmoChAFFocusNow;

constexpr uint8_t kTapKind = 31;
constexpr uint8_t kDefaultKind = 15;

// Indexed by the property's value, so the order must follow PixelEngine::Protocol, and a new line
// needs the bound in Protocol raised with it.
const char* const kProtocolLines[] = {"PDAF: protocol(LOCAL)\n",
                                      "PDAF: protocol(REMOTE_BLOCKING)\n",
                                      "PDAF: protocol(REMOTE_NON_BLOCKING)\n"};
const char* const kEngineLines[] = {"PDAF: engineImpl(SCALAR)\n", "PDAF: engineImpl(NEON64)\n"};
// Indexed by the property's value plus one, because the host counts from -1 for UNSET.
const char* const kBehaviorLines[] = {
    "PDAF: multiCamBehavior(UNSET)\n",     "PDAF: multiCamBehavior(MASTER_ONLY)\n",
    "PDAF: multiCamBehavior(WIDE_ONLY)\n", "PDAF: multiCamBehavior(TELE_ONLY)\n",
    "PDAF: multiCamBehavior(NONE)\n",      "PDAF: multiCamBehavior(ANY)\n",
    "PDAF: multiCamBehavior(ALL)\n",       "PDAF.multiCamBehavior(WIDE_MASTER)\n"};

const char* OverrideName(int8_t state) {
  return state == 0 ? "AUTO" : state > 0 ? "FORCED_ON" : "FORCED_OFF";
}

/// Forced on sets the category's bit, forced off clears it, automatic leaves it.
uint32_t ApplyOverrides(uint32_t mask, const std::array<int8_t, 4>& overrides) {
  // Category k is bit k, and bits from 4 up pass through. A mask of 0x7 with overrides {0, -1, 0,
  // 1} loses bit 1 and gains bit 3, giving 0xD.
  for (size_t category = 0; category < overrides.size(); ++category) {
    if (overrides[category] > 0) mask |= 1u << category;
    if (overrides[category] < 0) mask &= ~(1u << category);
  }
  return mask;
}

// The arguments of one property write. It refers to the filter's state and is built for a single
// handler call, so handlers must not keep it.
struct Property {
  CPDAF::State& s;
  size_t channel;
  uint32_t value;

  // Reads the same 32 bits as signed, so 0xFFFFFFFF from the host means -1.
  int32_t Signed() const { return static_cast<int32_t>(value); }
  /// The channel's PDAF::Channel, when the property is for one that exists.
  PDAF::Channel* Channel() const {
    // CmdProcessor lets property writes through with any channel word, so the range has to be
    // checked here before the table is indexed.
    return channel < CPDAF::kChannels ? s.channels[channel] : nullptr;
  }
};

using PropertyHandler = void (*)(const Property& p);

void Protocol(const Property& p) {
  // The check comes first because the value both indexes the text table and is cast to the enum.
  if (p.value > 2) {
    CLogger::Print("PDAF: protocol(value=0x%08X) ignored\n", p.value);
    return;
  }
  CLogger::Print("%s", kProtocolLines[p.value]);
  p.s.pool.protocolSet(static_cast<PDAF::PixelEngine::Protocol>(p.value));
}

// Accepts its identifier and does nothing. The entry keeps the handlers after it at their places
// in kProperties.
void Reserved(const Property&) {}

void EngineImpl(const Property& p) {
  if (p.value > 1) {
    CLogger::Print("PDAF: engineImpl(value=0x%08X) ignored\n", p.value);
    return;
  }
  CLogger::Print("%s", kEngineLines[p.value]);
  p.s.pool.vectorSet(p.value);
}

// The flags are held in three places: the filter's state, the pool and each existing channel.
// Updating only one would leave the others logging by the old flags.
void Logging(const Property& p) {
  CLogger::Print("PDAF: logging(0x%08X)\n", p.value);
  p.s.logging = p.value;
  p.s.pool.traceFlagsSet(p.value);
  for (PDAF::Channel* channel : p.s.channels) {
    if (channel != nullptr) channel->loggingSet(p.value);
  }
}

void MultiCamBehavior(const Property& p) {
  const int32_t value = p.Signed();
  // Compared as signed so that -1 passes. The added one then maps -1..6 to 0..7: a value of 1
  // selects entry 2, WIDE_ONLY.
  if (value < -1 || value > 6) {
    CLogger::Print("PDAF: multiCamBehavior(value=0x%08X) ignored\n", p.value);
    return;
  }
  CLogger::Print("%s", kBehaviorLines[value + 1]);
  // Kept apart from behaviorDefault, which command 3 writes, so neither setting overwrites the
  // other.
  p.s.behaviorOverride = static_cast<PDAFMultiCamBehavior>(value + 1);
}

void MaxWorkload(const Property& p) {
  CLogger::Print("PDAF: setMaxWorkload(ch=%zu, workload=%d)\n", p.channel, p.Signed());
  // For a channel that does not exist the request is still printed, then dropped. The other
  // per-channel properties follow the same pattern.
  if (PDAF::Channel* channel = p.Channel()) channel->workloadSet(p.Signed());
}

// Applies to the whole filter; the channel word is ignored.
void RecordedROIs(const Property& p) {
  CLogger::Print("PDAF: recordedROIs(0x%08X)\n", p.value);
  p.s.recordedROIs = p.value;
}

void CorrEnable(const Property& p) {
  CLogger::Print("PDAF: setCorrEnable(ch=%zu, value=%d)\n", p.channel, p.Signed());
  if (PDAF::Channel* channel = p.Channel()) channel->corrEnableSet(p.Signed());
}

void HistoIIROverride(const Property& p) {
  CLogger::Print("PDAF: histoIIRoverride(%d)\n", p.Signed());
  p.s.histoIIRoverride = p.Signed();
}

void Traces(const Property& p) {
  CLogger::Print("PDAF: traces(ch=%zu, 0x%08X)\n", p.channel, p.value);
  // The test also bounds the index into traceMask. The mask stays in the filter's state, so
  // nothing is passed to the channel itself.
  if (p.Channel() != nullptr) p.s.traceMask[p.channel] = p.value;
}

void IgnoreUpdates(const Property& p) {
  CLogger::Print("PDAF: setIgnoreUpdates(ch=%zu, %s)\n", p.channel, p.value != 0 ? "YES" : "NO");
  if (PDAF::Channel* channel = p.Channel()) channel->ignoreUpdatesSet(p.value != 0);
}

void AFEVerticalMode(const Property& p) {
  CLogger::Print("PDAF: setAFEVerticalMode(ch=%zu, verticalMode=%d)\n", p.channel, p.Signed());
  if (PDAF::Channel* channel = p.Channel()) channel->afeVerticalModeSet(p.Signed());
}

void FocusMapMaxWorkload(const Property& p) {
  CLogger::Print("PDAF: setFocusMapMaxWorkload(ch=%zu, workload=%d)\n", p.channel, p.Signed());
  if (PDAF::Channel* channel = p.Channel()) channel->focusMapWorkloadSet(p.Signed());
}

void FocusMapCorrEnable(const Property& p) {
  CLogger::Print("PDAF: setFocusMapCorrEnable(ch=%zu, value=%d)\n", p.channel, p.Signed());
  if (PDAF::Channel* channel = p.Channel()) channel->focusMapCorrEnableSet(p.Signed());
}

void FocusMapMergeMethod(const Property& p) {
  CLogger::Print("PDAF: setFocusMapMergeMethod(ch=%zu, value=%d)\n", p.channel, p.Signed());
  if (PDAF::Channel* channel = p.Channel()) channel->focusMapMergeMethodSet(p.Signed());
}

void Test(const Property& p) {
  CLogger::Print("PDAF: setTest(value=%d)\n", p.Signed());
  // A global, not part of the filter's state, so the value is shared by all CPDAF instances in the
  // process.
  PDAF::test = p.value;
}

void ObjectCategory(const Property& p) {
  // Both bytes are signed: the low one is the state, the next the category, and a negative
  // category means all four. 0xFF01 forces every category on; 0x02FF forces category 2 off. A
  // category above 3 changes no override.
  const auto state = static_cast<int8_t>(p.value & 0xFF);
  const auto category = static_cast<int8_t>(p.value >> 8 & 0xFF);
  const int8_t normalised = state == 0 ? 0 : state > 0 ? 1 : -1;
  if (category < 0) {
    CLogger::Print("PDAF: enableObjectCategory(state=%s)\n", OverrideName(normalised));
    p.s.categoryOverride.fill(normalised);
  } else if (category < 4) {
    CLogger::Print("PDAF: enableObjectCategory(cat=%d, state=%s)\n", int{category},
                   OverrideName(normalised));
    p.s.categoryOverride[static_cast<size_t>(category)] = normalised;
  }
  // Applied at once, without waiting for a focus-now. Going back to automatic leaves a category's
  // bit as the override last made it, until CmdFocusNow rebuilds the low four bits.
  for (PDAF::ROIManager& rois : p.s.roiManagers) {
    rois.categoryMask = ApplyOverrides(rois.categoryMask, p.s.categoryOverride);
  }
}

// The host's 1 and 2 become intents 0 (VIDEO) and 1 (PHOTO); any other low byte means automatic.
void Intent(const Property& p) {
  const uint8_t selection = p.value & 0xFF;
  if (selection != 1 && selection != 2) {
    CLogger::Print("PDAF: setIntent(auto)\n");
    // Only the override is dropped. The managers and channels keep their present intent until
    // something else sets it, such as a focus-now.
    p.s.intentOverride = -1;
    return;
  }
  const int8_t intent = selection == 1 ? 0 : 1;
  CLogger::Print(intent == 0 ? "PDAF: setIntent(VIDEO)\n" : "PDAF: setIntent(PHOTO)\n");
  p.s.intentOverride = intent;
  // The managers are updated even where no channel exists, as they are separate from the channel
  // table.
  for (PDAF::ROIManager& rois : p.s.roiManagers) rois.intent = intent;
  for (PDAF::Channel* channel : p.s.channels) {
    if (channel != nullptr) channel->intentSet(intent);
  }
}

void WeightMapEnable(const Property& p) {
  CLogger::Print("PDAF: setWeightMapEnable(ch=%zu, value=%d)\n", p.channel, p.Signed());
  if (PDAF::Channel* channel = p.Channel()) channel->weightMapSet(p.Signed());
}

/// By identifier, from 0x780.
constexpr PropertyHandler kProperties[] = {Protocol,
                                           Reserved,
                                           EngineImpl,
                                           Logging,
                                           MultiCamBehavior,
                                           MaxWorkload,
                                           RecordedROIs,
                                           CorrEnable,
                                           HistoIIROverride,
                                           Traces,
                                           IgnoreUpdates,
                                           AFEVerticalMode,
                                           FocusMapMaxWorkload,
                                           FocusMapCorrEnable,
                                           FocusMapMergeMethod,
                                           Test,
                                           ObjectCategory,
                                           Intent,
                                           WeightMapEnable};
// Checks the number of entries, not their order: two swapped handlers would still compile and
// answer to each other's identifiers.
static_assert(std::size(kProperties) ==
              q6isp::wire::kPDAFPropertyLast - q6isp::wire::kPDAFPropertyFirst + 1);

}  // namespace

namespace PDAF {

/// Command handlers; each gets the filter's state and the command's body.
struct FilterCommands {
  using Handler = void (*)(CPDAF& filter, CPDAF::State& s, void* body);

  static void CmdPropertyWrite(CPDAF&, CPDAF::State& s, void* body) {
    const auto& args = *static_cast<const PropertyArgs*>(body);
    // An identifier outside the table is ignored without a message. After this check the
    // difference below is a valid index: 0x783 gives 3, Logging.
    if (args.id < q6isp::wire::kPDAFPropertyFirst || args.id > q6isp::wire::kPDAFPropertyLast) {
      return;
    }
    kProperties[args.id - q6isp::wire::kPDAFPropertyFirst](
        Property{s, static_cast<size_t>(args.head.channel), args.value});
  }

  /// Nothing is readable: the record's value goes back as 0.
  static void CmdPropertyRead(CPDAF&, CPDAF::State&, void* body) {
    static_cast<PropertyArgs*>(body)->value = 0;
  }

  // Code 9 is accepted without effect; the entry keeps kCommands indexed by command code.
  static void CmdControl(CPDAF&, CPDAF::State&, void*) {}

  static void CmdRPCSetupChanged(CPDAF&, CPDAF::State& s, void*) {
    // Tasks are aborted only when the pool yields no RPC; otherwise the channels are left running.
    if (s.pool.getRPC(true) != nullptr) return;
    for (Channel* channel : s.channels) {
      if (channel != nullptr) channel->abortTasks();
    }
  }

  static void CmdSetMultiCamBehavior(CPDAF&, CPDAF::State& s, void* body) {
    // The body of this command has no head: its first word is the behavior, which is why
    // CarriesChannel excludes the code.
    s.behaviorDefault =
        static_cast<PDAFMultiCamBehavior>(static_cast<const MultiCamBehaviorArgs*>(body)->behavior);
  }

  static void CmdConfigure(CPDAF& filter, CPDAF::State& /*s*/, void* body) {
    const auto& args = *static_cast<const ConfigureArgs*>(body);
    filter.ConfigureChannel(static_cast<size_t>(args.head.channel), args.sensor);
  }

  static void CmdSetUserDefinedROI(CPDAF&, CPDAF::State& s, void* body) {
    const auto& args = *static_cast<const UserDefinedROIArgs*>(body);
    const size_t index = static_cast<size_t>(args.head.channel);
    // Indexed without a check because CmdProcessor has already turned away invalid channels. The
    // same holds for the handlers below.
    Channel* channel = s.channels[index];
    // For a missing or disabled channel the command is dropped and the manager keeps its earlier
    // ROIs.
    if (channel == nullptr || !channel->isEnabled()) return;
    const Rect normalised{static_cast<int32_t>(args.x), static_cast<int32_t>(args.y),
                          static_cast<int32_t>(args.width), static_cast<int32_t>(args.height)};
    // The conversion needs the channel's sensor, so it is done here on the filter's task;
    // setUserDefinedROI sends the union still normalised.
    Rect box = channel->sensorGet().normalizedConfigToAbsoluteSensor(normalised, 1000);
    // A box that comes out under one unit wide or high is made wholly empty, so no stray position
    // is stored with it.
    if (box.w < 1 || box.h < 1) box = {};
    if ((s.logging & logging::kAFWindows) != 0) {
      CLogger::Print("PDAF:CH%zu AFRECT     [ %4d x %4d @ (%+5d, %+5d) ] TYPE = %s\n", index, box.w,
                     box.h, box.x, box.y, args.kind == kTapKind ? "TAP" : "DEFAULT");
    }
    if (args.kind != kTapKind && args.kind != kDefaultKind) return;
    ROIManager& rois = s.roiManagers[index];
    const bool tapped = args.kind == kTapKind;
    // Both ROIs are written each time, the unselected one with an empty rectangle, so a tap
    // displaces the default region and the reverse. Writing only the selected one would leave the
    // older region in place beside it.
    rois.tapRoi = ROIManager::Roi{
        .type = TAP, .nodeIndex = {}, .rect = tapped ? box : Rect{}, .id = 0, .valid = 1};
    rois.defaultRoi = ROIManager::Roi{
        .type = DEFAULT, .nodeIndex = {}, .rect = tapped ? Rect{} : box, .id = 0, .valid = 1};
  }

  static void CmdSetVisibleRect(CPDAF&, CPDAF::State& s, void* body) {
    const auto& args = *static_cast<const VisibleRectArgs*>(body);
    // Stored whether or not the channel exists yet; only the channel number has to be valid.
    s.visibleRects[static_cast<size_t>(args.head.channel)] = {args.x, args.y, args.width,
                                                              args.height};
  }

  static void CmdFocusHint(CPDAF&, CPDAF::State& s, void* body) {
    const size_t index = static_cast<size_t>(static_cast<const ChannelArgs*>(body)->head.channel);
    if (s.channels[index] != nullptr) s.channels[index]->focusHint();
    const uint64_t bit = uint64_t{1} << index;
    // The first hint of a streak sets the count to 0 and later ones raise it up to 9: three hints
    // give 0, 1, 2, and from the tenth on it stays 9. This handler sets the streak bit but does
    // not clear it.
    if ((s.focusHintStreak & bit) == 0) {
      s.focusHintCount[index] = 0;
      s.focusHintStreak |= bit;
    } else {
      s.focusHintCount[index] = std::min<uint64_t>(s.focusHintCount[index] + 1, 9);
    }
  }

  static void CmdFocusNow(CPDAF&, CPDAF::State& s, void* body) {
    const auto& args = *static_cast<const FocusNowArgs*>(body);
    const size_t index = static_cast<size_t>(args.head.channel);
    sCIspCmdVelmoChAFFocusNow record{};
    // Copied because the command carries plain bytes. The length is that of the wire record, which
    // must not exceed the 44 bytes of args.record.
    std::memcpy(&record, args.record, sizeof(record));
    ROIManager& rois = s.roiManagers[index];
    const int32_t select = record.intentSelect;
    // A selection of 0 gives intent 1 (PHOTO), 1 and 2 give 0 (VIDEO), and any other value leaves
    // the intent unchanged.
    if (select >= 0 && select <= 2) rois.intent = select == 0 ? 1 : 0;
    // The four category bits are rebuilt from nothing and the higher bits kept. An object mode of
    // 2 or more turns on categories 0 to 2; category 3 comes on only through an override, which
    // would make the low bits 0xF.
    uint32_t mask = rois.categoryMask & ~0xFu;
    if (record.objectMode.get() >= 2) mask |= 0x7u;
    // Overrides go on last, so a category forced on or off stays so whatever the host's record
    // asks for.
    rois.categoryMask = ApplyOverrides(mask, s.categoryOverride);
    Channel* channel = s.channels[index];
    if (channel != nullptr) channel->focusNow(record);
    // Comes after focusNow so that a forced intent has the last word, both in the manager and in
    // the channel.
    if (s.intentOverride >= 0) {
      rois.intent = s.intentOverride;
      if (channel != nullptr) channel->intentSet(s.intentOverride);
    }
  }

  static void CmdSetDebug(CPDAF&, CPDAF::State& s, void* body) {
    const auto& args = *static_cast<const SetDebugArgs*>(body);
    const size_t index = static_cast<size_t>(args.head.channel);
    uint32_t& mask = s.debugMask[index];
    // Bits add up over calls, and the channel receives the whole mask, not the change: with 0x5
    // stored, disabling 0x4 leaves 0x1. The mask is stored even when the channel does not exist.
    mask = args.enable != 0 ? mask | args.mask : mask & ~args.mask;
    if (s.channels[index] != nullptr) s.channels[index]->debugMaskSet(mask);
  }
};

namespace {

// Indexed by CommandCode, so the order must match the enum; the assertion below checks only the
// number of entries.
constexpr FilterCommands::Handler kCommands[] = {
    FilterCommands::CmdPropertyWrite,   FilterCommands::CmdPropertyRead,
    FilterCommands::CmdRPCSetupChanged, FilterCommands::CmdSetMultiCamBehavior,
    FilterCommands::CmdConfigure,       FilterCommands::CmdSetUserDefinedROI,
    FilterCommands::CmdSetVisibleRect,  FilterCommands::CmdFocusHint,
    FilterCommands::CmdFocusNow,        FilterCommands::CmdControl,
    FilterCommands::CmdSetDebug};
static_assert(std::size(kCommands) == kLastCommandCode + 1);

/// The commands whose channel word indexes the per-channel tables.
bool CarriesChannel(int code) {
  // kSetMultiCamBehavior has no head, and the handler of kRPCSetupChanged does not use its
  // channel. A new command without a channel word must be added here, or CmdProcessor would take
  // its first bytes for one.
  return code != static_cast<int>(CommandCode::kRPCSetupChanged) &&
         code != static_cast<int>(CommandCode::kSetMultiCamBehavior);
}

}  // namespace
}  // namespace PDAF

// Runs one command on the filter's task. An unknown code returns -1; a command that is ignored
// still returns 0, so 0 does not mean that anything changed. `arguments` must point to the record
// belonging to `kind`.
int CPDAF::CmdProcessor(int kind, size_t /*length*/, size_t /*reply_capacity*/, void* arguments) {
  if (kind < 0 || kind > PDAF::kLastCommandCode) return -1;
  // Property writes are exempt from the channel check because several of them concern the whole
  // filter and ignore the channel; the per-channel ones check it through Property::Channel.
  if (PDAF::CarriesChannel(kind)) {
    const auto& head = *static_cast<const PDAF::CommandHead*>(arguments);
    // The setters refuse other channels; a record that still names one changes nothing.
    if (!ChannelValid(static_cast<size_t>(head.channel)) &&
        kind != static_cast<int>(PDAF::CommandCode::kPropertyWrite)) {
      return 0;
    }
  }
  PDAF::kCommands[kind](*this, *state_, arguments);
  return 0;
}

// Reduces the host's weighted windows to one rectangle and a kind, then sends them as command 5.
// Both arrays must have kUserWindows entries. Weights matter only as zero or nonzero, and no ROI
// is touched here: that happens in CmdSetUserDefinedROI.
int CPDAF::setUserDefinedROI(size_t channel, const q6isp::wire::sCIspRectNormalized* windows,
                             const uint8_t* weights, bool wait) {
  if (!ChannelValid(channel) || windows == nullptr || weights == nullptr) return -1;
  int weighted = 0;
  // Starting from the opposite extremes lets the first window replace all four. If none counts,
  // right stays below left and the rectangle is sent as zeros.
  int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
  for (size_t k = 0; k < kUserWindows; ++k) {
    const q6isp::wire::sCIspRectNormalized& w = windows[k];
    if ((state_->logging & PDAF::logging::kAFWindows) != 0) {
      CLogger::Print("PDAF:CH%zu AFWIN%02zu    [ %4d x %4d @ (%+5d, %+5d) ] WEIGHT = %d\n", channel,
                     k, int{w.width.get()}, int{w.height.get()}, int{w.x.get()}, int{w.y.get()},
                     int{weights[k]});
    }
    if (weights[k] == 0) continue;
    // Counted before the size check, so a weighted window without area still influences the kind
    // but adds nothing to the union.
    ++weighted;
    if (w.width == 0 || w.height == 0) continue;
    left = std::min<int64_t>(left, w.x);
    top = std::min<int64_t>(top, w.y);
    // Far edges are kept, not sizes, and summed in 64 bits. Windows of 200 x 200 at (100, 100) and
    // 100 x 100 at (500, 300) reach 600 and 400, giving 500 x 300 at (100, 100).
    right = std::max<int64_t>(right, int64_t{w.x} + w.width);
    bottom = std::max<int64_t>(bottom, int64_t{w.y} + w.height);
  }
  // Exactly one or exactly 16 weighted windows count as a tap; any other number, none included, is
  // the default kind.
  PDAF::UserDefinedROIArgs args{.head = PDAF::MakeHead(channel),
                                .x = 0,
                                .y = 0,
                                .width = 0,
                                .height = 0,
                                .kind = weighted == 1 || weighted == 16 ? kTapKind : kDefaultKind};
  if (right > left && bottom > top) {
    args.x = static_cast<uint32_t>(left);
    args.y = static_cast<uint32_t>(top);
    args.width = static_cast<uint32_t>(right - left);
    args.height = static_cast<uint32_t>(bottom - top);
  }
  // Held in the filter's state, one record for each channel, because with kNoWait this function
  // can return before the task has handled the command, and a local record would be gone by then.
  state_->userROIRecords[channel] = sCIOObjectCmd::With(
      NextCommandSequence(), static_cast<int>(PDAF::CommandCode::kSetUserDefinedROI), args);
  return Cmd(&state_->userROIRecords[channel], wait ? os::kForever : os::kNoWait);
}
