// The region nodes that the AI camera gave the region-of-interest service, read by field: the
// scenarios of a tracked face judge its first face entry and the node's selection.
//   s2roi (call, field)   field of the node that AddROI call `call` gave (floats as their bits):
//                         0 face count, 1 face 0's identifier, 2-5 its rectangle x, y, width,
//                         height, 6 its region type, 7 its frontal flag, 8 its have-face flag,
//                         9 its confidence, 10 the selected object, 11 the object count
#include <array>
#include <bit>

#include "q6isp/service/ROIService/CROIService.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/support/vision_services_double.h"

namespace {

constexpr uint64_t kNone = ~uint64_t{0};

uint64_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

uint64_t FieldOf(const _sROIInfoNode& node, uint64_t field) {
  const _sROIItem& face = node.faces[0];
  switch (field) {
    case 0:
      return node.faceCount;
    case 1:
      return face.identifier;
    case 2:
      return Bits(face.face.x);
    case 3:
      return Bits(face.face.y);
    case 4:
      return Bits(face.face.width);
    case 5:
      return Bits(face.face.height);
    case 6:
      return face.faceColour;
    case 7:
      return face.frontal;
    case 8:
      return face.haveFace;
    case 9:
      return Bits(face.confidence);
    case 10:
      return node.selectedObjectIndex;
    case 11:
      return node.objectCount;
    default:
      return kNone;
  }
}

uint64_t RoiField(uint64_t call, uint64_t field, uint64_t) {
  const vision_services::RoiCall* kept = vision_services::RoiAt(call);
  return kept != nullptr ? FieldOf(kept->node, field) : kNone;
}

constexpr std::array<DrvStep, 1> kRows{{
    {"s2roi", RoiField},
}};

}  // namespace

DRV_STEPS(s2, kRows);
