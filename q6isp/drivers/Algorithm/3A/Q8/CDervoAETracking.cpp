// One tracker step: measure every detection of the frame, update the table, then the identity
// rules, the ageing and the outputs of the step's end. Also the four static trackers and the debug
// flags that all of them share.
#include "q6isp/drivers/Algorithm/3A/Q8/CDervoAETracking.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/Algorithm/3A/Q8/dervo_log.h"

namespace {
uint32_t gDervoDebugFlags = dervo_flags::kWarnings;

constinit CDervoAETracking gTrackers[] = {CDervoAETracking(0), CDervoAETracking(1),
                                          CDervoAETracking(2), CDervoAETracking(4)};

constexpr uint32_t kFirstStepsInterval = 33;  ///< ms, until two steps give a time difference.
}  // namespace

uint32_t dervoDebugFlags() { return gDervoDebugFlags; }
void setDervov2DebugFlags(uint32_t flags) { gDervoDebugFlags |= flags; }

CDervoAETracking* getDervoTrackerForChannel(int channel) {
  switch (channel) {
    case 0:
      return &gTrackers[0];
    case 1:
      return &gTrackers[1];
    case 2:
      return &gTrackers[2];
    case 4:
      return &gTrackers[3];
    default:
      return nullptr;
  }
}

void CDervoAETracking::reset() {
  overlay_ = {};
  filteredPrediction_ = {
      .average = 0, .surface = -1.0f, .coreAverage = 0, .coreCount = 0, .zero = 0};
  prediction_ = filteredPrediction_;
  facesKept_ = 0;
  expoChange_ = 1.0f;
  for (auto& row : tileLetters_) {
    std::memset(row, ' ', kGrid);
    row[kGrid] = '\0';
  }
  std::memset(tileMap_, 0, sizeof(tileMap_));
  stepActive_ = 0;
  iteration_ = -1;
  dt_ = 1;
  timestamp_ = 0;
  for (auto& object : objects_) object = {};
  nextIdentifier_ = 100;
  bodyDebug_ = nullptr;
  deepShadow_ = {};
}

