// Extrinsic blocks: how the cameras of a module sit relative to each other. The header-revision-1
// block fills layout P of the record; the later ones fill the camera pairs of layout M, converted
// into the record's frame by the block's model number.
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_fields.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_parsers.h"
#include "q6isp/drivers/NVMParser/distortion_calibration.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"

using nvm_block::F16At;
using nvm_block::F24At;
using nvm_block::F32At;
using nvm_block::U24BeAt;
using nvm_block::U32BeAt;

namespace {

template <typename Parser>
CObject* CreateExtCal(const char* className, const char* name, CObject* parent, const void* block) {
  auto* parser = new Parser(name, parent, block);
  CLogger::Print("%s pExtCal = %p version = 0x%x\n", className, block,
                 static_cast<const uint8_t*>(block)[0]);
  return parser;
}

bool IsWideProject(uint32_t project) {
  for (uint32_t wide : {13u, 23u, 25u, 35u, 44u, 49u, 57u, 88u}) {
    if (project == wide) return true;
  }
  return false;
}
bool IsTeleProject(uint32_t project) {
  for (uint32_t tele : {14u, 24u, 26u, 36u, 54u, 60u, 63u}) {
    if (project == tele) return true;
  }
  return false;
}
}  // namespace

CObject* CNVMParserExtCalV2::Create(const char* name, CObject* parent, const void* block) {
  return CreateExtCal<CNVMParserExtCalV2>("CNVMParserExtCalV2", name, parent, block);
}

uint32_t CNVMParserExtCalV2::ParseExtBaseCalData(q6isp::sExtBaseCalData* data) {
  data->version = q6isp::kExtBaseWhole3;
  auto& p = data->layout.p;
  p.transX = F24At(pNVM, 2);
  p.transY = F24At(pNVM, 5);
  p.transZ = F24At(pNVM, 8);
  p.rotX = F24At(pNVM, 11);
  p.rotY = F24At(pNVM, 14);
  p.rotZ = F24At(pNVM, 17);
  p.disChart400 = F24At(pNVM, 20);
  p.disChart700 = F24At(pNVM, 23);
  p.disChart1000 = F24At(pNVM, 26);
  p.disChart2000 = F24At(pNVM, 29);
  p.errEuclideanMean = F16At(pNVM, 32);
  p.errParallelMean = F16At(pNVM, 34);
  p.errPerpendicularMean = F16At(pNVM, 36);
  p.errEuclideanMax = F16At(pNVM, 38);
  p.errParallelMax = F16At(pNVM, 40);
  p.errPerpendicularMax = F16At(pNVM, 42);
  p.wideDEFLdt = F24At(pNVM, 44);
  p.teleDEFLdt = F24At(pNVM, 47);
  p.wideTempCorrectedEFL = F32At(pNVM, 50);
  p.wideTempCorrectedTemp = F16At(pNVM, 54);
  p.teleTempCorrectedEFL = F32At(pNVM, 56);
  p.teleTempCorrectedTemp = F16At(pNVM, 60);
  p.refTemp = F16At(pNVM, 62);
  p.wideAPSEFL = F32At(pNVM, 64);
  p.teleAPSEFL = F32At(pNVM, 68);
  p.wideAPSOffset = F32At(pNVM, 72);
  p.teleAPSOffset = F32At(pNVM, 76);
  // Module batches written with a wrong wide-camera temperature term.
  CNVMParserBase* directory = Directory();
  const uint32_t project = directory->GetBuildInfoCameraProject();
  const uint32_t version = directory->GetBuildInfoProjectVersion();
  if (project == 35 && version == 27) {
    p.wideTempCorrectedTemp = 0.0;
  } else if (project == 35 && version == 25 && directory->GetBuildInfoCameraBuild() == 48) {
    const uint32_t lens = directory->GetBuildInfoLens();
    if (lens == 1) p.wideDEFLdt = static_cast<double>(0.0008f);
    if (lens == 2) p.wideDEFLdt = static_cast<double>(0.0009f);
  }
  return 0;
}

uint32_t CNVMParserExtCalV2::GetAPSCalData(q6isp::sApsCalData* aps) {
  if (pNVM == nullptr) return 0;
  q6isp::sExtBaseCalData record{};
  (void)ParseExtBaseCalData(&record);
  const auto& p = record.layout.p;
  aps->focusPointDistance[0] = static_cast<float>(p.disChart400.get());
  aps->focusPointDistance[1] = static_cast<float>(p.disChart700.get());
  aps->focusPointDistance[2] = static_cast<float>(p.disChart1000.get());
  aps->focusPointDistance[3] = static_cast<float>(p.disChart2000.get());
  CNVMParserBase* directory = Directory();
  const uint32_t project = directory->GetBuildInfoCameraProject();
  if (project == 35 && directory->GetBuildInfoProjectVersion() == 27) {
    aps->EFL_Model_Temp_COE = static_cast<float>(p.wideDEFLdt.get() * 1000);
  } else if (IsWideProject(project)) {
    aps->EFL_Temp_Delta = static_cast<float>(p.wideTempCorrectedTemp.get());
    aps->PFL_Temp_Delta = static_cast<float>(p.wideTempCorrectedTemp.get());
    aps->EFL_Model_Temp_COE = static_cast<float>(p.wideDEFLdt.get() * 1000);
  } else if (IsTeleProject(project)) {
    aps->EFL_Temp_Delta = static_cast<float>(p.teleTempCorrectedTemp.get());
    aps->PFL_Temp_Delta = static_cast<float>(p.teleTempCorrectedTemp.get());
    aps->EFL_Model_Temp_COE = static_cast<float>(p.teleDEFLdt.get() * 1000);
  }
  return 0;
}

int CNVMParserExtCalV2::Info() const {
  return InfoPrint("\n") + InfoPrint("  pExtCal             %p / %3d\n",
                                     static_cast<const void*>(pNVM), pNVM ? pNVM[0] : -1);
}
