// The update queue sets: lockstep FIFOs over one pool, and the insertion into a queued set.
#include "q6isp/filters/IC/update_queue.h"

#include <cstring>

#include "vrn/core/CLogger.h"

namespace {

/// The line number of the overwrite report, kept as the log readers know it.
constexpr int kOverwriteLine = 211;

template <typename T>
T Read(const void* from) {
  T value;
  std::memcpy(&value, from, sizeof(T));
  return value;
}

/// Kinds whose insertion also marks the set's control unit with the edge of `value3`.
bool MarksControl(eUpdateUnitID kind) {
  return kind == kUnitExposure || kind == kUnitAnalogGain || kind == kUnitStrobe;
}

/// Kinds a later unit may replace without a report: frame length and frame settings are rewritten
/// by design when results overlap.
bool OverwriteExpected(uint32_t id) {
  return id == kUnitFrameLength || id == kUnitFrameSettings || id == kUnitEmpty;
}

}  // namespace

CImageCaptureMultiQ::CImageCaptureMultiQ(int n, int depth)
    : pool(n * depth, sizeof(sUpdateUnit), 1), queues(new CFifo*[n]), count(n) {
  for (int i = 0; i < n; ++i) queues[i] = new CFifo(static_cast<size_t>(depth));
}

CImageCaptureMultiQ::~CImageCaptureMultiQ() {
  for (int i = 0; i < count; ++i) delete queues[i];
  delete[] queues;
}

bool CImageCaptureMultiQ::UpdateFetchFromPool(sUpdateUnit** set, bool risingSync) {
  if (pool.AvailableGet() < static_cast<size_t>(count)) return false;
  for (int i = 0; i < count; ++i) {
    set[i] = static_cast<sUpdateUnit*>(pool.Get());
    set[i]->id = kUnitEmpty;
  }
  if (count > static_cast<int>(kUnitSetControl)) {
    sUpdateUnit& control = *set[kUnitSetControl];
    control.control.repeat = 0;
    control.control.risingSync = risingSync ? 1 : 0;
    if (risingSync) control.id = kUnitSetControl;
  }
  return true;
}

void CImageCaptureMultiQ::UpdatePut(sUpdateUnit** set) {
  for (int i = 0; i < count; ++i) {
    // Every queue has room for a whole pool, so a unit from the pool always fits.
    (void)queues[i]->Put(set[i]);
  }
}

int CImageCaptureMultiQ::UpdateGet(sUpdateUnit** set) {
  for (int i = 0; i < count; ++i) {
    set[i] = static_cast<sUpdateUnit*>(queues[i]->Get());
    if (set[i] == nullptr) return 0;
  }
  return 1;
}

int CImageCaptureMultiQ::UpdatePeek(sUpdateUnit** set) const {
  for (int i = 0; i < count; ++i) {
    set[i] = static_cast<sUpdateUnit*>(queues[i]->PeekByIndex(0));
    if (set[i] == nullptr) return 0;
  }
  return 1;
}

void CImageCaptureMultiQ::UpdateReturn(sUpdateUnit** set) {
  for (int i = 0; i < count; ++i) {
    if (set[i] != nullptr) (void)pool.Return(set[i]);
  }
}

void CImageCaptureMultiQ::UpdateFlush() {
  for (int i = 0; i < count; ++i) {
    while (void* unit = queues[i]->Get()) (void)pool.Return(unit);
  }
}

int CImageCaptureMultiQ::UpdateQueueSize() const { return static_cast<int>(queues[0]->CountGet()); }

sUpdateUnit* CImageCaptureMultiQ::Rotate(int kind, int index, int companion,
                                         sUpdateUnit** companionUnit) {
  CFifo& queue = *queues[kind];
  CFifo* paired = companion >= 0 ? queues[companion] : nullptr;
  sUpdateUnit* found = nullptr;
  const size_t entries = queue.CountGet();
  for (size_t k = 0; k < entries; ++k) {
    auto* unit = static_cast<sUpdateUnit*>(queue.Get());
    (void)queue.Put(unit);
    if (paired != nullptr) {
      auto* partner = static_cast<sUpdateUnit*>(paired->Get());
      (void)paired->Put(partner);
      if (static_cast<int>(k) == index) *companionUnit = partner;
    }
    if (static_cast<int>(k) == index) found = unit;
  }
  return found;
}

int CImageCaptureAEMultiQ::UpdateUnitInsert(const void* value, const void* value2,
                                            const void* value3, int index, eUpdateUnitID kind) {
  if (index < 0 || static_cast<int>(kind) >= CountGet()) return 0;
  if (Queue(kind).CountGet() <= static_cast<size_t>(index)) return 0;
  const bool marks = MarksControl(kind) && CountGet() > static_cast<int>(kUnitSetControl);
  sUpdateUnit* control = nullptr;
  sUpdateUnit* unit = Rotate(kind, index, marks ? kUnitSetControl : -1, &control);
  if (!OverwriteExpected(unit->id)) {
    CLogger::Print("%s:%d:ERROR: Overwrite settings in Q type %u\n", "UpdateUnitInsert",
                   kOverwriteLine, static_cast<unsigned>(kind));
  }
  FillUnit(*unit, value, value2, value3, kind);
  if (marks && control != nullptr) {
    control->id = kUnitSetControl;
    control->control.risingSync = Read<uint8_t>(value3);
  }
  return 1;
}

void CImageCaptureAEMultiQ::FillUnit(sUpdateUnit& unit, const void* value, const void* value2,
                                     const void* value3, eUpdateUnitID kind) {
  unit.id = kind;
  switch (kind) {
    case kUnitHdrRatio:
      unit.hdr.ratio = Read<uint16_t>(value);
      break;
    case kUnitExposure:
      std::memcpy(&unit.exposure.exposure, value, 2 * sizeof(uint32_t));
      unit.exposure.splitPD = Read<uint8_t>(value2);
      break;
    case kUnitFrameLength:
      unit.frameLength.frameLength = Read<uint32_t>(value);
      unit.frameLength.sifrReadoutOffset = Read<uint32_t>(value2);
      break;
    case kUnitAnalogGain:
      std::memcpy(&unit.gain, value, sizeof(unit.gain));
      break;
    case kUnitFrameSettings:
      unit.settings.requestCounter = Read<uint16_t>(value);
      break;
    case kUnitFlash: {
      const auto* bytes = static_cast<const uint8_t*>(value);
      unit.flash.fieldD = bytes[0];
      unit.flash.typeCode = bytes[1];
      unit.flash.active = bytes[2];
      unit.flash.fire = bytes[3];
      unit.flash.preFlash = bytes[4];
      unit.flash.valueA = Read<uint32_t>(value2);
      unit.flash.stabiliserHold = Read<uint8_t>(value3);
      break;
    }
    case kUnitStrobe:
      unit.strobe.mode = Read<uint32_t>(value2);
      if (unit.strobe.mode == sUpdateStrobe::kExposureTimed) {
        std::memcpy(&unit.strobe.timed, value, sizeof(unit.strobe.timed));
      } else {
        std::memcpy(&unit.strobe.projector, value, sizeof(unit.strobe.projector));
      }
      break;
    case kUnitFocus:
    case kUnitSetControl:
    case kUnitEmpty:
      break;
  }
}
