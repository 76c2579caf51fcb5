// Every header of the calibration parsers and storage stands on its own.
#include "q6isp/drivers/NVMParser/CNVMParserI65V1.h"
#include "q6isp/drivers/NVMParser/CNVStorageON24LS128_256.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV7.h"
#include "q6isp/drivers/NVMParser/module_build_info.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
