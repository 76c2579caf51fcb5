// The host driver's common part for an image built on the vrn framework: the start-up exchange, the
// channels, the log, shared-memory requests, and the power and core-dump handshakes. It knows
// nothing of an image's own commands.
//
// It works through events, so several hosts can run on one board. The calls that say that they wait
// run the board, and are for a scenario's own code only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rig/board/board.h"
#include "rig/hosts/vrn/host_channel.h"
#include "rig/hosts/vrn/host_log.h"
#include "rig/hosts/vrn/host_memory.h"
#include "vrn/wire/startup.h"

namespace rig {

class VrnHost {
 public:
  /// Where the host reaches an image's registers.
  struct Registers {
    std::string name;   ///< Of the image, for the board's log.
    uint64_t scratch;   ///< Eight words.
    uint64_t doorbell;  ///< Writing 1 << group rings the image.
  };

  /// What the host tells the image at start-up.
  struct Settings {
    uint32_t platform_id = 0;
    std::vector<uint32_t> boot_arguments;
    uint32_t physical_base = 0;
    /// Replaces the size that the image asks for.
    std::optional<uint32_t> extra_heap_size;
    uint32_t log_buffer_size = 0;  ///< 0: no log buffer.
    uint32_t log_slot_size = 128;
    /// Sees the start-up block last, to spoil it.
    std::function<void(vrn::wire::StartupBlock&)> edit_startup_block;
    /// Sees each answer to an allocation or mapping request last, to spoil it.
    std::function<void(Slot&)> edit_shared_memory_answer;
  };

  /// What the image first put into the scratch registers.
  struct Requirements {
    uint32_t channel_count;
    uint32_t table_size;
    uint32_t descriptor_size;
    uint32_t extra_heap_size;
    uint32_t flag;
  };

  /// A request's record as it came back, and the slot that brought it.
  struct Reply {
    Slot slot;
    std::vector<std::byte> record;
  };

  static constexpr Duration kDefaultTimeout = 5s;

  VrnHost(Board& board, HostMemory& memory, Registers registers, Settings settings);

  Board& board() { return board_; }
  HostMemory& memory() { return memory_; }
  HostLog& log() { return log_; }
  /// May be changed until the image has asked for them.
  Settings& settings() { return settings_; }

  /// The board calls this when the image rings the host.
  void OnDoorBell(unsigned group);
  /// Hears of each of those rings at once.
  void WatchDoorBells(std::function<void(unsigned group)> watcher);

  /// Starts to watch for the image's first step.
  void Start();
  bool booted() const { return phase_ == Phase::kRunning; }
  /// Waits until the image has acknowledged the go.
  void AwaitBoot(Duration timeout = kDefaultTimeout);
  const Requirements& requirements() const { return requirements_; }
  const vrn::wire::StartupBlock& startup_block() const { return startup_block_; }

  /// Serves the channel `name` from the moment the image opens its channels, in place of the
  /// host's own acknowledgement.
  void ServeWhenOpen(std::string name, HostChannel::Server server);
  /// The channels exist once the image has written its table.
  HostChannel& channel(std::string_view name);
  size_t channel_count() const { return channels_.size(); }

  /// Sends a copy of `record` by reference. The slot's argument is usually the reply's length.
  void Submit(std::string_view channel, std::span<const std::byte> record, uint32_t argument,
              std::function<void(const Reply&)> on_reply = {});
  /// The same, but waits for the reply.
  Reply Call(std::string_view channel, std::span<const std::byte> record, uint32_t argument,
             Duration timeout = kDefaultTimeout);

  /// Waits until the log, or the log buffer, holds `text`.
  void AwaitLog(std::string_view text, Duration timeout = kDefaultTimeout);
  /// Moves the unread lines of the log buffer, if there is one, into `log()`.
  void DrainLogBuffer();

  /// Refuses that many of the next allocation and mapping requests.
  void RefuseSharedMemory(unsigned count) { refusals_ = count; }

  uint32_t Scratch(unsigned index);
  void SetScratch(unsigned index, uint32_t value);
  void RingDoorBell(unsigned group);

  /// Whether the image has suspended or shut down, so that its power may go.
  bool stopped() { return Confirms(vrn::wire::scratch::kStopped); }
  /// Makes the next reset a resume.
  void PrepareResume();
  bool resumed() { return Confirms(vrn::wire::scratch::kResume); }
  void RequestCoreDump();
  bool core_dump_ready() { return Confirms(vrn::wire::scratch::kCoreDumpReady); }

 private:
  enum class Phase { kAwaitingRequirements, kAwaitingTable, kAwaitingGo, kRunning };

  bool Confirms(unsigned index) { return Scratch(index) == vrn::wire::kHandshake; }
  void PollStartup();
  void AnswerRequirements();
  void OpenChannels();
  Slot ServeSharedMalloc(const Slot& request);
  void ReadLogLeftBehind();

  Board& board_;
  HostMemory& memory_;
  const Registers registers_;
  Settings settings_;
  HostLog log_;
  Phase phase_ = Phase::kAwaitingRequirements;
  Requirements requirements_{};
  vrn::wire::StartupBlock startup_block_{};
  std::map<std::string, HostChannel, std::less<>> channels_;
  std::map<std::string, HostChannel::Server> servers_;
  std::function<void(unsigned)> doorbell_watcher_;
  unsigned refusals_ = 0;
  bool reading_left_behind_ = false;
};

}  // namespace rig