int CDervoAETracking::Process(int channel, uint64_t timestamp, uint32_t frameNumber,
                              const uint32_t (*brightness)[32], const uint16_t (*coverage)[16],
                              const _sROIItem* faces, int faceCount, const _sROIItemObject* objects,
                              int objectCount, bool skipCoreCorrection) {
  if (channel != channel_) {
    DERVO_WARN("It %d: Change channel %d for this face tracker %p, was channel %d\n", iteration_,
               channel, static_cast<void*>(this), channel_);
    channel_ = static_cast<uint8_t>(channel);
  }
  if (iteration_ < 2) {
    dt_ = kFirstStepsInterval;
  } else if (CSystemConfigurator::instance == nullptr) {
    dt_ = iteration_ % 3 == 0 ? 33 : 34;
  } else {
    dt_ = ClockToMicroSecondConvert(static_cast<uint32_t>(timestamp - timestamp_)) / 1000;
  }
  timestamp_ = timestamp;
  frameNumber_ = frameNumber;
  beginStep();

  DERVO_LOG(dervo_flags::kAssociation | dervo_flags::kDetections, "Dervo: %d faces\n", faceCount);
  float faceSum = 0;
  float faceSurface = 0;
  for (int i = 0; i < faceCount; ++i) {
    const _sROIItem& face = faces[i];
    DERVO_LOG(dervo_flags::kAssociation | dervo_flags::kDetections,
              "detected[%d]: {Id=%u face: %.2f,%.2f+%.2fx%.2f frontal=%u engd=%d attVld=%d havF=%d "
              "confid=%.0f headCnf=%.2f body=%u lvl=%u\n",
              i, face.identifier, face.face.x, face.face.y, face.face.width, face.face.height,
              face.frontal, face.engaged, face.attributesValid, face.haveFace, face.confidence,
              face.headConfidence, face.bodyNumber, face.level);
    DERVO_LOG(dervo_flags::kAssociation | dervo_flags::kDetections,
              " pose={roll=%.2f pitch=%.2f yaw=%.2f depth=%.2f} faceCol=%d}\n", face.roll,
              face.pitch, face.yaw, face.depth, static_cast<int>(face.faceColour));
    ts_object_average m =
        computeObjectAverage(brightness, coverage, &face.face, face.frontal != 0 ? 'f' : 'H');
    DERVO_LOG(dervo_flags::kAssociation | dervo_flags::kDetections,
              "  => face[%d]: average=%f surf=%f (core: %.1f / %u tiles)\n", i, m.average,
              m.surface, m.coreAverage, m.coreCount);
    if (!skipCoreCorrection) {
      const ts_object_average before = m;
      if (correctFaceAverageFromCore(&m)) {
        DERVO_LOG(dervo_flags::kAssociation | dervo_flags::kDetections,
                  "    Correct from core mismatch: corrected face=%.1f (%.2f) / core=%.1f (%u)\n",
                  m.average, before.average, m.coreAverage, m.coreCount);
      }
    }
    faceSum += m.average * m.surface;
    faceSurface += m.surface;
    (void)updateFace(face.identifier, &face, m);
  }
  const float faceAverage = faceSurface > 0 ? faceSum / faceSurface : 0;
  DERVO_LOG(dervo::kAnyDetail, "faceAverageDervo_v2=%.1f weight=%f\n", faceAverage, faceSurface);

  float bodySum = 0;
  float bodySurface = 0;
  for (int i = 0; i < objectCount; ++i) {
    const _sROIItemObject& object = objects[i];
    if (object.category == 1) {
      DERVO_LOG(dervo_flags::kDetections, " objBox[%d] %.2f,%.2f+%.2fx%.2f\n", i, object.rect.x,
                object.rect.y, object.rect.width, object.rect.height);
      const ts_object_average m = computeObjectAverage(brightness, coverage, &object.rect, 'B');
      bodySum += m.average * m.surface;
      bodySurface += m.surface;
      (void)updateObject(object.identifier, &object, m);
    } else if (object.category == 0) {
      DERVO_WARN("Should not have faces here [%d].category=%d\n", i,
                 static_cast<int>(object.category));
    } else {
      DERVO_LOG(dervo_flags::kDetections, "Skip [%d].category=%d\n", i,
                static_cast<int>(object.category));
    }
  }
  DERVO_LOG(dervo_flags::kDetections,
            "Dervov2: local: averages: {face: %.2f body: %.2f (w:%.1f) pets: %.2f}\n", faceAverage,
            bodySurface > 0 ? bodySum / bodySurface : 0.0f, bodySurface, -1.0);

  computeDeepShadow(faceCount, brightness);
  endStep();
  if ((dervoDebugFlags() & dervo_flags::kDetections) != 0) print();
  return 0;
}

void CDervoAETracking::beginStep() {
  ++iteration_;
  stepActive_ = 1;
  for (auto& object : objects_) {
    object.active = 0;
    // Detections of the previous frame are gone; this step sets the ones it measures.
    object.faceDetection = nullptr;
    object.objectDetection = nullptr;
  }
  for (auto& row : tileLetters_) std::memset(row, ' ', kGrid);
  std::memset(tileMap_, 0, sizeof(tileMap_));
  bodiesRecorded_ = -1;
  facesRecorded_ = -1;
}

void CDervoAETracking::endStep() {
  stepActive_ = 0;
  DERVO_LOG(dervo_flags::kAssociation, "endStep:    matchBodiesAndFaces();...\n");
  matchBodiesAndFaces();
  DERVO_LOG(dervo_flags::kAssociation, "endStep:    correlateBodiesAndFaces();...\n");
  correlateBodiesAndFaces();

  const auto age = [this](ts_DervoAE_TrackedObject& object) {
    object.disp = static_cast<uint16_t>(
        std::min<uint32_t>(object.disp + dt_, std::numeric_limits<uint16_t>::max()));
  };
  for (auto& object : objects_) {
    if (object.identifier == 0) continue;
    if (object.active == 0) {
      object.faceDetection = nullptr;
      object.objectDetection = nullptr;
      age(object);
    } else if (object.type != 0 || object.frontal != 0) {
      object.disp = 0;
    } else {
      age(object);
      DERVO_LOG(dervo_flags::kAssociation,
                "Face %u is non frontal -> considered as disappeared (%u)\n", object.identifier,
                static_cast<unsigned>(object.disp));
    }
  }
  predictFacesAverageAndWeight();
  removeDisappeared();
  (void)sendObjectsOnROIService();
  fillBodyDebugMetadata();
}
