// The camera services' registry: it creates every camera service at once, as its children, when
// the channel controller initialises, and deletes them with itself. After that nobody goes
// through the registry: each service is reached through its class's static `instance`, which its
// constructor sets and its destructor clears.
//
// A service's name is the registry's name with its suffix appended ("%s%s", cut to 31
// characters). Creation order: motion, lens, noise model, tuning, decimation, host metadata,
// classifier, ROI, processing windows, power control. Deletion order: power control, classifier,
// host metadata, decimation, tuning, noise model, lens, motion, ROI, processing windows.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"

class CMotionService;
class CLensService;
class CNoiseModel;
class CTuningParamService;
class CPipelineDecimationService;
class CHostMetaDataService;
class CClassifierService;
class CROIService;
class CProcWindowService;
class CPowerControlServiceQ8;

class CServices : public CObject {
 public:
  CServices(const char* name, CObject* parent);
  ~CServices() override;

  /// The camera orientation of a channel: 0 rear-facing, 1 front-facing, by the board.
  static uint32_t GetCameraOrientationByChannelId(uint64_t channel);

 private:
  CMotionService* motion_;
  CLensService* lens_;
  CNoiseModel* noiseModel_;
  CTuningParamService* tuning_;
  CPipelineDecimationService* decimation_;
  CHostMetaDataService* hostMetaData_;
  CClassifierService* classifier_;
  CROIService* roi_;
  CProcWindowService* procWindow_;
  CPowerControlServiceQ8* powerControl_;
};
