// The lens-shading filter's life, its setters and its properties. The command handlers are in
// lsc_commands.cpp, the frame path in lsc_frame.cpp, the statistics input in lsc_statistics.cpp and
// raw reprocessing in lsc_raw_reprocess.cpp.
#include <cstdlib>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/drivers/Algorithm/CAdaptiveLS2.h"
#include "q6isp/drivers/Algorithm/CLensShadingQ3.h"
#include "q6isp/filters/Algorithm/CLSC2.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

// Packs a payload into a reusable command record. The payload's bytes become the record's
// `arguments` with `bImmediate` at byte 0, which is why the kept-message setters can later change
// the flag by writing `arguments[0]` alone.
template <typename T>
sCIOObjectCmd KeptCommand(int code, const T& payload) {
  return sCIOObjectCmd::With(0, code, payload);
}
}  // namespace

// Leaves both engine pointers null and neither calls `Initialization` nor spawns the task. A
// derived constructor must create the engines first, because `Initialization` reaches
// `adaptiveEngine` through `RefreshSnapshot`.
CLSC::CLSC(const char* name, CObject* parent, int priority, size_t inputs, size_t outputs,
           size_t pools)
    : CAFilterBase(name, parent, priority, inputs, outputs, pools) {
  holdCounter = 0;
  redMean = 1.0f;
  blueMean = 1.0f;
  // Suspend and resume share one command code and differ only in the value byte, 1 or 0. Each has
  // its own record, so posting one does not overwrite the other.
  alsSuspendMessage = KeptCommand(kLSCCmdALSSuspend, sLSCCmdByte{.bImmediate = 1, .value = 1});
  alsResumeMessage = KeptCommand(kLSCCmdALSSuspend, sLSCCmdByte{.bImmediate = 1, .value = 0});
  modulationSuspendOff =
      KeptCommand(kLSCCmdModulationSuspendSet, sLSCCmdByte{.bImmediate = 1, .value = 0});
  modulationSuspendOn =
      KeptCommand(kLSCCmdModulationSuspendSet, sLSCCmdByte{.bImmediate = 1, .value = 1});
}

// Runs after the derived destructor, which has by then ended the task, so no handler or frame is
// still using the engines when they are deleted.
CLSC::~CLSC() {
  delete adaptiveEngine;
  delete profileEngine;
}

// The base form accepts the call and answers 0 without posting anything: code 34 lies outside
// `kAcceptedCodes`, whose highest bit is 33. `CLSC2` overrides this with a real command.
int CLSC::ALS2ProfileSet(const q6isp::wire::sCIspCmdChAls2ProfileSet*) { return 0; }

// Strengths, brightness index and colour temperature are written as fixed defaults (256, 110 and
// 4000), not read from current state; the modulation fields and the adaptive state are live. It
// needs `adaptiveEngine` to exist. `split` and `normSelect` are left alone, so `Started` copies
// them itself.
void CLSC::RefreshSnapshot() {
  snapshot.adaptiveActive = adaptiveEngine->IsEnabled() ? 1u : 0u;
  snapshot.cct = kDefaultCCT;
  snapshot.modulationEnable = modulationEnable ? 1u : 0u;
  snapshot.modulationMode = modulationMode;
  snapshot.modulationSuspend = modulationSuspend ? 1u : 0u;
  snapshot.brightnessIndex = kBrightnessIndexLimit;
  snapshot.strength = kFullStrength;
  snapshot.luxStrength = kFullStrength;
  adaptiveEngine->getALS2state(&snapshot.als2);
}

void CLSC::Initialization() {
  // Drops the checked calibration, so the host has to send a full-image configuration again before
  // there is one to work from.
  configuration.reset();
  crop = {};
  std::memset(frameWindow, 0, sizeof(frameWindow));
  cropSet = false;
  normalise = false;
  enable = false;
  mode = kLSModeNormal;
  modulationEnable = true;
  modulationSuspend = false;
  modulationMode = {};
  holdCounter = 0;
  // Only the pointers are cleared. The filter does not own the tables and frees nothing here.
  modulationTable = nullptr;
  luxModulationTable = nullptr;
  // These match the member defaults. Read back as properties, the first pair gives 110 << 16 =
  // 0x6E0000 and the second 0x01000100.
  propertyValues = {110, 0, 256, 256};
  // Full strength is stored with the override off; a property write of 256 or less is what turns
  // `manualActive` on.
  manualStrength = kFullStrength;
  manualActive = false;
  debugFlags = 0;
  redMean = blueMean = 1.0f;
  split = splitPending = false;
  force = true;
  normSelect = kLSNormAuto;
  normSelectPending = false;
  outputCounter = 0;
  snapshot = {};
  // Has to come last: it reads the modulation fields set above, and clearing `snapshot` afterwards
  // would wipe what it fills in.
  RefreshSnapshot();
}

