// The IMX343 family's plain bus transfers for code that has no driver object yet (the probes),
// the power-rail mapping of a probe, and the seam to the calibration parsers. Internal to the
// IMX343 folder.
#pragma once

#include <cstddef>
#include <cstdint>

class CSMBusController;
class CNVMParserV1;
class CNVMParserDualCamera;
class CImageSensorIMX343;
struct sPowerRailInfo;
struct sDualColorReCalData;

namespace imx343 {

namespace bus {
/// Reads `length` bytes from 16-bit register `reg`; the bus's answer.
uint32_t Read(CSMBusController* bus, uint8_t device, uint16_t reg, uint8_t* out, size_t length);
uint32_t WriteByte(CSMBusController* bus, uint8_t device, uint16_t reg, uint8_t value);
/// Every rail 0xFFFF, then the power supply's rail list of `position` (group 0) mapped into
/// `rails` and switched on, when the power supply has one.
void MapRails(unsigned long position, sPowerRailInfo* rails);
}  // namespace bus

// The calibration parsers as the family uses them: the dual-camera (block) parser first where it
// exists, else the whole-layout parser. Each answers "absent" (0, null, 1 for a status) without
// a parser.
namespace parsers {
/// For a block-layout image: the dual-camera parser if the image holds one, and a whole-layout
/// (V7) parser, named after the driver with "NVMV2" and "NVM".
void CreateNew(CImageSensorIMX343& driver, uint8_t* nvm, CNVMParserV1*& parser,
               CNVMParserDualCamera*& dual);
/// The I65 layout's parser.
void CreateI65(CImageSensorIMX343& driver, uint8_t* nvm, CNVMParserV1*& parser);
void Delete(CNVMParserV1*& parser, CNVMParserDualCamera*& dual);
/// The driver's dual colour re-calibration record, zeroed.
sDualColorReCalData* NewColorRecord();
void DeleteColorRecord(sDualColorReCalData*& record);
enum BuildField { kProject, kVersion, kBuild, kConfig };
uint32_t BuildInfo(CNVMParserV1* parser, CNVMParserDualCamera* dual, BuildField field);
/// The 11 serial bytes: the three serial-number words, 4 + 3 + 4 bytes big-endian.
void SerialBytes(CNVMParserV1* parser, CNVMParserDualCamera* dual, uint8_t* bytes);
uint8_t Lsc(CNVMParserV1* parser, CNVMParserDualCamera* dual, uint8_t* table, size_t capacity);
void FocusPixelData(CNVMParserV1* parser, CNVMParserDualCamera* dual, const uint8_t** gainMap,
                    const uint8_t** xtalk);
/// The dual-camera parser's SysCfg parse; non-zero on failure or without the parser.
uint32_t ParseSyscfg(CNVMParserDualCamera* dual, const void* data, uint32_t length);
}  // namespace parsers

}  // namespace imx343
