// The description of an I/O object. It is read without a lock, from any task.
#include <algorithm>

#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CIOObject.h"

namespace {

/// Prints `heading` with the bound and the total pins, then `line` for each bound one.
template <typename Pin>
int PinTable(vrn::Outputter print, const char* heading, const char* line, size_t count, Pin pin) {
  // An object without pins of this kind gets no heading either, and adds 0 to the length.
  if (count == 0) return 0;
  size_t bound = 0;
  // The heading is printed before the lines but shows how many pins are bound, so a first pass
  // counts them. `heading` must take two size_t values, and `line` an int, a pointer and a string.
  for (size_t index = 0; index < count; ++index) bound += pin(index) != nullptr;
  int length = print(heading, bound, count);
  for (size_t index = 0; index < count; ++index) {
    if (const CObject* object = pin(index))
      length += print(line, static_cast<int>(index), object, object->NameGet());
  }
  return length;
}

}  // namespace

// Sums the lengths that its parts print. The task and command parts wait for a task because
// TaskInfo dereferences port_, which is set from Spawn to EndTask; counters and pins are shown
// without one too.
int CIOObject::Info() const {
  int length = CObject::Info();
  if (task_ != 0) {
    length += TaskInfo();
    length += CommandInfo();
  }
  length += TrafficInfo();
  return length + PinInfo();
}

int CIOObject::TaskInfo() const {
  const auto semaphore_line = [this](const char* format, os::Semaphore semaphore) {
    return InfoPrint(format, static_cast<unsigned>(semaphore), os::StatusText(semaphore));
  };
  int length =
      InfoPrint("  Thread = %#x, priority = %d\n", static_cast<unsigned>(task_), priority_);
  length += semaphore_line("  Command Mailbox semaphore = %#04x [%s]\n", port_->arrival());
  length += semaphore_line("  Command reply semaphore = %#04x [%s]\n", port_->reply());
  length += InfoPrint("  Semaphores\n");
  for (const auto group : {ExtraSemaphores(), InputSemaphores()}) {
    for (const os::Semaphore semaphore : group)
      length += semaphore_line("    %#04x [%s]\n", semaphore);
  }
  return length + InfoPrint("  Started = %s\n", started_ ? "YES" : "NO");
}

int CIOObject::CommandInfo() const {
  int length = InfoPrint("  Commands issued = %zu, processed = %zu %s\n", commands_issued_,
                         commands_processed_, in_command_ ? "[currently processing one]" : "");
  length += InfoPrint("  Command log [Last issued first]:\n");
  // in_command_ adds the command in process, which commands_processed_ does not count yet, so its
  // entry must be in command_log_ before the flag is set. With 10 processed and one in process,
  // logged is 11, and the loop prints numbers 10 down to 3 from slots 2, 1, 0, 7, 6, 5, 4 and 3;
  // older entries have been overwritten.
  const size_t logged = commands_processed_ + (in_command_ ? 1 : 0);
  if (logged == 0) return length + InfoPrint("    No commands issued so far.\n");
  for (size_t age = 0; age < std::min(logged, command_log_.size()); ++age) {
    const size_t number = logged - 1 - age;
    length += InfoPrint("    [%08u] -> %#08x\n", static_cast<unsigned>(number),
                        command_log_[number % command_log_.size()]);
  }
  return length;
}

// One counter decides for its group: once a message was processed, the buffer, data and in-line
// command lines appear even at zero. The signal and delivery lines depend on having pins, not on
// their counts.
int CIOObject::TrafficInfo() const {
  int length = 0;
  if (InputTot() != 0) length += InfoPrint("  Processed signals = %zu\n", statistics_.signals);
  if (statistics_.messages != 0) {
    length += InfoPrint("  Processed messages = %zu\n", statistics_.messages);
    length += InfoPrint("  Processed buffers = %zu\n", statistics_.buffers);
    length += InfoPrint("  Processed data messages = %zu\n", statistics_.data_messages);
    length += InfoPrint("  Processed in-line commands = %zu\n", statistics_.inline_commands);
  }
  if (statistics_.dropped_messages != 0) {
    length += InfoPrint("  Dropped messages = %zu\n", statistics_.dropped_messages);
    length += InfoPrint("  Dropped buffers = %zu\n", statistics_.dropped_buffers);
  }
  if (OutputTot() != 0) length += InfoPrint("  Delivered Messages = %zu\n", messages_delivered_);
  return length;
}

int CIOObject::PinInfo() const {
  constexpr char kPipeLine[] = "    pin [%02d] - pipe = %p (%s)\n";
  // PinTable is a free function and cannot call InfoPrint, so it is handed the outputter itself.
  const vrn::Outputter print = InfoOutputterGet();
  int length = PinTable(print, "  inputs = %zu, max = %zu\n", kPipeLine, InputTot(),
                        [this](size_t index) { return InputGet(index); });
  length += PinTable(print, "  outputs = %zu, max = %zu\n", kPipeLine, OutputTot(),
                     [this](size_t index) { return OutputGet(index); });
  return length + PinTable(print, "  buffer pools = %zu, max = %zu\n",
                           "    pin [%02d] - pool = %p (%s)\n", BufferPoolTot(),
                           [this](size_t index) { return BufferPoolGet(index); });
}
