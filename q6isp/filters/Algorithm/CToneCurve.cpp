// The tone-curve filter: its life, setters and command handlers; the frame path is in
// CToneCurve_frame.cpp.
#include "q6isp/filters/Algorithm/CToneCurve.h"

#include <cstring>

#include "q6isp/common/framework/trace_marker.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "q6isp/filters/Algorithm/CToneCurve";

// Views the payload bytes in place, so whatever a "get" handler writes through the reference lands
// in the payload itself. The type must be the one that belongs to the command code.
template <typename T>
T& PayloadAs(std::byte* payload) {
  return *reinterpret_cast<T*>(payload);
}
}  // namespace

// Indexed directly by command code, so the order must follow the codes: entry 5,
// `CmdProcessFreqSet`, serves code 5. A missing entry at the end would still compile and leave an
// empty handler.
const std::array<CAFilterBase::Handler, kToneCmdCount> CToneCurve::kHandlers = {
    &Thunk<CToneCurve, &CToneCurve::CmdReset>,
    &Thunk<CToneCurve, &CToneCurve::CmdUpdateSuspend>,
    &Thunk<CToneCurve, &CToneCurve::CmdUpdateResume>,
    &Thunk<CToneCurve, &CToneCurve::CmdPropertyWrite>,
    &Thunk<CToneCurve, &CToneCurve::CmdPropertyRead>,
    &Thunk<CToneCurve, &CToneCurve::CmdProcessFreqSet>,
    &Thunk<CToneCurve, &CToneCurve::CmdCurveParamSet>,
    &Thunk<CToneCurve, &CToneCurve::CmdCurveParamGet>,
    &Thunk<CToneCurve, &CToneCurve::CmdManualControlSet>,
    &Thunk<CToneCurve, &CToneCurve::CmdLuxAdaptationTableSet>,
    &Thunk<CToneCurve, &CToneCurve::CmdLuxAdaptationTableGet>,
    &Thunk<CToneCurve, &CToneCurve::CmdLuxAdaptationTableLuxScaleSet>,
    &Thunk<CToneCurve, &CToneCurve::CmdLuxAdaptationTableLuxScaleGet>,
    &Thunk<CToneCurve, &CToneCurve::CmdHistOutputEnable>,
};

// Both engines exist before `Spawn`, since the handlers that run in the task use them. The filter
// begins with updates suspended, and `CmdUpdateResume` is the handler that lifts this.
CToneCurve::CToneCurve(const char* name, CObject* parent, int priority)
    : CAFilterBase(name, parent, priority, 1, 2, 1) {
  engine = new CToneCurveDrv(NameAppend("Dev"), this);
  hdrEngine = new CAEHdrExposureRatio(NameAppend("HDRRatioDrv"), this);
  bUpdateSuspended = 1;
  Spawn(kStackSize);
  static_cast<void>(Reset(true));
  KTraceMarker(KTRACE_EVENT_TONECURVE_CREATED);
}

// The task ends first, so that no handler can reach an engine that has been deleted.
CToneCurve::~CToneCurve() {
  EndTask();
  delete hdrEngine;
  delete engine;
}

int CToneCurve::CurveParamSet(short blackLevel, short whiteWeight, short linearityWhite,
                              short maxAdjustment, short linearityBlack) {
  sToneCurveCmdParams payload{.bImmediate = 1,
                              .pad = 0,
                              .blackLevel = blackLevel,
                              .whiteWeight = whiteWeight,
                              .linearityWhite = linearityWhite,
                              .maxAdjustment = maxAdjustment,
                              .linearityBlack = linearityBlack};
  return Post(kToneCmdCurveParamSet, payload);
}

// The handler fills the payload in place. All five outputs are written whatever `Post` answers, so
// check the result before using them: if the handler never ran, they are the zeros the payload
// started with.
int CToneCurve::CurveParamGet(short* blackLevel, short* whiteWeight, short* linearityWhite,
                              short* maxAdjustment, short* linearityBlack) {
  sToneCurveCmdParams payload{.bImmediate = 1};
  const int result = Post(kToneCmdCurveParamGet, payload);
  *blackLevel = payload.blackLevel;
  *whiteWeight = payload.whiteWeight;
  *linearityWhite = payload.linearityWhite;
  *maxAdjustment = payload.maxAdjustment;
  *linearityBlack = payload.linearityBlack;
  return result;
}

// The payload type is shared with the "get" command, which writes through these pointers; hence
// the casts, although this path only hands the tables to the engine's setter. A refusal by the
// engine is logged by the handler and not passed back to the caller.
int CToneCurve::LuxAdaptationTableSet(eToneCurveParam param,
                                      const q6isp::wire::sToneCurveLuxAdapationTable* table,
                                      const q6isp::wire::sToneCurveLuxAdapationTableBias* bias) {
  // The engine copies the tables in the filter's task while the caller waits.
  sToneCurveCmdLuxTable payload{
      .bImmediate = 1,
      .pad = {},
      .param = param,
      .table = const_cast<q6isp::wire::sToneCurveLuxAdapationTable*>(table),
      .bias = const_cast<q6isp::wire::sToneCurveLuxAdapationTableBias*>(bias)};
  return Post(kToneCmdLuxAdaptationTableSet, payload);
}

int CToneCurve::HistogramOutputEnable(bool enable) {
  sToneCurveCmdByte payload{.bImmediate = 1, .value = enable ? uint8_t{1} : uint8_t{0}};
  return Post(kToneCmdHistOutputEnable, payload);
}

