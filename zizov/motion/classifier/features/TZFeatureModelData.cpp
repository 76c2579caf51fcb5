// Synthetic model data: chosen by hand to give plausible classes on the rig's synthetic traces,
// not fitted to recordings of people. Bins are of the 100 Hz spectra, 0.390625 Hz wide.
#include "zizov/motion/classifier/features/TZFeatureModelData.h"

namespace tz {
namespace {

constexpr TZBandRatioModel kBandRatio = {
    .low_band = {1, 5},      // 0.4 to 2.0 Hz: sway and slow handling.
    .middle_band = {6, 13},  // 2.3 to 5.1 Hz: gait and its first harmonic.
    .high_band = {14, 40},   // 5.5 to 15.6 Hz: engine and road vibration.
    .total_limit = 1.9f,
    .latch_limit = 2.35f,
    .sets = {{
        {.binary = {-4.0f, -0.02f, -0.03f, 0.5f},
         .binary_threshold = 0.6f,
         .multi = {{{-1.0f, 0.03f, 0.01f, 0.2f}, {-2.0f, 0.01f, 0.04f, 0.1f}}},
         .class_threshold = {0.5f, 0.5f}},
        {.binary = {-3.0f, -0.03f, -0.02f, 0.4f},
         .binary_threshold = 0.6f,
         .multi = {{{-0.5f, 0.02f, 0.02f, 0.1f}, {-1.5f, 0.01f, 0.05f, 0.1f}}},
         .class_threshold = {0.5f, 0.5f}},
    }},
};

constexpr TZOnBodyBands kOnBody = {
    .first = {3, 10},    // 1.2 to 3.9 Hz: the body's own sway and gait.
    .second = {26, 64},  // 10.2 to 25 Hz: tremor and contact noise.
};

}  // namespace

const TZBandRatioModel& BandRatioModel() { return kBandRatio; }
const TZOnBodyBands& OnBodyBands() { return kOnBody; }

}  // namespace tz
