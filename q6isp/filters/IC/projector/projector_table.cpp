// The mode table, the sequence and the control table built from them. A control table holds one
// entry a frame: for each sequence slot its count of copies of the slot's mode, each after the
// filler frames; a loop-start mode writes nothing and marks where a later loop-end mode sends play
// back. The entry after the last is the terminal one, which play leaves for entry 0.
#include <algorithm>
#include <cstdio>
#include <new>

#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/filters/IC/projector/CaptureProjector.h"
#include "q6isp/filters/IC/projector/projector_lock.h"
#include "q6isp/filters/IC/projector/projector_log.h"

namespace q6isp::projector {

namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/projector/projector_table";

constexpr size_t kChannels = ProjectorMode::kPulses;
/// The flood illuminator's channel (channel 3).
constexpr size_t kFloodChannel = 2;
/// Slots the table trace prints.
constexpr size_t kTracedSlots = 16;

uint32_t Word(const base::Le<uint32_t>& word) { return word; }

}  // namespace

// Works on a copy. When Present() is false the placeholders stay as they are; kUnset passes
// through in either case, for StoreChannels to act on.
ProjectorMode CaptureProjector::ResolveRequest(const ProjectorMode& request) {
  ProjectorMode resolved = request;
  if (!Present()) return resolved;
  for (size_t c = 0; c < kChannels; ++c) {
    ProjectorMode::Pulse& pulse = resolved.pulses[c];
    const uint32_t current = pulse.current;
    if (current == placeholder::kMaximum) {
      pulse.current = spec_.maxCurrent[c];
    } else if (current == placeholder::kCalibrated) {
      pulse.current = spec_.calibratedCurrent[c];
      if (spec_.calibratedCurrent[c] == 0) {
        PROJECTOR_ERROR("Vosmere max current unavailable. Set as ZERO.\n");
      }
    }
    // The tests below use the value as it came, so a module width that happens to equal a
    // placeholder is not replaced again. Half rounds down: a calibrated 301 gives 150. On the
    // other channels both placeholders become 0.
    const uint32_t width = pulse.width;
    if (c == kFloodChannel) {
      if (width == placeholder::kCalibrated) pulse.width = spec_.floodPulseWidth;
      if (width == placeholder::kHalf) pulse.width = spec_.floodPulseWidth / 2;
    } else if (width == placeholder::kCalibrated || width == placeholder::kHalf) {
      pulse.width = 0;
    }
  }
  return resolved;
}

// Each word is judged on its own, so a request with kUnset in delay and width changes just the
// current.
void CaptureProjector::StoreChannels(IRProjectorControl& entry, const ProjectorMode& resolved) {
  for (size_t c = 0; c < kChannels; ++c) {
    const ProjectorMode::Pulse& asked = resolved.pulses[c];
    ProjectorMode::Pulse& stored = entry.mode.pulses[c];
    if (asked.current != placeholder::kUnset) stored.current = asked.current;
    if (asked.delay != placeholder::kUnset) stored.delay = asked.delay;
    if (asked.width != placeholder::kUnset) stored.width = asked.width;
  }
}

