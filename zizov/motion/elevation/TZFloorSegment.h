// One floor segment of the flight detector: a run of elevation values in one direction, judged by
// its height and the steps taken over it, and counted in floors of 3.4 m. Part floors borrow from
// a remainder kept per direction, so that a climb cut into short segments still counts whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tz {

namespace floor_flag {
inline constexpr uint16_t kShortWalk = 0x100, kLow = 0x200, kFewSteps = 0x400, kFlat = 0x800,
                          kRejected = 0x1000, kVehicle = 0x2000, kNotOnFoot = 0x4000;
}

class TZFloorSegment {
 public:
  enum Direction : uint8_t { kNone = 0, kUp = 1, kDown = 2 };
  static constexpr float kFloor = 3.4f;                        ///< m.
  static constexpr float kStepsUp = 2.73f, kStepsDown = 3.3f;  ///< Steps per metre, at least.
  static constexpr float kSlope = 0.12f;                       ///< m/s, at least.
  static constexpr float kValueSeconds = 2.56f;                ///< Between two values.

  /// Fires alarm trigger 20 (a segment starts) or 21 (one ended with more than 2 m).
  using Trigger = void (*)(void* context, uint32_t trigger);
  void setTrigger(Trigger trigger, void* context) { trigger_ = trigger, context_ = context; }

  /// `walking`: the module counts steps and the step rate lately exceeded 1.2 per second.
  void start(int32_t steps, Direction direction, float height, bool walking);
  /// The height it yields, m; 0 when it is not a flight of stairs. Sets its flags.
  float classify(int32_t steps, float height);
  /// Counts its floors and clears its accumulated change.
  void update(int32_t steps, float height);
  /// One more value. `change`: the height gained in its direction since it started; it counts
  /// towards the accumulated change only when the value was walked (`stepped`).
  void count(float change, uint16_t flags, bool stepped);
  void clearRemainder();
  void close() { direction_ = kNone; }

  Direction direction() const { return direction_; }
  uint32_t samples() const { return samples_; }
  uint16_t flags() const { return flags_; }
  uint32_t floors(Direction d) const { return floors_[d == kDown]; }
  float remainder(Direction d) const { return remainder_[d == kDown]; }

 private:
  void CountFloors(float gain, size_t side);
  void AddPart(float gain, size_t side);

  Direction direction_ = kNone;
  int32_t start_steps_ = 0;
  bool step_seen_ = false;
  float start_height_ = 0;
  uint32_t samples_ = 0;
  uint16_t flags_ = 0;             ///< Of the last classification.
  uint16_t seen_flags_ = 0;        ///< Vehicle and class flags of its values.
  std::array<float, 2> change_{};  ///< m, per direction: up, down.
  std::array<uint32_t, 2> floors_{};
  std::array<float, 2> remainder_{};
  Trigger trigger_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace tz
