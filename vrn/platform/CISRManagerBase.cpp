// The handler tables. They change with interrupts masked, so the dispatch sees them whole.
#include <array>
#include <span>

#include "base/bits.h"
#include "hal/cpu.h"
#include "vrn/os/interrupts.h"
#include "vrn/os/os.h"

namespace {

/// The parts of a registration's handle. Slots count from 1, so no handle is 0.
namespace handle_field {
constexpr base::Field kSlot{.shift = 0, .width = 8};
constexpr base::Field kLine{.shift = 8, .width = 8};
constexpr base::Field kGroup{.shift = 16, .width = 8};
}  // namespace handle_field

}  // namespace

// A slot is on one of its line's two lists, free or registered, and `next` links it there. Its
// handle is set by the constructor and stays the same from one registration to the next.
struct CISRManagerBase::Slot {
  int handle;
  Slot* next;
  Handler plain;
  NumberedHandler numbered;
  void* argument;
  size_t hits;
};

struct CISRManagerBase::Line {
  std::array<Slot, kHandlersPerLine> slots;
  Slot* free;
  Slot* registered;
  size_t registered_count;
  size_t interrupts;
};

struct CISRManagerBase::Group {
  std::array<Line, kLinesPerGroup> lines;
  size_t interrupts;
};

// The trailing () zeroes the groups, so the lists are empty and the counts 0 before the loop. Each
// slot is pushed to the front, so a line hands out its highest-numbered slot first.
CISRManagerBase::CISRManagerBase(const char* name, CObject* parent, int groups)
    : CObject(name, parent), group_count_(groups), groups_(new Group[groups]()) {
  for (int number = 0; number < groups * kLinesPerGroup; ++number) {
    Line& line = *LineOf(number);
    int slot_number = 0;
    for (Slot& slot : line.slots) {
      slot.handle = handle_field::kGroup.of(number / kLinesPerGroup) |
                    handle_field::kLine.of(number % kLinesPerGroup) |
                    handle_field::kSlot.of(++slot_number);
      slot.next = line.free;
      line.free = &slot;
    }
  }
}

CISRManagerBase::~CISRManagerBase() { delete[] groups_; }

CISRManagerBase::Line* CISRManagerBase::LineOf(int number) const {
  if (number < 0 || number >= group_count_ * kLinesPerGroup) return nullptr;
  return &groups_[number / kLinesPerGroup].lines[number % kLinesPerGroup];
}

int CISRManagerBase::Register(int number, Handler handler, void* argument) {
  return Attach(number, handler, nullptr, argument);
}

int CISRManagerBase::Register(int number, NumberedHandler handler, void* argument) {
  return Attach(number, nullptr, handler, argument);
}

// Each Register() overload sets one handler pointer and leaves the other null, which is how
// Dispatch() tells them apart. The answer is 0 when the number is out of range or the line's slots
// are all taken.
int CISRManagerBase::Attach(int number, Handler plain, NumberedHandler numbered, void* argument) {
  const os::InterruptsMasked masked;
  Line* const line = LineOf(number);
  if (!line || !line->free) return 0;

  Slot& slot = *line->free;
  // Must come before the assignment below, which overwrites slot.next with the link into the other
  // list.
  line->free = slot.next;
  slot = {.handle = slot.handle,
          .next = line->registered,
          .plain = plain,
          .numbered = numbered,
          .argument = argument};
  // The newest registration heads the list, so it is the first to run.
  line->registered = &slot;
  ++line->registered_count;
  return slot.handle;
}

// A handle with no registration, such as 0, changes nothing. The caller must forget a handle once
// it is given back, since the slot's next registration gets the same number.
void CISRManagerBase::Unregister(int handle) {
  const int line_number = handle_field::kLine.as<int>(handle);
  // A line number this large would make the sum below land in a later group.
  if (line_number >= kLinesPerGroup) hal::Stop();
  Line* const line = LineOf(handle_field::kGroup.as<int>(handle) * kLinesPerGroup + line_number);
  if (!line) return;

  const os::InterruptsMasked masked;
  Slot** link = &line->registered;
  while (*link && (*link)->handle != handle) link = &(*link)->next;
  if (!*link) return;

  Slot& slot = **link;
  *link = slot.next;
  slot = {.handle = handle, .next = line->free};
  line->free = &slot;
  --line->registered_count;
}

bool CISRManagerBase::HasHandler(int number) const {
  const Line* const line = LineOf(number);
  return line && line->registered;
}

int CISRManagerBase::NumberOf(int handle) {
  return handle_field::kGroup.as<int>(handle) * kLinesPerGroup +
         handle_field::kLine.as<int>(handle);
}

// Both interrupt counts go up even if the line has no handler. A handler registered during the
// walk goes to the front of the list, behind the walk, and first runs at the next interrupt.
void CISRManagerBase::Dispatch(int number) {
  Line* const line = LineOf(number);
  if (!line) return;

  ++groups_[number / kLinesPerGroup].interrupts;
  for (Slot *slot = line->registered, *next; slot; slot = next) {
    next = slot->next;  // A handler may unregister itself.
    const int handled =
        slot->plain ? slot->plain(slot->argument) : slot->numbered(slot->argument, number);
    // If the handler has unregistered itself, this counts on a free slot; Attach() sets the hits
    // back to 0.
    if (handled != 0) ++slot->hits;
  }
  LogHandled(number);
  ++line->interrupts;
}

void CISRManagerBase::Stats(vrn::PrintFunction print, const char* title, bool delimited) const {
  if (!print) return;
  if (delimited) StringDelimiter(print, title);
  print("  Interrupts enabled: %s\n", hal::InterruptsEnabled() ? "YES" : "NO");
  print("  IRQs lines = %d\n", group_count_);
  for (int group = 0; group < group_count_; ++group) {
    print("  Line %d IRQs = %zu\n", group, groups_[group].interrupts);
    for (int index = 0; index < kLinesPerGroup; ++index) {
      const Line& line = groups_[group].lines[index];
      if (line.interrupts == 0 && line.registered_count == 0) continue;
      print("    [%02d][%02d] count = %zu - registered callbacks = %zu\n", group, index,
            line.interrupts, line.registered_count);
    }
  }
  if (delimited) StringDelimiter(print, nullptr);
}

int CISRManagerBase::Info() const {
  const int printed = CObject::Info();
  Stats(CLogger::Print, nullptr, false);
  return printed;
}