// Returns kNoLock when it refuses the request, else the result of the lock's release. The
// request's lutEntry names a sequence slot, whereas in the stored entry that field holds the pulse
// width. Index kModes is refused, so the filler mode kept there cannot be changed through this
// call.
int CaptureProjector::ProjectorLUTUpdate(const ProjectorMode* request, uint32_t index,
                                         uint32_t count) {
  if (modes_ == nullptr || request == nullptr) return kNoLock;
  if (index >= kModes) {
    PROJECTOR_ERROR("%s: Invalid projector mode index %d\n", host_.Name(), static_cast<int>(index));
    return kNoLock;
  }
  CStrobeDriver* driver = Driver();
  // Refreshes the values that ResolveRequest puts in for placeholders, so it must come first.
  if (driver != nullptr) driver->GetProjectorSpec(&spec_);
  ProjectorLock lock(lock_);
  IRProjectorControl& entry = modes_[index];
  const uint32_t control = request->flags;
  if (!control_word::kKeepChannels.in(control)) {
    entry.flags |= IRProjectorControl::kDefined.mask();
    // The pulse width is the request's once its placeholders stand for the module's values: a
    // placeholder is no pulse width of its own.
    ProjectorMode resolved = ResolveRequest(*request);
    StoreChannels(entry, resolved);
    if (driver != nullptr) entry.pulseWidth = driver->GetPrimaryPulseWidth(&resolved);
  }
  if (!control_word::kKeepControl.in(control) && IRProjectorControl::kDefined.in(entry.flags)) {
    // The mask drops the request bits 29 to 31: 0x20004000 is stored as 0x4000, a loop start, and
    // the order to store a sequence slot does not stay in the mode.
    entry.mode.flags = static_cast<uint32_t>(control_word::kSequenceFlags.in(control));
    entry.mode.lutEntry = entry.pulseWidth;
  }
  const uint32_t slot = request->lutEntry;
  if (control_word::kStoreSequence.in(control) && slot < kModes) {
    sequence_[slot] = {.mode = static_cast<uint16_t>(index), .count = static_cast<uint16_t>(count)};
  }
  if (Debug(stream_debug::kModeTableTrace)) {
    const ProjectorMode::Pulse* p = entry.mode.pulses;
    CLogger::Print("%s - [%d]:  %d, {%d %d, %d}, {%d, %d, %d}, {%d, %d, %d}, {%d, %d, %d}\n",
                   host_.Name(), static_cast<int>(index), static_cast<int>(entry.pulseWidth),
                   static_cast<int>(Word(p[0].current)), static_cast<int>(Word(p[0].delay)),
                   static_cast<int>(Word(p[0].width)), static_cast<int>(Word(p[1].current)),
                   static_cast<int>(Word(p[1].delay)), static_cast<int>(Word(p[1].width)),
                   static_cast<int>(Word(p[2].current)), static_cast<int>(Word(p[2].delay)),
                   static_cast<int>(Word(p[2].width)), static_cast<int>(Word(p[3].current)),
                   static_cast<int>(Word(p[3].delay)), static_cast<int>(Word(p[3].width)));
  }
  return lock.Release();
}

// lutEntry serves as the mode index and, if the row has kStoreSequence, also as the slot, so mode
// 5 goes into slot 5.
void CaptureProjector::LUTSetCommand(const ProjectorMode& row, uint32_t count) {
  const uint32_t index = row.lutEntry;
  if (index < kModes) static_cast<void>(ProjectorLUTUpdate(&row, index, count));
}

// Both arrays are read up to the first mode of kModes or more, or for 64 entries if there is none.
// The control table is built once, after the slots are in, not for each slot.
void CaptureProjector::SequenceSetCommand(const uint16_t* modes, const uint16_t* counts) {
  if (!Present() || modes == nullptr || counts == nullptr) return;
  ProjectorMode row{};
  row.flags = control_word::kKeepChannels.mask() | control_word::kStoreSequence.mask();
  for (uint32_t slot = 0; slot < kModes; ++slot) {
    if (modes[slot] >= kModes) {
      row.lutEntry = kModes;
      static_cast<void>(ProjectorLUTUpdate(&row, 0, 0));
      // The update leaves the slot alone; it is stored as the end, so that what an earlier, longer
      // sequence left after it is not played on.
      sequence_[slot] = {.mode = kSequenceEnd, .count = 0};
      break;
    }
    row.lutEntry = slot;
    static_cast<void>(ProjectorLUTUpdate(&row, modes[slot], counts[slot]));
  }
  static_cast<void>(ProjectorSeqCreate(false));
}

// An unchanged count costs no rebuild, and with no table the count waits for the next build. The
// builder does not take lock_ itself, so it is called with the lock held.
void CaptureProjector::FillerCountSet(uint8_t count) {
  ProjectorLock lock(lock_);
  if (count == fillerCount_) return;
  fillerCount_ = count;
  if (table_ != nullptr) ProjectorBuildCtrlTbl();
}

void CaptureProjector::FillerCountStore(uint8_t count) {
  ProjectorLock lock(lock_);
  fillerCount_ = count;
}