// Properties and commands may have changed state since `Initialization`, so the snapshot is
// rebuilt here. The base's `Started` is called only once that state is in place.
void CLSC::Started() {
  force = true;
  RefreshSnapshot();
  snapshot.split = split ? 1 : 0;
  snapshot.normSelect = normSelect;
  CAFilterBase::Started();
}

int CLSC::Info() const {
  const int length = CAFilterBase::Info();
  return length + InfoPrint("  settingCounter %d\n", static_cast<int>(outputCounter));
}

// The old priority is read before the new one is set, so that a caller can put it back later.
int CLSC::AdjustTaskPriority(int priority) {
  const TASK task = static_cast<TASK>(TaskGet());
  const int previous = KS_inqpriority(task);
  KS_defpriority(task, priority);
  return previous;
}

// Turns a brightness index into a strength by linear interpolation; without a table the answer is
// full strength. Entries must run from the highest index to the lowest, as both end checks and the
// search depend on it. With indexes 100 and 60 and strengths 256 and 128, v = 70 gives (256 * 10 +
// 128 * 30) / 40 = 160.
unsigned CLSC::ComputeModulationWeight(unsigned int v) const {
  const sLSCModulationTable* t = modulationTable;
  if (t == nullptr) return kFullStrength;
  const size_t n = t->count;
  // Values at or beyond either end take that end's strength; nothing is extrapolated.
  if (v >= t->index[0]) return t->strength[0];
  if (v <= t->index[n - 1]) return t->strength[n - 1];
  for (size_t i = 1; i < n; ++i) {
    // Stops at the first entry not above `v`. The entry before it is then above `v`, so the two
    // enclose the value.
    if (t->index[i] > v) continue;
    // Each strength is weighted by the distance to the opposite entry, so the nearer one counts
    // more. Widening to 64 bits keeps the differences signed and the products from wrapping.
    const int64_t below = std::abs(int64_t{t->index[i]} - v);
    const int64_t above = std::abs(int64_t{t->index[i - 1]} - v);
    return static_cast<unsigned>(base::DivideOrZero(
        int64_t{t->strength[i - 1]} * below + int64_t{t->strength[i]} * above, above + below));
  }
  return t->strength[n - 1];
}

// Stores a property, ignoring unknown ids without reporting them.
void CLSC::ApplyProperty(uint32_t id, uint32_t value) {
  switch (id) {
    case kPropManualStrength:
      manualStrength = value;
      // A value above 256 switches the override off, yet it is still stored and read back: writing
      // 257 leaves `manualActive` false and `ReadProperty` answers 257.
      manualActive = value <= kFullStrength;
      break;
    case kPropValues01:
      // Two 16-bit values share one word, the first in the upper half: 0x006E0000 sets 110 and 0.
      propertyValues[0] = value >> 16;
      propertyValues[1] = value & 0xFFFF;
      break;
    case kPropValues23:
      propertyValues[2] = value >> 16;
      propertyValues[3] = value & 0xFFFF;
      break;
    case kPropDebugFlags:
      debugFlags = value;
      break;
    case kPropSplit:
      split = value != 0;
      // Raised on every write, even one that repeats the current value.
      splitPending = true;
      break;
    case kPropNormSelect:
      normSelect = static_cast<eLSNormSelect>(value);
      normSelectPending = true;
      break;
    default:
      break;
  }
}

// Packs values the way `ApplyProperty` unpacks them. An unknown id reads as 0, which a caller
// cannot tell from a property that holds 0.
uint32_t CLSC::ReadProperty(uint32_t id) const {
  switch (id) {
    case kPropManualStrength:
      return manualStrength;
    case kPropValues01:
      return (propertyValues[0] << 16) | propertyValues[1];
    case kPropValues23:
      return (propertyValues[2] << 16) | propertyValues[3];
    case kPropDebugFlags:
      return debugFlags;
    case kPropSplit:
      return split ? 1 : 0;
    case kPropNormSelect:
      return normSelect;
    default:
      return 0;
  }
}

// Setters. Each posts its command with the base's protocol and waits unless said otherwise.

