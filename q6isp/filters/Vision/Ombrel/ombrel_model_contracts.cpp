#include "q6isp/filters/Vision/Ombrel/ombrel_model_contracts.h"

namespace kOmbrelModelContracts {

const uint32_t versions[kCount] = {
    0x1080700,  // 9: face and object detection
    0x1030700,  // 10: tracker exemplar
    0x1030700,  // 11: tracker cross-correlation
    0x1010703,  // 12: face attributes
    0x1040000,  // 13: saliency
};

std::optional<uint32_t> ExpectedVersion(uint32_t program) {
  if (program < kFirstProgram || program - kFirstProgram >= kCount) return std::nullopt;
  return versions[program - kFirstProgram];
}

}  // namespace kOmbrelModelContracts