int CaptureProjector::ProjectorSeqCreate(bool arm) {
  ProjectorLock lock(lock_);
  ProjectorBuildCtrlTbl();
  // Arms only when a table exists. If memory for a new one ran out, that is the previous table,
  // which the builder leaves in place.
  if (arm && table_ != nullptr) armed_ = 1;
  return lock.Release();
}

// An upper bound that sizes the allocation for WriteSequence: loop marks are counted like frames,
// though they write one entry or none. The largest total, 256 × 65535 × 64 = 1073725440, fits in
// 32 bits.
uint32_t CaptureProjector::SequenceLength() const {
  uint32_t total = 0;
  for (const SequenceSlot& slot : sequence_) {
    if (slot.mode >= kModes) break;
    total += (uint32_t{fillerCount_} + 1) * slot.count;
  }
  return total;
}

// With 2 fillers and the slots A × 3, loop start, B × 2, loop end × 4, A fills entries 0 to 8, the
// start notes 9, B fills 9 to 14 and the end goes to 15 with number 9 and repeat 4, so 16 are
// written. The table must come zeroed and hold SequenceLength() entries.
uint32_t CaptureProjector::WriteSequence(IRProjectorControl* table) const {
  uint32_t written = 0;
  int64_t loopStart = -1;
  for (const SequenceSlot& slot : sequence_) {
    if (slot.mode >= kModes) break;
    const IRProjectorControl& entry = modes_[slot.mode];
    const uint32_t control = entry.mode.flags;
    // Tested before the count, so a loop start with count 0 still marks its place.
    if (control_word::kLoopStartA.in(control) || control_word::kLoopStartB.in(control)) {
      loopStart = written;
      continue;
    }
    if (slot.count == 0) continue;
    // Without an open start, a loop-end mode falls through and is written as frames of its own.
    if (loopStart >= 0 && control_word::kLoopEndFlag.in(control)) {
      IRProjectorControl& end = table[written++];
      end.mode.flags = control_word::kLoopEnd;
      end.repeat = slot.count;
      end.mode.lutEntry = slot.count;  // the full count, restored when play leaves the loop
      end.number = static_cast<uint32_t>(loopStart);
      loopStart = -1;
      continue;
    }
    for (uint32_t j = 0; j < slot.count; ++j) {
      for (uint32_t f = 0; f < fillerCount_; ++f) {
        IRProjectorControl& filler = table[written++];
        // The filler mode sits one past the 64 indexable modes. The copy overwrites number and
        // flags, so they are set after it.
        filler = modes_[kModes];
        filler.number = f;
        filler.flags |= IRProjectorControl::kFiller.mask();
      }
      IRProjectorControl& frame = table[written++];
      frame = entry;
      // The control bits of the mode are not carried over; this value declares lutEntry, set
      // below, to be the pulse width.
      frame.mode.flags = control_word::kPulseWidthGiven;
      frame.number = j;
      frame.mode.lutEntry = entry.pulseWidth;
    }
  }
  return written;
}

// Swaps the table only once a new one is ready; when memory runs out, the old one stays. A
// sequence with no frames stops the projector instead.
void CaptureProjector::ProjectorBuildCtrlTbl() {
  if (modes_ == nullptr) return;
  const uint32_t total = SequenceLength();
  if (total == 0) {
    ProjectorStop(false);
    return;
  }
  IRProjectorControl* table = new (std::nothrow) IRProjectorControl[total + 1]{};
  if (table == nullptr) {
    PROJECTOR_ERROR("%s: no memory for a projector table of %u entries\n", host_.Name(), total);
    return;
  }
  if (Debug(stream_debug::kTableTrace)) TraceModes();
  const uint32_t written = WriteSequence(table);
  if (written == 0) {
    // Only loop marks: nothing to play.
    delete[] table;
    ProjectorStop(false);
    return;
  }
  // The length is what was written, not the larger bound, so that the terminal entry directly
  // follows the last one.
  ProjectorCtrlUpdate(table, written);
}

