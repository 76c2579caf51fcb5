// Lens test scripts: the host loads a small text script of numbered lines into a channel's driver;
// once started, the control loop runs one command per I2C event, stepping focus and stabiliser
// positions, raw actuator values and injected disturbances. Also the driver's property hook,
// which starts and stops the script. `lock` guards the table between the host command's task and
// the lens controller's.
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/arithmetic.h"
#include "hal/memory.h"
#include "q6isp/bases/COisDevice.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/owned.h"

namespace {
constexpr char kLogSource[] = "drivers/LensCtrlDrv/CLensCtrlDrv";

constexpr int kScriptFields = 8;
// Script command types.
constexpr int32_t kScriptPositions = 1;
constexpr int32_t kScriptActuators = 2;
constexpr int32_t kScriptOutputDisturbance = 3;
constexpr int32_t kScriptInputDisturbance = 4;
// "Leave unchanged": -1000 for the positions (after scaling) and -9999 for the raw actuators.
constexpr int32_t kKeepPosition = -1000 * 256;
constexpr int32_t kKeepActuator = -9999;
constexpr int32_t kKeepSecondPosition = -1000;

// Properties of the hook.
constexpr uint32_t kPropertyModeSwitch = 1314;
constexpr uint32_t kPropertySettleEstimate = 1315;
constexpr uint32_t kPropertyUnsupported = 1336;
constexpr uint32_t kPropertyScript = 1840;
// Values of the script property.
constexpr uint32_t kScriptClear = 0;
constexpr uint32_t kScriptStart = 1;
constexpr uint32_t kScriptStop = 2;
constexpr uint32_t kScriptQuery = 3;

}  // namespace

int CLensCtrlDrv::CmdAFTestScriptSet(unsigned long channel, uint32_t size, uint64_t address,
                                     bool append) {
  CLogger::Print("%s ch %lu, script %x %u %p\n", "CmdAFTestScriptSet", channel,
                 static_cast<unsigned>(address), size, static_cast<void*>(this));
  // The text and its two terminating zeros must not wrap, and must lie in host memory we can read.
  const auto text = size == 0 || address == 0 || size > UINT32_MAX - 2
                        ? std::nullopt
                        : hal::Resolve(hal::Address(address), size, hal::Access::kRead);
  if (!text) {
    CLogger::Print("%s ERROR: ch %lu, script parameters invalid %x %u\n", "CmdAFTestScriptSet",
                   channel, static_cast<unsigned>(address), size);
    return -5;
  }
  char* copy = new (std::nothrow) char[size + 2];
  if (copy == nullptr) {
    CLogger::Print("%s ERROR: cannot allocate memory.\n", "CmdAFTestScriptSet");
    return -1;
  }
  std::memcpy(copy, text->data(), size);
  copy[size] = copy[size + 1] = '\0';
  CScopedLock hold(lock);
  if (scriptRunning != 0) {
    CLogger::Print("%s ERROR: Script of ch %lu is running, cannot load new script.\n",
                   "CmdAFTestScriptSet", channel);
    delete[] copy;
    return -2;
  }
  const int result = LoadScript(channel, copy, size, append);
  delete[] copy;
  return result;
}

int CLensCtrlDrv::LoadScript(unsigned long channel, char* text, uint32_t size, bool append) {
  // Every CR and LF ends a line; an unterminated last line is one more.
  uint32_t lines = 1;
  for (uint32_t i = 0; i < size; ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      text[i] = '\0';
      ++lines;
    }
  }
  const bool keep = scriptTable != nullptr && append && scriptCount != 0;
  if (!keep && scriptTable != nullptr) {
    CLogger::Print("%s ERROR: Script of ch %lu not cleared yet, will dump anyway.\n",
                   "CmdAFTestScriptSet", channel);
  }
  const uint32_t kept = keep ? scriptCount : 0;
  sLCScriptCmd* table = new (std::nothrow) sLCScriptCmd[kept + lines]{};
  if (table == nullptr) {
    CLogger::Print("%s ERROR: cannot allocate memory.\n", "CmdAFTestScriptSet");
    if (!keep) {
      // The old table was dropped above.
      delete[] scriptTable;
      scriptTable = nullptr;
      scriptCount = 0;
    }
    return -1;
  }
  if (keep) std::memcpy(table, scriptTable, kept * sizeof(sLCScriptCmd));
  delete[] scriptTable;
  scriptTable = table;
  scriptCursor = 0;
  scriptCount = kept;
  uint32_t added = 0;
  for (uint32_t i = 0; i <= size; i += static_cast<uint32_t>(std::strlen(text + i)) + 1) {
    float value[kScriptFields] = {};
    const int last = ParseScriptCmd(text + i, value, kScriptFields, 10);
    if (last < 1) continue;
    sLCScriptCmd& command = scriptTable[scriptCount++];
    command.f[0] = static_cast<int32_t>(base::SaturateCast<uint32_t>(value[0]));
    for (int k = 1; k <= 3; ++k) command.f[k] = base::SaturateCast<int32_t>(value[k] * 256.0F);
    for (int k = 4; k < kScriptFields; ++k) command.f[k] = base::SaturateCast<int32_t>(value[k]);
    ++added;
  }
  CLogger::Print("CHA-%s: %d commands loaded (total commands %d).\n", "CmdAFTestScriptSet",
                 static_cast<int>(added), static_cast<int>(scriptCount));
  return 0;
}

