/*
 * Chains extractors through their own next_ fields, so adding allocates nothing; linking one twice
 * could close the chain into a loop.
 */
#include "zizov/motion/classifier/features/TZSpectralExtractor.h"

namespace tz {

void TZExtractorList::add(TZSpectralExtractor& extractor) {
  if (extractor.listed_) return;
  extractor.listed_ = true;
  extractor.next_ = head_;
  head_ = &extractor;
}

TZExtractorList& ClassifierExtractors() {
  static constinit TZExtractorList list;
  return list;
}

}  // namespace tz
