// Track association: on every frame the tracking node reconciles its objects with the detector's
// results. On detector frames objects and detections are paired by an optimal assignment over a
// cost of overlap (`bmMunkres`); matched objects are refreshed from their detections, unmatched
// ones age, and detections left to no object start new tracks, as many as there is room for.
// On the frames between, objects only age. The association also sizes every object's exemplar
// crop, hands out track identifiers and puts the objects in the order network slots are given:
// new tracks, then matched, then the rest.
//
// Nothing here keeps state between calls, and all scratch memory comes from the caller's work
// buffer, sized with `acTrkObjectAssocWorkSize`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcTrkNode.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_interface.h"

/// Object status of `AcTrkObject::status`.
inline constexpr uint32_t kAcTrkStatusTracked = 0;
inline constexpr uint32_t kAcTrkStatusCarried = 1;  ///< Carried without a match.
inline constexpr uint32_t kAcTrkStatusLost = 2;     ///< Removed at the next compaction.

/// Cost of the rows and columns that square the matrix.
inline constexpr float kAcTrkFillerCost = 2.0f;

/// A face's box in frame pixels, x to x + width, as the overlap measures take it.
inline AcDetRect acTrkPixelBox(const AcFace& face) {
  AcDetRect box{};
  box.x0 = face.x;
  box.y0 = face.y;
  box.x1 = face.x + face.width;
  box.y1 = face.y + face.height;
  return box;
}

/// Index of the per-class tables: faces, type 1, every other type.
constexpr uint32_t acTrkObjectClass(uint32_t type) { return type < 2 ? type : 2; }

/// Drops the lost objects, the order kept; the new count.
uint32_t acTrkDropLostObjects(AcTrkObject* objects, uint32_t count);

/// Bytes of work `bmMunkres` needs for an n × n matrix.
constexpr size_t bmMunkresWorkSize(uint32_t n) {
  return size_t{n} * n * (sizeof(uint8_t) + sizeof(uint32_t)) + size_t{n} * 10 * sizeof(uint32_t) +
         alignof(uint32_t);
}

/// Bytes of work the association needs for up to `count` objects and as many detections.
constexpr size_t acTrkObjectAssocWorkSize(uint32_t count) {
  return 2 * size_t{count} * count * sizeof(float) + bmMunkresWorkSize(count) +
         size_t{count} * (sizeof(AcDetRect) + 5 * sizeof(uint32_t) + 2 * sizeof(uint8_t)) + 64;
}

/// The optimal assignment of the n × n `cost` matrix (row-major; costs not below 0): on return
/// assignment[column] = row. The matrix is destroyed. `steps`, when given, receives the rows the
/// completion search tried. 0, or -1 when the work buffer or the assignment is too small or the
/// search finds no complete assignment (the columns it could not place keep row n).
int bmMunkres(float* cost, uint32_t n, void* work, size_t workSize, uint32_t* assignment,
              uint32_t assignmentSize, uint32_t* steps);

/// The exemplar crop of `face`'s box: a square of the box padded by `context` × (w + h), shrunk
/// to `cropLimit` when larger. False when the box is too small for the limit or cannot be
/// shrunk to it.
bool acTrkObjectExemplarCrop(const AcFace& face, const AcTrkObjectAssocParams& params,
                             float cropLimit, AcRect* crop, float* contextRatio);

/// Associates `objects` (room `capacity`, `objectCount` in use) with `detections`, which is null
/// on frames without a detector run. Returns the new object count; `newCount` new tracks come
/// first, then `matchedCount` matched objects. `nextTrackId` only grows.
uint32_t acTrkObjectAssocTrkDet(AcTrkObject* objects, uint32_t objectCount, uint32_t capacity,
                                const AcFace* detections, uint32_t detectionCount,
                                const AcTrkObjectAssocParams& params, float cropLimit,
                                uint32_t* nextTrackId, uint32_t* newCount, uint32_t* matchedCount,
                                void* work, size_t workSize);
