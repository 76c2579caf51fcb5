// In-place filters over arrays of detection boxes (`AcDetRect`): each takes the array and its
// length, removes or merges boxes, and answers the new length. Kept boxes move down in their
// order, one copy each; nothing is allocated. Sorting is the vision kernels' heap sort under the
// comparators here, which is not stable from seven boxes on.
#pragma once

#include <cstdint>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_interface.h"

// Comparators for bmHeapsort: 1 when the first box belongs after the second, else 0.
/// Descending score.
int acDetRectScoreCompare(const void* first, const void* second);
/// Descending class id.
int acDetRectClassCompare(const void* first, const void* second);
/// Descending merge count.
int acDetRectMergeCountCompare(const void* first, const void* second);
/// Ascending decoder sort key, over the decoder's records (`AcDetBboxCoderRect`).
int acDetRectKeyCompare(const void* first, const void* second);

/// max(0, x1 − x0) · max(0, y1 − y0).
float acDetRectArea(const AcDetRect& box);
/// The area both boxes cover.
float acDetRectIntersection(const AcDetRect& a, const AcDetRect& b);
/// Intersection over union; 0 when the union is below FLT_EPSILON.
float acDetRectIoU(const AcDetRect& a, const AcDetRect& b);

/// Per-class suppression after a sort by descending score: a later box of the same class
/// overlapping a kept one by IoU > threshold is dropped; a kept box without a square anchor takes
/// the mean head angles of the square boxes it dropped.
uint32_t acNonMaxSuppression(AcDetRect* boxes, uint32_t n, float threshold);

/// After a sort by descending class id, a box of class a or b is dropped when it overlaps a kept
/// box of the other of the two by IoU > threshold. Other classes are kept.
uint32_t acCrossClassSuppression(AcDetRect* boxes, uint32_t classA, uint32_t classB, uint32_t n,
                                 float threshold);

/// Class-blind, in the order given: later boxes near enough to a kept one merge into it, the
/// merged box being the score-weighted mean; every kept box gets its merge count.
uint32_t acDetRectWeightedMerge(AcDetRect* boxes, uint32_t n, float limit, float distanceFactor);

/// In the order given (descending score): a later box of the same class, not larger than
/// areaRatio times the kept box, is dropped when more than `overlap` of it lies inside the kept
/// box. A box of zero area is kept.
uint32_t acDetRectSmallRectSuppression(AcDetRect* boxes, uint32_t n, float overlap,
                                       float areaRatio);

/// In the order given (descending merge count): a box of more than `minimumCount` merges drops
/// later boxes of its class that it overlaps by IoU > overlap and outnumbers by more than `gap`.
uint32_t acDetRectLowMergeCountSuppression(AcDetRect* boxes, uint32_t n, float overlap,
                                           uint32_t gap, uint32_t minimumCount);

/// Per-class suppression after a sort by descending score, measuring the overlap over the smaller
/// of the two areas. No angle handling.
uint32_t acNonMaxSuppressionSmallbox(AcDetRect* boxes, uint32_t n, float threshold);

/// Class-blind: of every pair overlapping by IoU > threshold the lower-scored box (the first of
/// two equal ones) is flagged; the unflagged boxes are kept in order. `flags` holds n bytes;
/// `flagCapacity` is not read.
uint32_t acRemoveOverlapBoxes(AcDetRect* boxes, uint32_t n, float threshold, uint8_t* flags,
                              uint32_t flagCapacity);
