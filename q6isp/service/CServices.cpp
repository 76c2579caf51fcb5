// The camera services' registry: creates the ten services as its children and deletes them.
#include "q6isp/service/CServices.h"

#include "q6isp/service/ClassifierService/CClassifierService.h"
#include "q6isp/service/HostMetaDataService/CHostMetaDataService.h"
#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/service/MotionService/CMotionService.h"
#include "q6isp/service/NoiseModel/CNoiseModel.h"
#include "q6isp/service/PipelineDecimationService/CPipelineDecimationService.h"
#include "q6isp/service/PowerControlService/CPowerControlServiceQ8.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "q6isp/service/ROIService/CROIService.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"

namespace {

// The services' constructor arguments after their name and parent.
constexpr uint32_t kHistoryCapacity = 1024, kHistoryGuard = 20;
constexpr uint8_t kNoiseCameras = 6;
constexpr uint32_t kDecimationRows = 7, kDecimationSlots = 26;
constexpr uint32_t kRoiCapacity = 35, kRoiGuard = 5;
constexpr uint8_t kProcWindowChannels = 6;
constexpr uint16_t kProcWindowDepth = 32;

}  // namespace

// Members are initialised in the order the class declares them, whatever the order of this list,
// so moving a field in the header changes which services already exist when a later constructor
// runs. Each service receives `this` as its parent while the registry is still under construction;
// only the CObject base is complete by then.
CServices::CServices(const char* name, CObject* parent)
    : CObject(name, parent),
      motion_(new CMotionService(NameAppend("motion"), this, kHistoryCapacity, kHistoryGuard)),
      lens_(new CLensService(NameAppend("lens"), this, kHistoryCapacity, kHistoryGuard)),
      noiseModel_(new CNoiseModel(NameAppend("NoiseModel"), this, kNoiseCameras)),
      tuning_(new CTuningParamService(NameAppend("tuning"), this)),
      decimation_(new CPipelineDecimationService(NameAppend("Decimation"), this, kDecimationRows,
                                                 kDecimationSlots)),
      hostMetaData_(new CHostMetaDataService(NameAppend("HostMetaData"), this)),
      classifier_(new CClassifierService(NameAppend("Classifier"), this)),
      roi_(new CROIService(NameAppend("ROI"), this, kRoiCapacity, kRoiGuard)),
      procWindow_(new CProcWindowService(NameAppend("ProcWin"), this, kProcWindowChannels,
                                         kProcWindowDepth)),
      powerControl_(new CPowerControlServiceQ8(NameAppend("ProcPower"), this)) {}

// The deletes stand in the body so that every child goes while the registry's own CObject base,
// their parent, still exists. Each delete also clears that service's static `instance`, so users
// must be done with a service before its turn comes.
CServices::~CServices() {
  delete powerControl_;
  delete classifier_;
  delete hostMetaData_;
  delete decimation_;
  delete tuning_;
  delete noiseModel_;
  delete lens_;
  delete motion_;
  // Not the reverse of creation: these two were made before power control yet go last, so their
  // `instance` pointers stay set while the other eight are torn down.
  delete roi_;
  delete procWindow_;
}