// Applies the level to the filter and to `engine`, but not to `hdrEngine`. The answer is the
// filter's own previous level.
int CToneCurve::DbgLevelSet(int level) {
  const int previous = CAFilterBase::DbgLevelSet(level);
  engine->DbgLevelSet(level);
  return previous;
}

int CToneCurve::Info() const {
  const int length = CAFilterBase::Info();
  return length +
         InfoPrint("  driver = %p [%s]\n", static_cast<const void*>(engine), engine->NameGet());
}

// Both engines are initialised and the flags raised before the base's `Started` is called.
// `bUpdateSuspended` is not touched, so a suspended filter stays suspended across a start.
void CToneCurve::Started() {
  engine->Initialize(0);
  hdrEngine->Initialize();
  resync = 1;
  freeRunning = 1;
  CAFilterBase::Started();
}

int CToneCurve::CmdProcessor(int kind, size_t length, size_t replyCapacity, void* arguments) {
  // The range check must precede the table lookup. A code outside it answers -1 and is neither run
  // nor deferred.
  if (kind < 0 || kind >= kToneCmdCount) return -1;
  return RunOrDefer(kind, length, replyCapacity, arguments, kHandlers[kind]);
}

// Resets the curve engine only; `hdrEngine` and the filter's own flags, such as `customParams`,
// keep their values.
void CToneCurve::CmdReset(std::byte*, size_t) { engine->Reset(); }

void CToneCurve::CmdUpdateSuspend(std::byte*, size_t) { bUpdateSuspended = 1; }

void CToneCurve::CmdUpdateResume(std::byte*, size_t) {
  // The engine is initialised while updates are still suspended, so they resume from a fresh state
  // and not from the one held before the suspension.
  engine->Initialize(0);
  bUpdateSuspended = 0;
}

// Properties belong to `hdrEngine`; the curve engine never sees them.
void CToneCurve::CmdPropertyWrite(std::byte* payload, size_t) {
  const auto& command = PayloadAs<sAFCmdProperty>(payload);
  hdrEngine->PropertyWrite(command.id, command.value);
}

void CToneCurve::CmdPropertyRead(std::byte* payload, size_t) {
  auto& command = PayloadAs<sAFCmdProperty>(payload);
  // Starts from the incoming value, so if `hdrEngine` leaves it alone, the caller gets back what
  // it sent.
  unsigned value = command.value;
  hdrEngine->PropertyRead(command.id, &value);
  command.value = value;
}

void CToneCurve::CmdProcessFreqSet(std::byte* payload, size_t) {
  const uint16_t frequency = PayloadAs<sAFCmdProcessFreq>(payload).frequency;
  // Zero is stored as 1, so this command cannot set a frequency of zero; 5 stays 5.
  processFrequency = frequency == 0 ? 1 : frequency;
}

void CToneCurve::CmdCurveParamSet(std::byte* payload, size_t) {
  const auto& p = PayloadAs<sToneCurveCmdParams>(payload);
  // Marks the parameters as set by command. None of the handlers here clears the mark again, not
  // even `CmdReset`.
  customParams = 1;
  engine->SetCurveParam(p.blackLevel, p.whiteWeight, p.linearityWhite, p.maxAdjustment,
                        p.linearityBlack);
}

void CToneCurve::CmdCurveParamGet(std::byte* payload, size_t) {
  auto& p = PayloadAs<sToneCurveCmdParams>(payload);
  engine->GetCurveParam(&p.blackLevel, &p.whiteWeight, &p.linearityWhite, &p.maxAdjustment,
                        &p.linearityBlack);
}

void CToneCurve::CmdManualControlSet(std::byte* payload, size_t) {
  engine->SetManualControl(PayloadAs<sToneCurveCmdByte>(payload).value != 0);
}

void CToneCurve::CmdLuxAdaptationTableSet(std::byte* payload, size_t) {
  const auto& command = PayloadAs<sToneCurveCmdLuxTable>(payload);
  // The handler returns nothing, so the log line is the only sign that the engine refused a table.
  if (!engine->SetLuxAdaptationTable(static_cast<eToneCurveParam>(command.param), command.table,
                                     command.bias)) {
    VRN_ERROR("%s: lux table %u refused\n", NameGet(), command.param);
  }
}

// The engine writes straight into the caller's tables, which must stay valid until the command has
// run. Its result is dropped, so a failed read is not reported.
void CToneCurve::CmdLuxAdaptationTableGet(std::byte* payload, size_t) {
  const auto& command = PayloadAs<sToneCurveCmdLuxTable>(payload);
  static_cast<void>(engine->GetLuxAdaptationTable(static_cast<eToneCurveParam>(command.param),
                                                  command.table, command.bias));
}

void CToneCurve::CmdLuxAdaptationTableLuxScaleSet(std::byte* payload, size_t) {
  engine->SetLuxAdaptationTableLuxScale(
      static_cast<eLuxScale>(PayloadAs<sToneCurveCmdLuxScale>(payload).value));
}

void CToneCurve::CmdLuxAdaptationTableLuxScaleGet(std::byte* payload, size_t) {
  // The reply goes through the pointer in the payload, not into the payload itself; a null pointer
  // makes the command do nothing.
  eLuxScale* scale = PayloadAs<sToneCurveCmdLuxScale>(payload).scale;
  if (scale != nullptr) engine->GetLuxAdaptationTableLuxScale(scale);
}

void CToneCurve::CmdHistOutputEnable(std::byte* payload, size_t) {
  // Stores the byte as sent; `HistogramOutputEnable` has already reduced it to 0 or 1.
  histogramOutput = PayloadAs<sToneCurveCmdByte>(payload).value;
}
