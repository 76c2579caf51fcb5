// The configurator's tear-down, the host state that a reset clears, the memory-cache stream table
// and the id-clear bases that the host gives, the debug agent's functions and the description.
#include "q6isp/common/misc/CSystemConfigurator.h"

#include <cstdio>

#include "q6isp/common/misc/CMemoryDump.h"
#include "q6isp/common/misc/TunableManager.h"
#include "q6isp/drivers/FE/CConfigDrv.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/timer/CISPTimer.h"
#include "q6isp/filters/neighbour_services.h"
#include "vrn/core/CLogger.h"

namespace {

/// The debug agent's functions.
enum SpecialFunction : uint64_t {
  kAuxSet = 1010,
  kGpioSet = 9910,
  kGpioRead = 9911,
  kGpioListing = 9918,
};
// The listing also needs its first argument to equal one of these two keys; with another value it
// prints nothing.
constexpr uint64_t kGpioInfoKey = 0x2018'0323;
constexpr uint64_t kGpioLevelsKey = 0x2018'0322;

}  // namespace

// Leaves `boardBuilt` false, so the destructor returns at once, and does not set `instance`.
CSystemConfigurator::CSystemConfigurator(const char* name, CObject* parent)
    : CObject(name, parent) {}

// The order matters: the tunables are restored while their manager exists, and `instance` stays
// set until the parts are deleted, so their destructors can still reach this object.
CSystemConfigurator::~CSystemConfigurator() {
  // A stand-in built none of it.
  if (!boardBuilt) return;
  if (powerSupply != nullptr) (void)powerSupply->WaitHWReady();
  // The connectivity tables are static and outlive the object, so pointers and counts are cleared
  // together; a count of 0 then makes index checks such as the one in `SpecialFn` fail.
  delete[] vcList;
  vcList = nullptr;
  totVCs = 0;
  delete[] multiChannelList;
  multiChannelList = nullptr;
  totMultiChannels = 0;
  if (tunableManager != nullptr) {
    tunableManager->RestoreTunables(0);
    tunableManager->RestoreTunables(1);
  }
  // Timers are deleted whether lent or not, so a borrower must have stopped using its timer by
  // now. The emptied slot is also marked not available.
  for (TimerSlot& slot : timers) {
    delete slot.timer;
    slot = {nullptr, false};
  }
  // The GPIO map is empty after this, so the parts deleted below cannot count on switching a pin
  // through it.
  GeneralGpioDeinit();
  delete powerSupply;
  delete lpdp;
  for (CSMBusController*& bus : ispBuses) {
    delete bus;
    bus = nullptr;
  }
  delete dummyBus;
  delete tunableManager;
  delete configDrv;
  // Cleared only if it still names the driver deleted here; another driver registered since then
  // stays.
  if (CConfigDrv::instance == configDrv) CConfigDrv::instance = nullptr;
  delete memoryDump;
  delete AlgoMisc::mpInstance;
  AlgoMisc::mpInstance = nullptr;
  if (instance == this) instance = nullptr;
  mcacheRotationCounter = 0;
  for (uint32_t& base : idClearRegisters) base = 0;
}

// Only the stored state changes; no request goes to the PMP. The default clock and its MHz, the
// IR-RGB mode, the PMP descriptors and the memory-cache streams keep their values across a reset.
void CSystemConfigurator::ClearHostState() {
  sysConfig.hostWord[0] = 0;
  sysConfig.hostWord[1] = 0;
  sysConfig.hostWord[2] = 0;
  sysConfig.currentPMPMHz = 0;
  sysConfig.ditherMode = 0;
  sysConfig.lastDither = 0;
  sysConfig.totalBandwidth = 0;
  sysConfig.lastReadBandwidth = 0;
  sysConfig.lastWriteBandwidth = 0;
  sysConfig.flag = 1;
  // `StatsMasterGet` returns this as 0xFFFFFFFF, its mark for no master.
  statsMaster = -1;
  portraitMode = false;
  statsMasterMode = 0;
  msBEInitialised = false;
}

void CSystemConfigurator::ResetParams() { ClearHostState(); }

// A result of 0 means either a mismatch or no tunable manager.
int CSystemConfigurator::StaticTunablesCheck() {
  return tunableManager != nullptr && tunableManager->CheckStaticTunables() ? 1 : 0;
}

// The modulo keeps the index inside the table: stream 7 gives entry 2, and 5 gives entry 0. The
// result refers to the table itself, so a caller's writes are kept.
CSystemConfigurator::sMCacheStream& CSystemConfigurator::MCacheStreamGet(uint32_t stream) {
  return mcacheStreams.streams[stream % kMCacheStreams];
}

