// The lens controller's properties: one row an id, each a step on the channel's lens control
// driver, or on its AF driver for the focus-movement switches. Callers have checked that the
// channel has a lens control driver; other ids are ignored (a read then returns nothing).
#include <array>

#include "q6isp/drivers/LensCtrlDrv/CLensCtrlAfDrv.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/filters/LensController/CLensControllerQ6.h"
#include "vrn/core/CLogger.h"

namespace {

// What a step may touch, built afresh for each command. The driver is a reference and so must
// exist; the AF driver may be null, and each step that uses it tests for that.
struct Target {
  CLensCtrlDrv& driver;
  CLensCtrlAfDrv* afDrv;
  bool started;
  const char* filterName;
};

using WriteStep = void (*)(Target& t, uint32_t value);
using ReadStep = bool (*)(Target& t, uint32_t& value);

// The steps are lambdas without captures, which convert to plain function pointers and let the
// tables be constant. Whatever a new step needs must therefore come through `Target`.
struct WriteRow {
  uint32_t id;
  WriteStep step;
};
// A step returns false when it has nothing to report; `CmdPropertyRead` then drops the value.
struct ReadRow {
  uint32_t id;
  ReadStep step;
};

// Returns void so that a step can return this call and stop before it reaches the driver.
void ControllerWhileStreaming(const Target& t) {
  CLogger::Print("%s: controller set fail while streaming\n", "CmdPropertyWrite");
  (void)t;
}

// Has a row in both tables so that its use is logged; without one it would be ignored silently
// like any unknown id.
constexpr uint32_t kUnsupportedProperty = 1372;
/// The requested APS mode in which property 1365 updates the automatic mode.
constexpr uint32_t kApsAutomatic = 8;

// Searched from the top and the first match wins, so a second row with the same id would never
// run. On/off properties pass `v != 0`, which makes 2 as good as 1; the others pass the number on
// as it came.
constexpr WriteRow kWrites[] = {
    {1312, [](Target& t, uint32_t v) { t.driver.OisVerboseFlag(v != 0); }},
    {1316, [](Target& t, uint32_t v) { t.driver.OisContactStopValueSet(v); }},
    {1317, [](Target& t, uint32_t v) { t.driver.OisSetZIROverride(v != 0); }},
    {1322, [](Target& t, uint32_t v) { t.driver.OisInnerLoopSet(v != 0); }},
    {1323,
     [](Target& t, uint32_t v) {
       // The controller can be changed only while the channel is stopped. A write during streaming
       // is logged and dropped, not kept for later, so the caller has to send it again after the
       // stop.
       if (t.started) return ControllerWhileStreaming(t);
       t.driver.OisSelectController(static_cast<eOpticalImageStabilizatioController>(v));
     }},
    {1360, [](Target& t, uint32_t v) { t.driver.ApsVerboseFlag(v != 0); }},
    {1364, [](Target& t, uint32_t v) { t.driver.ApsModeSet(v); }},
    {1365,
     [](Target& t, uint32_t v) {
       // Tests the requested mode, not the one in force. After 1364 is written with 8, writing 1
       // to 1365 calls `ApsAutoModeUpdate(1)`; with any other mode requested the same write does
       // nothing and logs nothing.
       if (t.driver.ApsRequestedModeGet() == kApsAutomatic) t.driver.ApsAutoModeUpdate(v);
     }},
    {1366, [](Target& t, uint32_t v) { t.driver.ApsSaturationCheckSwitchSet(v != 0); }},
    {1367, [](Target& t, uint32_t v) { t.driver.ApsOffsetCalculationEnable(v != 0); }},
    {1370, [](Target& t, uint32_t v) { (void)t.driver.ApsInnerLoopSet(v != 0); }},
    {1371,
     [](Target& t, uint32_t v) {
       // The same rule as for 1323: refused, not postponed, while the channel is started.
       if (t.started) return ControllerWhileStreaming(t);
       t.driver.ApsSelectController(static_cast<eAbsolutePositionSystemController>(v));
     }},
    {kUnsupportedProperty,
     [](Target&, uint32_t) {
       CLogger::Print("%s: Unsupported property: %d (not yet implemented)\n", "CmdPropertyWrite",
                      static_cast<int>(kUnsupportedProperty));
     }},
    {1375, [](Target& t, uint32_t v) { t.driver.ApsLoopSwitchSet(v != 0); }},
    {1376, [](Target& t, uint32_t v) { t.driver.ApsModeSwitchFlagSet(v != 0); }},
    {1377, [](Target& t, uint32_t v) { t.driver.EnableOffsetCorrection(v != 0); }},
    {1378, [](Target& t, uint32_t v) { t.driver.ApsMonitorValueSet(v); }},
    {1381, [](Target& t, uint32_t v) { t.driver.MetaLogCollectSet(v != 0); }},
    {1386, [](Target& t, uint32_t v) { t.driver.ApsControlArchSet(v); }},
    {1387,
     [](Target& t, uint32_t v) {
       // Without an AF driver the write is dropped silently; the caller gets no sign of it.
       if (t.afDrv != nullptr) t.afDrv->EarlyCompletionSet(v != 0);
     }},
    {1389, [](Target& t, uint32_t v) { t.driver.ApsILGainSetManual(v); }},
    {1390, [](Target& t, uint32_t v) { t.driver.ApsOpticalOffsetSetManual(v); }},
    {1391, [](Target& t, uint32_t v) { t.driver.SetPowerRegOffset(v); }},
    {1473,
     [](Target& t, uint32_t v) {
       if (t.afDrv != nullptr) t.afDrv->FineStepEnableSet(v != 0);
     }},
    {1474,
     [](Target& t, uint32_t v) {
       if (t.afDrv != nullptr) t.afDrv->ReportLogicalPositionSet(v != 0);
     }},
    {1475, [](Target& t, uint32_t v) { t.driver.EnableCLToOLFocusPosMapping(v != 0); }},
    {1476, [](Target& t, uint32_t v) { t.driver.AFSyncForFactoryEnableSet(v != 0); }},
};

// Not a mirror of the write table. 1382 to 1385 can only be read, while ids such as 1312 can only
// be written: reading 1312 finds no row and leaves the caller's value alone.
constexpr ReadRow kReads[] = {
    {1316,
     [](Target& t, uint32_t& v) {
       v = t.driver.OisContactStopValueGet();
       return true;
     }},
    {1364,
     [](Target& t, uint32_t& v) {
       // Reads back what was asked for, where 1365 below reads what `ApsModeGet` reports. With 8
       // requested, this gives 8 whatever mode the other one returns.
       v = t.driver.ApsRequestedModeGet();
       return true;
     }},
    {1365,
     [](Target& t, uint32_t& v) {
       v = t.driver.ApsModeGet();
       return true;
     }},
    {kUnsupportedProperty,
     [](Target&, uint32_t&) {
       CLogger::Print("%s: Unsupported property: %d (not yet implemented)\n", "CmdPropertyRead",
                      static_cast<int>(kUnsupportedProperty));
       // False keeps the zero prepared by `CmdPropertyRead` from being passed off as a property
       // value.
       return false;
     }},
    {1382,
     [](Target& t, uint32_t& v) {
       v = t.driver.ApsLogCountersGet();
       return true;
     }},
    {1383,
     [](Target& t, uint32_t& v) {
       v = t.driver.ApsLogSamplesGet();
       return true;
     }},
    {1384,
     [](Target& t, uint32_t& v) {
       v = t.driver.OisLogCountersGet();
       return true;
     }},
    {1385,
     [](Target& t, uint32_t& v) {
       v = t.driver.OisLogSamplesGet();
       return true;
     }},
    {1473,
     [](Target& t, uint32_t& v) {
       // No AF driver means no answer, which is not the same as reporting the switch as off.
       if (t.afDrv == nullptr) return false;
       v = t.afDrv->FineStepEnableGet();
       return true;
     }},
    {1474,
     [](Target& t, uint32_t& v) {
       if (t.afDrv == nullptr) return false;
       v = t.afDrv->ReportLogicalPositionGet();
       return true;
     }},
    {1476,
     [](Target& t, uint32_t& v) {
       v = t.driver.AFSyncForFactoryEnableGet() ? 1 : 0;
       return true;
     }},
};
}  // namespace

// The driver pointer is dereferenced before the table is searched, so the callers' check has to
// hold for unknown ids as well.
void CLensControllerQ6::CmdPropertyWrite(size_t channel, const sLCCmdProperty& body) {
  Target target{*ch[channel].lensCtrlDrv, ch[channel].afDrv, ch[channel].channelStarted != 0,
                NameGet()};
  for (const WriteRow& row : kWrites) {
    // Returning the step's void result also ends the search at the first match.
    if (row.id == body.id) return row.step(target, body.value);
  }
}

// Looks the id up as the write does, but the step fills a local value first.
void CLensControllerQ6::CmdPropertyRead(size_t channel, sLCCmdProperty& body) {
  Target target{*ch[channel].lensCtrlDrv, ch[channel].afDrv, ch[channel].channelStarted != 0,
                NameGet()};
  for (const ReadRow& row : kReads) {
    if (row.id != body.id) continue;
    uint32_t value = 0;
    // The caller's record changes only on true; after a false or an unknown id it still holds what
    // the caller put there.
    if (row.step(target, value)) body.value = value;
    return;
  }
}
