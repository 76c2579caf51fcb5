// The block pointers of the units that work on a shadow's register image directly.
#include "q6isp/IspEngine/driver/Q8/ShadowRegisters.h"

#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "q6isp/IspEngine/driver/Q8/ShadowRegisters";
}  // namespace

uint32_t* ShadowRegisters::Block(uint32_t offset) const {
  uint32_t* image = shadow_->RegisterImage();
  VRN_ASSERT_TEXT(image != nullptr && offset < CIspHWRegConfigQ8::kRegisterSpaceSize,
                  "a shadow with a register image");
  return image + offset / 4;
}
