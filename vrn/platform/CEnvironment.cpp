// What the environment does alike on both kernels.
#include "hal/cpu.h"
#include "vrn/os/environment.h"
#include "vrn/os/interrupts.h"

// A locked ring drops the pair. The first pair goes to slot 0, because an empty last_written_ does
// not compare equal to 0; after that the slots take turns: 0, 1, 0.
void vrn::ClockPairRing::Store(Pair pair) {
  if (locked_) return;
  const uint8_t slot = last_written_ == 0 ? 1 : 0;
  slots_[slot] = pair;
  // Moved after the copy, so that Latest() goes on naming the earlier pair while the other slot is
  // being filled.
  last_written_ = slot;
}

// Empty until the first Store(). The pair comes back by value, so a later Store() cannot change
// what the caller holds.
std::optional<vrn::ClockPairRing::Pair> vrn::ClockPairRing::Latest() const {
  if (!last_written_) return std::nullopt;
  return slots_[*last_written_];
}

void CEnvironment::Idle() {
  for (;;) hal::relax();
}

void CEnvironment::SuspendHookSet(SuspendHook hook, void* context) {
  suspend_hook_ = hook;
  suspend_context_ = context;
}

void CEnvironment::CallSuspendHook(bool resumed) const {
  if (suspend_hook_) suspend_hook_(suspend_context_, resumed);
}

void CEnvironment::ChannelMatching(ChannelManagerLookup manager, ChannelIndexLookup index) {
  channel_manager_lookup_ = manager;
  channel_index_lookup_ = index;
}

CChannelManager* CEnvironment::ChannelManagerGet(const char* name) const {
  return channel_manager_lookup_ ? channel_manager_lookup_(name) : nullptr;
}

// Without a lookup the answer is 0, which a caller cannot tell from a lookup that answers 0.
int CEnvironment::ChannelIndexGet(const char* name) const {
  return channel_index_lookup_ ? channel_index_lookup_(name) : 0;
}

// On -1 `*value` is left as it was.
int CEnvironment::BootArg(size_t index, uint32_t* value) const {
  if (index >= boot_arguments_.size()) return -1;
  *value = boot_arguments_[index];
  return 0;
}

void CEnvironment::LogToGPR(uint32_t value, size_t index) {
  CGPIOManager::instance->Write(index, value);
}

void CEnvironment::UnitTestStatusGet(bool* flag, uint32_t* passes, uint32_t* fails,
                                     uint32_t* elapsed_ms) const {
  *flag = unit_test_.flag;
  *passes = unit_test_.passes;
  *fails = unit_test_.fails;
  *elapsed_ms = unit_test_.elapsed_ms;
}

CTimerManager* CEnvironment::GeneralPurposeTimer(size_t index) const {
  return index < timers_.size() ? timers_[index] : nullptr;
}

void CEnvironment::Configuration(vrn::PrintFunction print, bool delimited) const {
  if (!print) return;
  if (delimited) StringDelimiter(print, NameGet());
  LocalInfo(print);
  if (delimited) StringDelimiter(print, nullptr);
}

// The result is the count of CObject::Info() alone; what LocalInfo() prints is not in it.
int CEnvironment::Info() const {
  const int printed = CObject::Info();
  LocalInfo(CLogger::Print);
  return printed;
}

void CEnvironment::PrintIdentity(vrn::PrintFunction print) const {
  print("  Restart count : %d\n", RestartCounter());
  print("  Platform : mode = %s, ID = %#08x, HW = %08x.%08x\n", simulated_host_ ? "HOST" : "TARGET",
        platform_id_, hardware_version_[0], hardware_version_[1]);
  print("  System Clock : %zu Hz\n", SystemClockHz());
}

void CEnvironment::PrintBootArguments(vrn::PrintFunction print) const {
  constexpr size_t kPerRow = 6;
  const size_t count = boot_arguments_.size();
  print("  Boot arguments entries : %zu\n", count);
  if (count == 0) return;

  size_t index = 0;
  // The strict comparison leaves one to six words for the last row below, so that row is never
  // empty. 12 words give a full row at 0 and leave six for index 6; 13 give rows at 0 and 6 and
  // leave one for 12.
  for (; index + kPerRow < count; index += kPerRow) {
    const auto row = boot_arguments_.subspan(index, kPerRow);
    print("    %04zu: %#08x %#08x %#08x %#08x %#08x %#08x\n", index, row[0], row[1], row[2], row[3],
          row[4], row[5]);
  }
  print("    %04zu:", index);
  for (const uint32_t word : boot_arguments_.subspan(index)) print(" %#0x", word);
  print("%s\n", "");
}
