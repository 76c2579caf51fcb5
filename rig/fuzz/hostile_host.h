// A hostile host: it boots an image, then sends it seeded mutations of valid traffic on each of its
// ways in, and checks at the end, and every so often on the way, that the image still does its
// main job. Written once; each image gives a table of its ways in, from its host model.
//
// What the image may do with a mutated message: answer with an error, drop it, or stop as its
// protocol prescribes. A sanitizer report, an access that nothing on the board answers, or a
// wait past a deadline fails the run, and the report names the seed and the message, from which
// the run replays: `hostile_<image> --seed N`. After a prescribed stop the image boots afresh,
// with the board's seed one higher, and the messages go on from the same sequence.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rig/board/board.h"
#include "rig/fuzz/mutator.h"

namespace rig {

/// Keeps bent host addresses off the host's own records: an address in the host's memory but
/// outside the arena where the mutated traffic lies moves into the arena, so that a host that
/// points an image at its own rings spoils them by its own doing only. Addresses are as the
/// image sees them; `view` is where the image sees bus address 0 of the host's memory.
class ArenaConfinement {
 public:
  ArenaConfinement() = default;
  /// The RAM region of `bus` that holds the arena (bus addresses).
  ArenaConfinement(Bus& bus, uint64_t arena, uint64_t arena_size, uint64_t view = 0);

  bool InArena(uint64_t address) const { return address - arena_ < arena_size_; }
  uint64_t operator()(uint64_t address) const;

 private:
  uint64_t host_ = 0, host_size_ = 0, arena_ = 0, arena_size_ = 0;
};

/// One way into the image: `send` puts one mutation of valid traffic through it.
struct Way {
  std::string name;
  unsigned weight = 1;
  std::function<void(Mutator&)> send;
};

class HostileTarget {
 public:
  virtual ~HostileTarget() = default;

  /// Boots the image as its host does; once done, the ways may be used.
  virtual void Boot() = 0;
  virtual std::vector<Way> Ways() = 0;
  /// Lets the image take what was sent, and forgets what it answered.
  virtual void Settle() = 0;
  /// Fails the run unless the image does its main job, as its run does it.
  virtual void CheckMainJob() = 0;
  /// Where the run failed with a stop that the image's protocol prescribes for what `way` sent
  /// last, the text of that stop; the image is then booted afresh on a new board.
  virtual std::optional<std::string> PrescribedStop(std::string_view /*failure*/,
                                                    std::string_view /*way*/) {
    return std::nullopt;
  }
  /// Numbers of the image as the run leaves it, since its last boot, for the run's report (each
  /// task's stack, say); none by default.
  virtual std::map<std::string, double> Figures() { return {}; }
};

/// Each hostile program defines this, in rig/fuzz/<image>.cpp.
std::unique_ptr<HostileTarget> MakeHostileTarget(Board& board);

}  // namespace rig
