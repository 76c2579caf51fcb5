// The IMX343 family's plain bus transfers for code that has no driver object yet (the probes),
// the power-rail mapping of a probe, and the seam to the calibration parsers. Internal to the
// IMX343 folder.
#pragma once

#include <cstddef>
#include <cstdint>

class CSMBusController;
class CNVMParserV1;
class CNVMParserDualCamera;
class CObject;
struct sCImageSensorModuleInfo;
namespace q6isp {
struct sOisCalData;
struct sApsCalData;
struct sDistortionCalData;
struct sExtBaseCalData;
}  // namespace q6isp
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
// a parser. Kept apart from the driver's files, which see the parsers only through these.
namespace parsers {
/// For a block-layout image: the dual-camera parser if the image holds one, and a whole-layout
/// (V7) parser, named after the driver with "NVMV2" and "NVM".
void CreateNew(CObject& driver, uint32_t sensorId, uint8_t* nvm, CNVMParserV1*& parser,
               CNVMParserDualCamera*& dual);
/// For an I65 image: its whole-image parser, named after the driver with "NVM".
void CreateI65(CObject& driver, uint8_t* nvm, CNVMParserV1*& parser);
/// Byte 0 of 20 or 243 with byte 4 'P': the I65 module's whole-image layout.
bool IsI65Layout(const uint8_t* nvm);
/// The three production words of the block layout's serial number, as the module holds them:
/// big-endian, 4 + 3 + 4 bytes.
void SerialWords(CNVMParserV1* parser, CNVMParserDualCamera* dual, uint8_t (&words)[11]);
void Delete(CNVMParserV1*& parser, CNVMParserDualCamera*& dual);
/// The whole-layout parser's focus-pixel correction: its revision, 14 coefficient words, validity.
void FpdcCoefficients(CNVMParserV1* parser, uint32_t* revision, uint32_t (&words)[14],
                      uint32_t* valid);
enum BuildField { kProject, kVersion, kBuild, kConfig };
uint32_t BuildInfo(CNVMParserV1* parser, CNVMParserDualCamera* dual, BuildField field);
uint32_t UpdateBuildInfo(CNVMParserV1* parser, CNVMParserDualCamera* dual,
                         sCImageSensorModuleInfo* info);
uint32_t OisCalData(CNVMParserV1* parser, CNVMParserDualCamera* dual, q6isp::sOisCalData* out);
/// The dual-camera parser with `source`, else the whole-layout one.
uint32_t ApsCalData(CNVMParserV1* parser, CNVMParserDualCamera* dual, q6isp::sApsCalData* out,
                    uint32_t source);
uint32_t AbsColor(CNVMParserV1* parser, CNVMParserDualCamera* dual, uint16_t (&values)[4]);
uint32_t DualColor(CNVMParserV1* parser, CNVMParserDualCamera* dual, sDualColorReCalData* out);
uint32_t AFLimits(CNVMParserV1* parser, CNVMParserDualCamera* dual, uint16_t* infinity,
                  uint16_t* macro);
uint8_t Lsc(CNVMParserV1* parser, CNVMParserDualCamera* dual, uint8_t* table, size_t capacity);
void FocusPixelData(CNVMParserV1* parser, CNVMParserDualCamera* dual, const uint8_t** gainMap,
                    const uint8_t** xtalk);
uint32_t Distortion(CNVMParserV1* parser, CNVMParserDualCamera* dual,
                    q6isp::sDistortionCalData* out);
uint32_t ExtBase(CNVMParserV1* parser, CNVMParserDualCamera* dual, q6isp::sExtBaseCalData* out);
/// The dual-camera parser's SysCfg parse; non-zero on failure or without the parser.
uint32_t ParseSyscfg(CNVMParserDualCamera* dual, const void* data);
/// The driver's dual colour re-calibration record, zeroed.
sDualColorReCalData* NewColorRecord();
void DeleteColorRecord(sDualColorReCalData*& record);
}  // namespace parsers

}  // namespace imx343
