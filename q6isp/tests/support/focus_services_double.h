// The camera services as the focus test image's filters see them: the motion service itself, fed
// through these faces, and doubles of the others that answer from what the scenario gave them,
// and from nothing else. Without an injected sample the motion service has none; without a set
// record the noise model has none; the lens service's histories are empty and its run mode 0; the
// processing window has the sizes set here (4032 x 3024 unless set) and maps between its domains by
// the scales set here (one to one unless set); the ROI service has the neural face-and-body nodes
// added here, none of the other kinds, and an empty saliency node unless one is set.
// CreateFocusServiceDoubles makes the instances; the tuning service's double is
// CTuningParamServiceDouble.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/bases/sensor_tuning_records.h"
#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/service/MotionService/CMotionService.h"
#include "q6isp/service/NoiseModel/CNoiseModel.h"
#include "q6isp/service/ROIService/CROIService.h"

class CObject;

namespace focus_services {

inline constexpr size_t kChannels = 6;

void CreateFocusServiceDoubles(CObject* parent);

namespace motion {
/// Adds a decoded record at `timestamp` (ISP time code) to the motion service, newer than any
/// before, as the motion capture filter would.
bool Inject(uint64_t timestamp, const float gravity[3], const _sQuaternion& attitude);
void Clear();
}  // namespace motion

namespace lens {
/// Makes the lens service's histories and lock; the first use does it otherwise.
void CreateHistories();
void ApsRunModeSet(uint32_t channel, uint32_t mode);
/// Appends to the channel's move history; false when not newer than the newest entry.
bool AddZ(uint32_t channel, const _sLenPositionZ& record);
}  // namespace lens

namespace noise {
/// From now on the camera has `model`.
void ModelSet(uint8_t camera, const sSensorNoiseModel& model);
}  // namespace noise

namespace window {
/// The output size of `index` (below 14) for every channel and frame.
void SizeSet(uint32_t index, uint32_t width, uint32_t height);
/// Pixels of `domain` (below 16) a pixel of domain 0: a rectangle maps from domain s to t scaled
/// by scale(t) / scale(s), truncated. Every domain's scale is 1 unless set.
void DomainScaleSet(uint32_t domain, uint32_t scale);
}  // namespace window

namespace tuning {
/// The AF side of a sensor's AF statistics configuration, as a board's tuning carries it.
struct AfStats {
  sAfStatsConfig::FocusStepRow rows[sAfStatsConfig::kBands];
  float tensorThreshold;
  uint16_t tensorTuningCount;
  uint16_t defaultMatrixPosition;
};
/// From now on the tuning of `sensorId` carries `stats`; false when the service has no
/// AF statistics configuration for it.
bool AfStatsSet(uint32_t sensorId, const AfStats& stats);
}  // namespace tuning

namespace roi {
void SaliencySet(uint32_t channel, const sROISaliencyNode& node);
/// How many overlay nodes the display of a channel was given.
uint32_t DisplayNodes(uint32_t channel, uint32_t display);
/// The last overlay node the display of a channel was given, or null.
const sROIDisplayNode* LastDisplayNode(uint32_t channel, uint32_t display);
/// Appends to the channel's neural face-and-body ring; false when not newer than the newest.
bool NeuralNodeAdd(uint32_t channel, const _sROIInfoNode& node);
}  // namespace roi

}  // namespace focus_services