void CLensCtrlDrv::RunAFTestScript(void*) {
  CScopedLock hold(lock);
  if (scriptTable == nullptr || scriptCount == 0 || scriptRunning == 0) return;
  const sLCScriptCmd& c = scriptTable[scriptCursor];
  const bool sensed = (afDevice != nullptr && afDevice->HasPositionSensor()) ||
                      (oisDevice != nullptr && oisDevice->HasPositionSensor());
  const auto apsPosition = [this](int32_t value) {
    sLCCmdApsPositionSet cmd{.head = {}, .position = value};
    ApsPositionSet(&cmd);
  };
  const auto oisPair = [](int32_t x, int32_t y) {
    return sLCCmdOisPositionSet{.head = {}, .x = x, .y = y};
  };
  switch (c.f[0]) {
    case kScriptPositions:
      if (sensed && c.f[3] != kKeepPosition) apsPosition(c.f[3]);
      if (oisDevice != nullptr && c.f[1] != kKeepPosition && c.f[2] != kKeepPosition) {
        auto cmd = oisPair(c.f[1], c.f[2]);
        OisPositionSet(&cmd);
      }
      break;
    case kScriptActuators:
      if (c.f[6] != kKeepActuator) {
        sLCCmdApsActuator cmd{.head = {}, .value = static_cast<int16_t>(c.f[6])};
        ApsActuatorSet(&cmd);
      }
      if (c.f[4] != kKeepActuator && c.f[5] != kKeepActuator) {
        sLCCmdOisActuator cmd{
            .head = {}, .x = static_cast<int16_t>(c.f[4]), .y = static_cast<int16_t>(c.f[5])};
        OisActuatorSet(&cmd);
      }
      break;
    case kScriptOutputDisturbance:
    case kScriptInputDisturbance: {
      const bool output = c.f[0] == kScriptOutputDisturbance;
      if (sensed) {
        if (c.f[3] != kKeepPosition) {
          sLCCmdApsPositionSet cmd{.head = {}, .position = c.f[3]};
          output ? ApsOutputDisturbanceSet(&cmd) : ApsInputDisturbanceSet(&cmd);
        }
        if (c.f[6] != kKeepSecondPosition) apsPosition(c.f[6] * 256);
      }
      if (oisDevice != nullptr) {
        if (c.f[1] != kKeepPosition && c.f[2] != kKeepPosition) {
          auto cmd = oisPair(c.f[1], c.f[2]);
          output ? OisOutputDisturbanceSet(&cmd) : OisInputDisturbanceSet(&cmd);
        }
        if (c.f[4] != kKeepSecondPosition && c.f[5] != kKeepSecondPosition) {
          auto cmd = oisPair(c.f[4] * 256, c.f[5] * 256);
          OisPositionSet(&cmd);
        }
      }
      break;
    }
    default:
      break;
  }
  scriptCursor = (scriptCursor + 1) % scriptCount;
  if (scriptCursor == 0) scriptRunning = 0;
}

int CLensCtrlDrv::PropertyAccess(uint32_t id, uint32_t value, bool write) {
  switch (id) {
    case kPropertyModeSwitch:
      if (oisModel != nullptr && write &&
          (value == kOisModeMotionDegraded || value == kOisModeMotion)) {
        OisModeSwitchEnter(value);
      }
      return 0;
    case kPropertySettleEstimate:
      if (oisModel != nullptr && write) settleStartRequest = 1;
      return 0;
    case kPropertyUnsupported:
      VRN_ERROR("Property not supported: 0x%x\n", id);
      return 0;
    case kPropertyScript:
      return ScriptProperty(value, write);
    default:
      return 0;
  }
}

int CLensCtrlDrv::ScriptProperty(uint32_t value, bool write) {
  if (!write || value == kScriptQuery) return static_cast<int>(scriptRunning);
  CScopedLock hold(lock);
  switch (value) {
    case kScriptStop:
      scriptRunning = 0;
      break;
    case kScriptStart:
      if (scriptRunning != 0) {
        VRN_ERROR("%s WARN: Script is running already, will restart.\n", "PropertyAccess");
        scriptCursor = 0;
      }
      scriptRunning = 1;
      break;
    case kScriptClear:
      if (scriptRunning != 0) {
        VRN_ERROR("%s ERROR: Script is running, cannot clean.\n", "PropertyAccess");
        break;
      }
      delete[] scriptTable;
      scriptTable = nullptr;
      scriptCount = 0;
      break;
    default:
      break;
  }
  return 0;
}
