// The tracker's steps: one tracker of the built-in configuration with its network buffers, driven
// as the algorithm container drives it, for its cost in the image's own instructions.
//   tkstart  a = objects (1 to 10): a fresh tracker, started; 0, or the failing status's negation
//   tkframe  a = 1 for a detector frame with `objects` faces in a grid, 0 for a frame between
//            (all score maps zero); the faces reported, or 0x10000 + the failing status's negation
//   tkdigest a = seed: the digest of ten faces' reports over eleven frames of maps drawn from it
//   tkmunk   a = seed: the digest of the assignments of tied matrices drawn from it
#include <array>
#include <new>

#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/q6isp_vision/tk_munkres_cases.h"
#include "q6isp/tests/q6isp_vision/tk_tracker_cases.h"

namespace {

tk_tracker::TrackedChannel* channel = nullptr;

uint64_t Start(uint64_t objects, uint64_t, uint64_t) {
  delete channel;
  channel = new (std::nothrow) tk_tracker::TrackedChannel;
  if (channel == nullptr) return tk_tracker::kFailed;
  return channel->Start(static_cast<uint32_t>(objects));
}

uint64_t TrackerFrame(uint64_t detector, uint64_t, uint64_t) {
  if (channel == nullptr) return tk_tracker::kFailed;
  return channel->Frame(detector != 0, 0);
}

uint64_t TrackerDigest(uint64_t seed, uint64_t, uint64_t) {
  return tk_tracker::Digest(static_cast<uint32_t>(seed));
}

uint64_t MunkresDigest(uint64_t seed, uint64_t, uint64_t) {
  return tk_munkres::Digest(static_cast<uint32_t>(seed));
}

constexpr std::array<DrvStep, 4> kRows{{
    {"tkstart", Start},
    {"tkframe", TrackerFrame},
    {"tkdigest", TrackerDigest},
    {"tkmunk", MunkresDigest},
}};

}  // namespace

DRV_STEPS(tk, kRows);
