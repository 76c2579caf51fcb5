// "StaticAreaQpTask": takes the CBP0 flag buffers that the codec controller's data collection
// queues on sampled frames, and computes each window's lower-QP map as soon as it is full.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "cendro2/pipe/static_area.h"
#include "cendro2/wire/common_params.h"
#include "vrn/os/os.h"

namespace cendro {

/// The task's argument, which its codec controller owns.
struct sStaticAreaQpTaskArgs {
  os::Semaphore* wait;  ///< Signalled by the producer after each buffer.
  os::Semaphore* done;  ///< Signalled by the task after each map.
  StaticAreaWindow* window;
};

/// Spawned by a codec controller whose client runs static areas on the task's path.
[[nodiscard]] os::Task SpawnStaticAreaQpTask(int controller_priority,
                                             sStaticAreaQpTaskArgs* arguments);

/// The body of "StaticAreaQpTask".
void staticAreaQpTask();

/// A codec controller's side of its "StaticAreaQpTask": the task, the window that the task fills
/// from its ring of flag buffers, the map of the last full window, and how many buffers of the
/// window being filled were handed over. The counts that the window adds up are the client's.
class StaticAreaTaskClient {
 public:
  StaticAreaTaskClient();
  /// Ends the task first: it works on this object.
  ~StaticAreaTaskClient();
  StaticAreaTaskClient(const StaticAreaTaskClient&) = delete;
  StaticAreaTaskClient& operator=(const StaticAreaTaskClient&) = delete;

  /// Starts the ring over `storage` and the window over `grid` afresh, and the task the first
  /// time; the task then waits for its next buffer.
  void Start(int controller_priority, const StaticAreaGrid& grid, std::span<uint32_t> storage);
  bool running() const { return task_ != 0; }
  /// The next buffer to fill, or null when the ring is full or the task does not run.
  Cbp0FlagBuffer* NextBuffer();
  /// Hands over the buffer that NextBuffer gave; a window begins with it when `window_start`.
  void Hand(Cbp0FlagBuffer& buffer, bool window_start, uint32_t frame_id);
  /// With a full window handed over: waits for the map of that window, not an earlier one, copies
  /// it into `map` and answers how many blocks it flags; false, and nothing copied, otherwise.
  [[nodiscard]] bool TakeMap(std::span<uint32_t> map, uint32_t& flagged);

 private:
  StaticAreaWindow window_;
  std::array<uint32_t, kStaticMapWords> map_{};
  uint32_t handed_ = 0;
  /// Of the buffer that began the window handed over last.
  uint32_t window_frame_id_ = 0;
  os::Semaphore wait_ = 0;
  os::Semaphore done_ = 0;
  sStaticAreaQpTaskArgs arguments_{};
  os::Task task_ = 0;
};

}  // namespace cendro
