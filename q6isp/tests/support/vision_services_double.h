// The camera services as the vision test image's filters see them, until the services are built:
// doubles with fixed answers and a record of what they were given. Gravity is (0.3, 9.8, 0) at any
// time; every channel's camera is rear-facing (orientation 0); processing window 8 has the size
// set here (1280 x 800 unless set); a rectangle maps from domain 12 to domain 0 doubled, and
// normalises over a raw frame of 2,560 x 1,600; the ROI service keeps a copy of every node that
// AddROI is given with its answer (-1 for a node not newer than its kind's newest, as the service
// refuses it), and the saliency node of each channel. Any other call of these services, and a
// call past the last channel or region kind, stops the processor with the call's name.
// CreateVisionServiceDoubles makes the instances.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/service/ROIService/CROIService.h"

class CObject;

namespace vision_services {

inline constexpr size_t kChannels = 6;
/// Region kinds lie below this.
inline constexpr size_t kRoiKinds = 3;
/// The AddROI calls kept; later ones are counted and not kept.
inline constexpr size_t kRoiCalls = 128;
inline constexpr float kGravity[3] = {0.3f, 9.8f, 0.0f};
inline constexpr uint32_t kWindow = 8;
/// The domains that MapAbsoluteRect maps between, and the scale from the first to the second.
inline constexpr uint32_t kFromDomain = 12, kToDomain = 0, kDomainScale = 2;
inline constexpr uint32_t kRawWidth = 2560, kRawHeight = 1600;

void CreateVisionServiceDoubles(CObject* parent);

/// Window 8's output size for every channel and frame from now on.
void Window8Set(uint32_t width, uint32_t height);

struct RoiCall {
  _eROIIndex kind;
  _sROIInfoNode node;
  int answer;  ///< 0 stored, -1 refused.
};
/// How many AddROI calls there were since the last clear, and the kept ones by order.
size_t RoiCount();
const RoiCall* RoiAt(size_t index);
void RoiClear();
/// The channel's last saliency node, zeros until one is set.
const sROISaliencyNode* SaliencyNode(uint32_t channel);

}  // namespace vision_services