int CLSC::LSParamsFullImageSet(const q6isp::wire::sCIspCmdVelmoChLSCConfigure* config,
                               size_t length) {
  // Only the address travels. The kept calibration still refers to tables inside the host's
  // record, so that record must outlive this call.
  sLSCCmdFullImage payload{.bImmediate = 1, .pad = {}, .config = config, .length = length};
  return Post(kLSCCmdFullImageSet, payload);
}

// The crop is copied into the payload, so `cropped` must not be null, but the caller may reuse its
// record afterwards.
int CLSC::LSParamsCroppedImageSet(const sLSParamsCropped* cropped, bool bImmediate) {
  sLSCCmdCrop payload{.bImmediate = bImmediate, .pad = {}, .crop = *cropped};
  return Post(kLSCCmdCroppedImageSet, payload);
}

namespace {
sLSCCmdByte ByteCommand(bool bImmediate, uint8_t value) {
  return {.bImmediate = bImmediate ? uint8_t{1} : uint8_t{0}, .value = value};
}
// Words that a setter does not supply go out as zero rather than as stack contents.
sLSCCmdWords WordsCommand(bool bImmediate, uint32_t word4, uint32_t word8 = 0, uint8_t byte1 = 0) {
  return {.bImmediate = bImmediate ? uint8_t{1} : uint8_t{0},
          .byte1 = byte1,
          .pad = {},
          .word4 = word4,
          .word8 = word8};
}
}  // namespace

int CLSC::LensShadingEnableSet(bool on, bool bImmediate) {
  auto payload = ByteCommand(bImmediate, on ? 1 : 0);
  return Post(kLSCCmdEnableSet, payload);
}

int CLSC::LensShadingModeSet(eLSMode newMode, bool bImmediate) {
  auto payload = WordsCommand(bImmediate, newMode);
  return Post(kLSCCmdModeSet, payload);
}

int CLSC::ALSEnableSet(bool on, eCIspALSMethod method, bool bImmediate) {
  // The switch travels in `byte1` and the method in `word4`.
  auto payload = WordsCommand(bImmediate, method, 0, on ? 1 : 0);
  return Post(kLSCCmdALSEnableSet, payload);
}

int CLSC::ALSCOperationModeSet(eALSCOpMode opMode, bool bImmediate) {
  auto payload = WordsCommand(bImmediate, opMode);
  return Post(kLSCCmdOperationModeSet, payload);
}

int CLSC::ALSPolynomialTableSet(unsigned char index, unsigned char count, unsigned int cct,
                                const long long* coefficients, bool bImmediate) {
  sLSCCmdPolynomial payload{.bImmediate = bImmediate,
                            .index = index,
                            .count = count,
                            .pad = 0,
                            .cct = cct,
                            .coefficients = {}};
  // The payload holds four coefficients, so no more are copied. With a count of 2, the last two
  // stay zero.
  const size_t n = std::min<size_t>(count, 4);
  for (size_t i = 0; i < n; ++i) payload.coefficients[i] = coefficients[i];
  return Post(kLSCCmdPolynomialTableSet, payload);
}

int CLSC::ALSManualCCTSet(unsigned int valid, unsigned int cct, bool bImmediate) {
  auto payload = WordsCommand(bImmediate, valid, cct);
  return Post(kLSCCmdManualCCTSet, payload);
}

int CLSC::ALSCCTFilterSet(eALSCCCTFilter filter, bool bImmediate) {
  auto payload = WordsCommand(bImmediate, filter);
  return Post(kLSCCmdCCTFilterSet, payload);
}

int CLSC::ALSCCTThresholdSet(unsigned int threshold, bool bImmediate) {
  auto payload = WordsCommand(bImmediate, threshold);
  return Post(kLSCCmdCCTThresholdSet, payload);
}

int CLSC::ALSCCTConvSpeedSet(unsigned int a, unsigned int b, bool bImmediate) {
  auto payload = WordsCommand(bImmediate, a, b);
  return Post(kLSCCmdCCTConvSpeedSet, payload);
}

// The handler answers through the same payload. If the post fails, the caller's outputs are left
// untouched; otherwise `coefficients` needs room for up to four values.
int CLSC::ALSPolynomialTableGet(unsigned char index, unsigned char* count, unsigned int* cct,
                                long long* coefficients) {
  sLSCCmdPolynomial payload{.bImmediate = 1, .index = index};
  const int result = Post(kLSCCmdPolynomialTableGet, payload);
  if (result != 0) return result;
  *count = payload.count;
  *cct = payload.cct;
  const size_t n = std::min<size_t>(payload.count, 4);
  std::memcpy(coefficients, payload.coefficients, n * sizeof(long long));
  return result;
}

