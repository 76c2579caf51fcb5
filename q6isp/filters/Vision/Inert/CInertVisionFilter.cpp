// The inert filters' task: property commands; every buffer is released by the base processor.
#include "q6isp/filters/Vision/Inert/CInertVisionFilter.h"

#include "vrn/core/CLogger.h"

namespace {
// Keeps a small table of properties that is written and read through commands. The public calls
// pack a Property on their own stack and hand it to Call; CmdProcessor casts it back and answers
// in the same struct.
constexpr char kLogSource[] = "q6isp/filters/Vision/Inert/CInertVisionFilter";
}

// Does not spawn the task; the concrete filters do that in their own constructors.
CInertVisionFilter::CInertVisionFilter(const char* name, CObject* parent, int priority,
                                       const Pins& pins, PropertyRange range)
    : CMultiFilter(name, parent, priority, pins.channels, pins.channels, 1, 1, pins.inputs,
                   pins.outputs, pins.pools),
      range_(range) {}

CInertVisionFilter::~CInertVisionFilter() = default;

int CInertVisionFilter::PropertyWrite(unsigned long channel, unsigned int id, unsigned int value) {
  // Status starts at -1, so a command that leaves it unset reads as a failure.
  Property property{.channel = channel, .id = id, .value = value, .status = -1};
  return Call(kPropertyWrite, property) == 0 ? property.status : -1;
}

int CInertVisionFilter::PropertyRead(unsigned long channel, unsigned int id, unsigned int& value) {
  Property property{.channel = channel, .id = id, .value = 0, .status = -1};
  // On failure the caller's value stays untouched.
  if (Call(kPropertyRead, property) != 0 || property.status != 0) return -1;
  value = property.value;
  return 0;
}

int CInertVisionFilter::CmdProcessor(int kind, size_t, size_t, void* arguments) {
  auto& property = *static_cast<Property*>(arguments);
  switch (kind) {
    case kPropertyWrite:
      property.status = Store(property);
      return property.status;
    case kPropertyRead: {
      const Property* stored = Find(property.channel, property.id);
      property.status = stored != nullptr ? 0 : -1;
      if (stored != nullptr) property.value = stored->value;
      return property.status;
    }
    default:
      VRN_ERROR("%s: unsupported command=%d\n", NameGet(), kind);
      return -1;
  }
}

int CInertVisionFilter::Store(const Property& property) {
  if (property.id < range_.first || property.id > range_.last) {
    VRN_ERROR("%s: property %#x out of range\n", NameGet(), property.id);
    return -1;
  }
  // Looked up before the capacity check, so a full table of 32 entries still accepts new values
  // for properties it holds.
  if (Property* stored = Find(property.channel, property.id)) {
    stored->value = property.value;
    return 0;
  }
  if (stored_.count == kMaxProperties) {
    VRN_ERROR("%s: no room for property %#x\n", NameGet(), property.id);
    return -1;
  }
  // The copied status is the one the request came in with; lookups ignore it.
  stored_.entries[stored_.count++] = property;
  return 0;
}

// Matches on channel and id together: one id written on two channels takes two of the 32 entries.
// Null when absent.
CInertVisionFilter::Property* CInertVisionFilter::Find(uint64_t channel, uint32_t id) {
  for (uint32_t i = 0; i < stored_.count; ++i) {
    Property& entry = stored_.entries[i];
    if (entry.channel == channel && entry.id == id) return &entry;
  }
  return nullptr;
}

int CInertVisionFilter::Info() const {
  CMultiFilter::Info();
  for (uint32_t i = 0; i < stored_.count; ++i) {
    const Property& entry = stored_.entries[i];
    CLogger::Log("  ch %llu property %#x = %u\n", static_cast<unsigned long long>(entry.channel),
                 entry.id, entry.value);
  }
  return 0;
}
