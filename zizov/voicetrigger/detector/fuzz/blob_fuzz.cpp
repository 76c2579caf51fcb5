// The input is laid over a valid blob, so that even short ones get past its header.
#include <memory>

#include "rig/hosts/keyword/keyword_blob.h"
#include "zizov/voicetrigger/detector/Detector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector kValid = rig::ToneKeywordBlob().Encode();
  static const std::vector kSamples = rig::Tones(std::span(rig::kKeywordTones).first(1));

  std::vector buffer = kValid;
  buffer.resize(keyword::kMaxBlobSize);
  for (size_t i = 0; i + 3 <= size; i += 3) {
    buffer[(data[i] | data[i + 1] << 8) % kValid.size()] = std::byte{data[i + 2]};
  }
  const auto detector = std::make_unique<keyword::Detector>();
  if (detector->Build(buffer)) detector->nde_process(std::span(kSamples).first(900));
  return 0;
}