int CLSC::ALSTestPatternSet(eALSTestPattern pattern, bool bImmediate) {
  auto payload = WordsCommand(bImmediate, pattern);
  return Post(kLSCCmdTestPatternSet, payload);
}

int CLSC::ALSCCTLimitSet(unsigned int lower, unsigned int upper, bool bImmediate) {
  auto payload = WordsCommand(bImmediate, lower, upper);
  return Post(kLSCCmdCCTLimitSet, payload);
}

int CLSC::PostKept(sCIOObjectCmd& kept) {
  // The filter's own record outlives the call, so the sender does not wait.
  kept.word.sequence = static_cast<uint16_t>(NextCommandSequence());
  return Cmd(&kept, os::kNoWait);
}

// Rewrites only the flag byte; the value byte keeps what the constructor gave it.
int CLSC::ALSSuspend(bool bImmediate) {
  alsSuspendMessage.arguments[0] = static_cast<std::byte>(bImmediate ? 1 : 0);
  return PostKept(alsSuspendMessage);
}

int CLSC::ALSResume(bool bImmediate) {
  alsResumeMessage.arguments[0] = static_cast<std::byte>(bImmediate ? 1 : 0);
  return PostKept(alsResumeMessage);
}

// Any non-zero value selects the "on" record, so 7 is sent as 1.
int CLSC::LSCModulationSuspendSet(unsigned char value, bool bImmediate) {
  sCIOObjectCmd& kept = value != 0 ? modulationSuspendOn : modulationSuspendOff;
  kept.arguments[0] = static_cast<std::byte>(bImmediate ? 1 : 0);
  return PostKept(kept);
}

// The last argument is ignored and the command goes out as immediate. Only addresses are sent, so
// both tables must stay valid at least until the command has run.
int CLSC::LensShadingModulationTableSet(const sLSCModulationTable* table,
                                        const sLSCLuxModulationTable* luxTable, bool) {
  sLSCCmdPointers payload{
      .bImmediate = 1, .pad = {}, .pointer8 = table, .pointer16 = luxTable, .pointer24 = nullptr};
  return Post(kLSCCmdModulationTableSet, payload);
}

int CLSC::ConfigRawReprocessLSC(CBuffer* meta, CBuffer* hostMeta, CBuffer* stored,
                                bool bImmediate) {
  sLSCCmdPointers payload{.bImmediate = bImmediate,
                          .pad = {},
                          .pointer8 = meta,
                          .pointer16 = hostMeta,
                          .pointer24 = stored};
  return Post(kLSCCmdRawReprocess, payload);
}

// The byte is passed on as given, not reduced to 0 or 1 as the bool setters do.
int CLSC::LSCModulationEnableSet(unsigned char value, bool bImmediate) {
  auto payload = ByteCommand(bImmediate, value);
  return Post(kLSCCmdModulationEnableSet, payload);
}

int CLSC::ALSFastmodeEnable(bool on, bool bImmediate) {
  auto payload = ByteCommand(bImmediate, on ? 1 : 0);
  return Post(kLSCCmdFastmodeEnable, payload);
}

int CLSC::FlashLSCEnable(bool on, bool bImmediate) {
  auto payload = ByteCommand(bImmediate, on ? 1 : 0);
  return Post(kLSCCmdFlashEnable, payload);
}

// CLSC2: the form the graph builds.

CLSC2::CLSC2(const char* name, CObject* parent, int priority)
    : CLSC(name, parent, priority, 2, 1, 1) {
  // The engines come first because `Initialization` calls into the adaptive one, and `Spawn` comes
  // last so that the task starts on a fully set up filter.
  profileEngine = new CLensShadingQ3;
  adaptiveEngine = new CAdaptiveLS2;
  Initialization();
  Spawn(kStackSize);
}

// The task must end here, while the object is still a `CLSC2`: it calls this class's overrides,
// and `~CLSC` then deletes the engines it uses.
CLSC2::~CLSC2() { EndTask(); }

int CLSC2::ALS2ProfileSet(const q6isp::wire::sCIspCmdChAls2ProfileSet* profiles) {
  sLSCCmdPointers payload{
      .bImmediate = 1, .pad = {}, .pointer8 = profiles, .pointer16 = nullptr, .pointer24 = nullptr};
  return Post(kLSCCmdALS2ProfileSet, payload);
}