// Replaces all four bases in one call; a base of 0 leaves that table without registers.
void CSystemConfigurator::DsIdClrRegBaseSet(const uint32_t (&registers)[kIdClearTables]) {
  for (size_t i = 0; i < kIdClearTables; ++i) idClearRegisters[i] = registers[i];
}

// Returns 0 for every code, known or not, so the caller learns the outcome from the log alone.
uint64_t CSystemConfigurator::SpecialFn(uint64_t code, uint64_t a, uint64_t b, uint64_t) {
  switch (code) {
    case kAuxSet:
      // The host's debug channel names the record: only the board's.
      if (a < totVCs) {
        CLogger::Print("vcList[%d].connectivity.AUX = %d\n", static_cast<int>(a),
                       static_cast<int>(b));
        // The index was compared at its full 64 bits, before the casts for the log narrow it. The
        // record keeps the new value until it is written again or the table is replaced.
        vcList[a].connectivity.aux = static_cast<int32_t>(b);
      }
      break;
    case kGpioSet:
      // This takes the ordinary counted path, so for a shared pin each switch-on needs its own
      // switch-off.
      GpioSet(static_cast<int>(a), b != 0);
      break;
    case kGpioRead:
      CLogger::Print("gpio(%d) = %d\n", static_cast<int>(a),
                     static_cast<int>(GpioRead(static_cast<int>(a))));
      break;
    case kGpioListing:
      if (a == kGpioInfoKey) {
        GpioInfo();
      } else if (a == kGpioLevelsKey) {
        for (int index = 0; index < gpioConfig.count; ++index)
          CLogger::Print("gpio(%02d) = %d\n", index, static_cast<int>(GpioRead(index)));
      }
      break;
    default:
      break;
  }
  return 0;
}

// Returns the sum of what the print calls return, the base class's part included.
int CSystemConfigurator::Info() const {
  int printed = CObject::Info();
  printed += CLogger::Print(
      "statsMS=%d,IR-RGB=%d,rBWR=%d,wBWR=%d MBs,PMPCtrlEn=%d\n", statsMaster,
      static_cast<int>(irRgbMode), static_cast<int>(sysConfig.lastReadBandwidth),
      static_cast<int>(sysConfig.lastWriteBandwidth), static_cast<int>(pmpControlEnable));
  for (uint64_t n = 0; n < totVCs; ++n) {
    const sChannelConnectivity& c = vcList[n].connectivity;
    printed += CLogger::Print(
        "   VC (%d) %-12sI2C(sensor %2d focus %2d strobeA %2d strobeB %2d), MultiC %2d, SIF %2d, "
        "MIPI %2d\n",
        vcList[n].channel, c.name, c.sensorBus, c.focusBus, c.strobeABus, c.strobeBBus,
        vcList[n].group, c.sif, c.mipi);
  }
  for (uint64_t g = 0; g < totMultiChannels; ++g) {
    const sMultiChannelGroup& group = multiChannelList[g];
    char line[256];
    int used = std::snprintf(line, sizeof line, "MultiC (#%zu): tot %zu, Master %d Master3A %d ( ",
                             static_cast<size_t>(g), static_cast<size_t>(group.count), group.master,
                             group.master3A);
    // `snprintf` returns the length that the whole text needs, even when it was cut, so a result
    // of 256 or more means that the line did not fit.
    bool fits = used > 0 && static_cast<size_t>(used) < sizeof line;
    // Bounded by the array size as well as by the group's count, so a larger count cannot read
    // past `members`.
    for (uint64_t m = 0; fits && m < group.count && m < sMultiChannelGroup::kMembers; ++m) {
      const int more = std::snprintf(line + used, sizeof line - static_cast<size_t>(used), "%d, ",
                                     static_cast<int>(group.members[m]));
      // One byte stays free for the terminator: with 250 used, a 4-character member makes 254 and
      // fits; with 252 it makes 256 and does not.
      fits = more > 0 && static_cast<size_t>(used + more) < sizeof line;
      if (fits) used += more;
    }
    if (fits) {
      const int more = std::snprintf(line + used, sizeof line - static_cast<size_t>(used), ")\n");
      fits = more > 0 && static_cast<size_t>(used + more) < sizeof line;
    }
    // A group whose line would not fit ends the listing.
    if (!fits) break;
    printed += CLogger::Print("   %s", line);
  }
  return printed;
}
