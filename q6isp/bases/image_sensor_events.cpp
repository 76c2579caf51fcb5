// The sensor's event ring: frame signals from the capture filters and register writes from the
// drivers, the last 256 of them, dumped oldest first. Logging takes no lock and never blocks; a
// dump taken meanwhile may show a record that is being replaced.
#include <algorithm>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/misc/SysUtil.h"

namespace {

/// The dump's names of the event types, as the table of {type, name} records holds them.
struct EventName {
  uint32_t type;
  char name[256];
};
constexpr EventName kEventNames[] = {
    {kEvtRVSync, "RVSync"},     {kEvtFVSync, "FVSync"},          {kEvtDmaDone, "DmaDone"},
    {kEvtSourceGo, "SourceGo"}, {kEvtMiscSignal, "Misc_Signal"}, {kEvtI2CWrite, "I2C_Write"},
    {kEvtI2CMisc, "I2C_Misc"},
};

bool IsSignal(evtType type) { return type <= kEvtMiscSignal; }
bool IsAccess(evtType type) { return type == kEvtI2CWrite || type == kEvtI2CMisc; }

/// Seconds of the ISP time code.
float Seconds(uint64_t timestamp) {
  const uint32_t hz = IspTimestampFrequency();
  return hz == 0 ? 0.0F : static_cast<float>(timestamp) / static_cast<float>(hz);
}

}  // namespace

void CImageSensor::EventLog(evtType type, unsigned long long value, unsigned int value2) {
  Event& event = eventRing[eventCounter % eventCapacity];
  event.type = type;
  if (IsSignal(type)) {
    event.signal.timestamp = value;
    event.signal.frame = value2;
  } else if (IsAccess(type)) {
    event.access.reg = static_cast<uint32_t>(value);
    event.access.value = value2;
  }
  ++eventCounter;  // modulo 2^32
}

void CImageSensor::EventDump() const {
  InfoPrint("  Sensor Name = \033[35m%s\033[0m, evtCounter %d\n", NameGet(),
            static_cast<int>(eventCounter));
  if (eventCounter == 0) {
    InfoPrint("    No events issued so far.\n");
    return;
  }
  const uint32_t shown = std::min(eventCounter, eventCapacity);
  for (uint32_t n = 0; n < shown; ++n) {
    const uint32_t index = (eventCounter - shown + n) % eventCapacity;
    const Event& event = eventRing[index];
    if (event.type >= std::size(kEventNames)) continue;
    const char* name = kEventNames[event.type].name;
    const int ring = static_cast<int>(index);
    if (event.type == kEvtRVSync) {
      InfoPrint("%s -\033[32m%#02d:     [%s] \t->         ts: [%f] fc= %d\033[0m\n", NameGet(),
                ring, name, static_cast<double>(Seconds(event.signal.timestamp)),
                static_cast<int>(event.signal.frame));
    } else if (IsSignal(event.type)) {
      InfoPrint("%s -%#02d:     [%s] \t->         ts: [%f] fc= %d\n", NameGet(), ring, name,
                static_cast<double>(Seconds(event.signal.timestamp)),
                static_cast<int>(event.signal.frame));
    } else {
      InfoPrint("%s -%#02d: [%s] \t-> reg: %#04x, value: %#d, %#04x\n", NameGet(), ring, name,
                static_cast<unsigned>(event.access.reg), static_cast<int>(event.access.value),
                static_cast<unsigned>(event.access.value));
    }
  }
}
