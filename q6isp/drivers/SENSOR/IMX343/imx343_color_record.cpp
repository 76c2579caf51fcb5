// The dual colour re-calibration record of the IMX343 family's module record, apart from the
// driver so that the parsers' declarations stay out of the driver's files.
#include "q6isp/drivers/NVMParser/CNVMParserBase.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_bus.h"

namespace imx343::parsers {

sDualColorReCalData* NewColorRecord() { return new sDualColorReCalData{}; }

void DeleteColorRecord(sDualColorReCalData*& record) {
  delete record;
  record = nullptr;
}

}  // namespace imx343::parsers