// Takes ownership of the table, which needs length + 1 entries with at least the first filled. The
// callers hold lock_, because table_, tableLength_ and position_ have to change together.
void CaptureProjector::ProjectorCtrlUpdate(IRProjectorControl* table, uint32_t length) {
  if (table == nullptr) return;
  if (table_ == nullptr) {
    if (host_.FrameCount() >= 0 && host_.HasFrame() &&
        table[0].pulseWidth < host_.FrameExposureUs()) {
      // The first entry cannot fire within this frame's exposure: one dark frame first.
      table[length] = table[0];
      for (ProjectorMode::Pulse& pulse : table[length].mode.pulses) pulse.current = 0;
      table[length].repeat = IRProjectorControl::kForever;
      position_ = length;
    } else if (position_ >= length) {
      position_ = 0;
    }
  } else {
    // The entry in play moves to the terminal slot, so it stays current and play then enters the
    // new table at 0. With position 7 and a new length of 16, old entry 7 is copied to 16 and
    // position_ becomes 16. The copy must precede the delete.
    table[length] = table_[position_];
    table[length].repeat = IRProjectorControl::kForever;
    position_ = length;
    delete[] table_;
  }
  table_ = table;
  tableLength_ = length;
  if (Debug(stream_debug::kTableTrace)) TraceTable(table, length);
}

void CaptureProjector::TraceModes() const {
  CLogger::Print("%s: Projector Modes:\n", host_.Name());
  for (uint32_t i = 0; i < kModes; ++i) {
    const IRProjectorControl& e = modes_[i];
    const ProjectorMode::Pulse* p = e.mode.pulses;
    CLogger::Print("    #%02d:  %x, %d, {%d %d, %d}, {%d, %d, %d}, {%d, %d, %d}, {%d, %d, %d}\n",
                   static_cast<int>(i), Word(e.mode.flags), static_cast<int>(e.pulseWidth),
                   static_cast<int>(Word(p[0].current)), static_cast<int>(Word(p[0].delay)),
                   static_cast<int>(Word(p[0].width)), static_cast<int>(Word(p[1].current)),
                   static_cast<int>(Word(p[1].delay)), static_cast<int>(Word(p[1].width)),
                   static_cast<int>(Word(p[2].current)), static_cast<int>(Word(p[2].delay)),
                   static_cast<int>(Word(p[2].width)), static_cast<int>(Word(p[3].current)),
                   static_cast<int>(Word(p[3].delay)), static_cast<int>(Word(p[3].width)));
  }
  char pattern[kTracedSlots * 12 + 1] = {};
  size_t used = 0;
  for (size_t s = 0; s < kTracedSlots; ++s) {
    const int n =
        snprintf(pattern + used, sizeof pattern - used, " %d.%d,",
                 static_cast<int>(sequence_[s].mode), static_cast<int>(sequence_[s].count));
    // snprintf returns the length it wanted, so this catches text cut short. The buffer allows 12
    // characters a slot, but 65535.65535 with its space and comma takes 13; the pattern then ends
    // early, still terminated.
    if (n < 0 || static_cast<size_t>(n) >= sizeof pattern - used) break;
    used += static_cast<size_t>(n);
  }
  CLogger::Print("\n    Pattern: [%s]\n\n", pattern);
}

// Runs to length inclusive to show the terminal entry too, so the table must have that extra
// entry.
void CaptureProjector::TraceTable(const IRProjectorControl* table, uint32_t length) const {
  for (uint32_t i = 0; i <= length; ++i) {
    const IRProjectorControl& e = table[i];
    const ProjectorMode::Pulse* p = e.mode.pulses;
    CLogger::Print("%s - %d:  %x, %d, {%d %d, %d}, {%d, %d, %d}, {%d, %d, %d}, {%d, %d, %d}\n",
                   host_.Name(), static_cast<int>(i), Word(e.mode.flags),
                   static_cast<int>(e.pulseWidth), static_cast<int>(Word(p[0].current)),
                   static_cast<int>(Word(p[0].delay)), static_cast<int>(Word(p[0].width)),
                   static_cast<int>(Word(p[1].current)), static_cast<int>(Word(p[1].delay)),
                   static_cast<int>(Word(p[1].width)), static_cast<int>(Word(p[2].current)),
                   static_cast<int>(Word(p[2].delay)), static_cast<int>(Word(p[2].width)),
                   static_cast<int>(Word(p[3].current)), static_cast<int>(Word(p[3].delay)),
                   static_cast<int>(Word(p[3].width)));
  }
}

}  // namespace q6isp::projector
