// The boards' GPIO tables: what each board GPIO index (the number callers pass to GpioSet and
// GpioRead) is, the driver and pin behind it, and its name. Entries without a driver are not
// connected (pin 0xFFFF). W905's table lives in writable memory: its entry 27 is connected at
// start-up on the boards that still have that supply.
#include "q6isp/common/misc/Q8/gpio_tables.h"

#include "q6isp/common/misc/Q8/pemberk_gpio_drivers.h"
#include "q6isp/drivers/GPIO/CGPIODriverISP.h"

namespace gpio_tables {
namespace {

// The tables store this function, not the driver object, because they are set up before any driver
// exists. The ISP driver is created at the start of each board's GPIO Init, so its entries are the
// first that can be used.
CGPIODriver* ISP() { return CGPIODriverISP::Instance(); }
// Both Z7v tables reach the first camera PMU through this. Its pins belong to a driver that Init
// does not create, so entries naming it depend on the PMU having been brought up.
CGPIODriver* PMU1() { return CGPIODriverPemberkPMU1::Instance(); }
// Only the table for two PMUs names this driver. The one-PMU table has no entry for it, so a
// configuration without the second chip never asks for its instance.
CGPIODriver* PMU2() { return CGPIODriverPemberkPMU2::Instance(); }
// W905's single camera PMU has a driver class of its own, separate from the two Z7v ones, and only
// W905's table uses it.
CGPIODriver* PMU() { return CGPIODriverPemberkPMU::Instance(); }
// The expander is added by the Append step, after Init, so entries that name it, such as Z7v index
// 57, W905 index 32 and T8Q index 8, have to wait for that step.
CGPIODriver* Yiv() { return CGPIODriverYiv::Instance(); }

// The pin is counted within its own driver, not across the board: Z7v index 11 is pin 0 of PMU1.
// The name is only stored as a pointer, so it has to be a string that lives as long as the table,
// as the literals here do.
constexpr sGPIOEntry Pin(CGPIODriver* (*driver)(), uint16_t pin, const char* name) {
  return {.driver = driver, .pin = pin, .reserved = {}, .name = name};
}
// The null driver is what marks the entry as unused, so there is no function to call for it. The
// entry still takes up its index, which keeps the ones after it in place.
constexpr sGPIOEntry NotConnected(const char* name) {
  return {.driver = nullptr, .pin = kNotConnectedPin, .reserved = {}, .name = name};
}

}  // namespace

// The position is the GPIO number callers use, so entries must not be inserted, removed or
// reordered. Index 0 and 1 have to stay the two PMU clocks, because GpioMapInitZ7v switches them
// on by number. The table for one PMU keeps the same numbering: index 49 is PMU2 pin 20 here and
// PMU1 pin 23 there, under the same name. Index 58 and 59 are unused here but carry LDO enables in
// the other table, so both have 60 entries.
const sGPIOEntry kZ7vTwoPmu[60] = {
    Pin(ISP, 0, "Z7v_ISP_TO_CAM_PMU1_24M"),
    Pin(ISP, 1, "Z7v_ISP_TO_CAM_PMU2_24M"),
    Pin(ISP, 2, "Z7v_NC"),
    Pin(ISP, 3, "Z7v_NC"),
    Pin(ISP, 4, "Z7v_GPIO_ISP_TO_CAM_PMU1_RESET"),
    Pin(ISP, 5, "Z7v_GPIO_ISP_TO_CAM_PMU2_RESET"),
    Pin(ISP, 6, "Z7v_GPIO_ISP_TO_DISPLAY_FLASH_INT"),
    Pin(ISP, 7, "Z7v_GPIO_ISP_RCAM_TO_STROBE_TRIGGER"),
    Pin(ISP, 19, "Z7v_GPIO_ISP_FROM_FENMARK_INT"),
    Pin(ISP, 15, "Z7v_GPIO_ISP_TO_NARV_EN"),
    Pin(ISP, 14, "Z7v_GPIO_ISP_TO_TOLVANE_SHDN"),
    Pin(PMU1, 0, "Z7v_CLK_CAM_PMU1_TO_WIDE"),
    Pin(PMU1, 1, "Z7v_CLK_CAM_PMU1_TO_SWIDE"),
    Pin(PMU1, 2, "Z7v_CLK_CAM_PMU1_TO_FCAM"),
    Pin(PMU1, 3, "Z7v_CLK_CAM_PMU1_TO_IRCAM"),
    Pin(PMU1, 4, "Z7v_GPIO_CAM_PMU1_TO_FCAM_SHDN"),
    Pin(PMU1, 5, "Z7v_GPIO_CAM_PMU1_TO_IRCAM_SHDN"),
    Pin(PMU1, 6, "Z7v_GPIO_CAM_PMU1_TO_DASTRO_ENABLE"),
    Pin(PMU1, 7, "Z7v_GPIO_CAM_PMU1_FROM_DASTRO_INT"),
    Pin(PMU1, 8, "Z7v_GPIO_CAM_PMU1_TO_WIDE_LDO_EN"),
    Pin(PMU1, 9, "Z7v_GPIO_CAM_PMU1_TO_WIDE_SHDN"),
    Pin(PMU1, 10, "Z7v_GPIO_CAM_PMU1_TO_SWIDE_SHDN"),
    Pin(PMU1, 11, "Z7v_GPIO_CAM_PMU1_TO_SWIDE_LDO_EN"),
    Pin(PMU1, 12, "Z7v_GPIO_CAM_PMU1_TO_STROBE_DRIVER_HWEN"),
    Pin(PMU1, 13, "Z7v_GPIO_CAM_PMU1_TO_PVDD_RESET"),
    Pin(PMU1, 14, "Z7v_IO_DASTRO_BI_TUKKO_STATUS"),
    Pin(PMU1, 15, "Z7v_IO_DASTRO_BI_ZELKOR_STATUS"),
    Pin(PMU1, 16, "Z7v_IO_TOUCH_TO_MANY_SCAN_ACTIVE1"),
    Pin(PMU1, 17, "Z7v_PP_CAM_PMU1_VDDL_BUCK0"),
    Pin(PMU1, 18, "Z7v_PMU1_PP2V85_IRCAM_AVDD"),
    Pin(PMU1, 19, "Z7v_PMU1_PP3V0_QUILLON_AVDD"),
    Pin(PMU1, 20, "Z7v_PMU1_PP3V3_ZELKOR_RCAM_SVDD"),
    Pin(PMU1, 21, "Z7v_PMU1_PP2V85_FCAM_AVDD"),
    Pin(PMU1, 22, "Z7v_PMU1_PPVAR_SWIDE_AVDD2"),
    Pin(PMU1, 23, "Z7v_PMU1_PP2V85_SWIDE_AVDD1"),
    Pin(PMU1, 24, "Z7v_PMU1_PPVAR_WIDE_AVDD2"),
    Pin(PMU1, 25, "Z7v_PMU1_PP1V15_FCAM_DVDD"),
    Pin(PMU1, 26, "Z7v_PMU1_PP1V2_IRCAM_DVDD"),
    Pin(PMU1, 28, "Z7v_PP1V8_CAM_PMU1_IO_SW"),
    Pin(PMU2, 0, "Z7v_CLK_CAM_PMU2_TO_TELE"),
    Pin(PMU2, 2, "Z7v_CLK_CAM_PMU2_TO_TOLVANE"),
    Pin(PMU2, 3, "Z7v_CLK_CAM_PMU2_TO_DASTRO"),
    Pin(PMU2, 4, "Z7v_GPIO_CAM_PMU2_TO_TELE_SHDN"),
    Pin(PMU2, 7, "Z7v_GPIO_CAM_PMU2_FROM_TOLVANE_INT"),
    Pin(PMU2, 10, "Z7v_TOF_FSYNC"),
    Pin(PMU2, 16, "Z7v_IO_TOUCH_TO_MANY_SCAN_ACTIVE2"),
    Pin(PMU2, 17, "Z7v_PP_CAM_PMU2_VDDL_BUCK0"),
    Pin(PMU2, 18, "Z7v_PMU2_PP3V3_NARV_VDD"),
    Pin(PMU2, 19, "Z7v_PMU2_PP2V85_TOLVANE_RX_AVDD"),
    Pin(PMU2, 20, "Z7v_PMU2_PP3V3_RCAM_SVDD"),
    Pin(PMU2, 21, "Z7v_PMU2_PP3V3_TOLVANE_TX_AVDD"),
    Pin(PMU2, 22, "Z7v_PMU2_PP2V85_WIDE_AVDD1"),
    Pin(PMU2, 23, "Z7v_PMU2_PP2V85_TELE_AVDD1"),
    Pin(PMU2, 24, "Z7v_PMU2_PPVAR_TELE_AVDD2"),
    Pin(PMU2, 25, "Z7v_PMU2_PP1V15_TELE_DVDD"),
    Pin(PMU2, 26, "Z7v_PMU2_PP1V15_TOLVANE_DVDD"),
    Pin(PMU2, 28, "Z7v_PP1V8_CAM_PMU2_IO_SW"),
    Pin(Yiv, 0, "Z7v_PP_CAM_VCM_PVDD_WIDE"),
    NotConnected("Z7v_NC"),
    NotConnected("Z7v_NC"),
};

/// Every PMU2 line is moved to PMU1 or not connected.
const sGPIOEntry kZ7vOnePmu[60] = {
    Pin(ISP, 0, "Z7v_ISP_TO_CAM_PMU1_24M"),
    NotConnected("Z7v_NC"),
    Pin(ISP, 2, "Z7v_NC"),
    Pin(ISP, 3, "Z7v_NC"),
    Pin(ISP, 4, "Z7v_GPIO_ISP_TO_CAM_PMU1_RESET"),
    NotConnected("Z7v_NC"),
    Pin(ISP, 6, "Z7v_GPIO_ISP_TO_DISPLAY_FLASH_INT"),
    Pin(ISP, 7, "Z7v_GPIO_ISP_RCAM_TO_STROBE_TRIGGER"),
    Pin(ISP, 19, "Z7v_GPIO_ISP_FROM_FENMARK_INT"),
    NotConnected("Z7v_NC"),
    NotConnected("Z7v_NC"),
    Pin(PMU1, 0, "Z7v_CLK_CAM_PMU1_TO_WIDE"),
    Pin(PMU1, 1, "Z7v_CLK_CAM_PMU1_TO_SWIDE"),
    Pin(ISP, 1, "Z7v_CLK_CAM_PMU1_TO_FCAM"),
    Pin(ISP, 2, "Z7v_CLK_CAM_PMU1_TO_IRCAM"),
    Pin(ISP, 12, "Z7v_GPIO_CAM_PMU1_TO_FCAM_SHDN"),
    Pin(ISP, 5, "Z7v_GPIO_CAM_PMU1_TO_IRCAM_SHDN"),
    Pin(PMU1, 6, "Z7v_GPIO_CAM_PMU1_TO_DASTRO_ENABLE"),
    Pin(PMU1, 7, "Z7v_GPIO_CAM_PMU1_FROM_DASTRO_INT"),
    Pin(PMU1, 8, "Z7v_GPIO_CAM_PMU1_TO_WIDE_LDO_EN"),
    Pin(PMU1, 9, "Z7v_GPIO_CAM_PMU1_TO_WIDE_SHDN"),
    Pin(PMU1, 10, "Z7v_GPIO_CAM_PMU1_TO_SWIDE_SHDN"),
    Pin(PMU1, 11, "Z7v_GPIO_CAM_PMU1_TO_SWIDE_LDO_EN"),
    Pin(PMU1, 12, "Z7v_GPIO_CAM_PMU1_TO_STROBE_DRIVER_HWEN"),
    Pin(PMU1, 13, "Z7v_GPIO_CAM_PMU1_TO_PVDD_RESET"),
    Pin(PMU1, 14, "Z7v_IO_DASTRO_BI_TUKKO_STATUS"),
    Pin(PMU1, 15, "Z7v_IO_DASTRO_BI_ZELKOR_STATUS"),
    Pin(PMU1, 16, "Z7v_IO_TOUCH_TO_MANY_SCAN_ACTIVE1"),
    Pin(PMU1, 17, "Z7v_PP_CAM_PMU1_VDDL_BUCK0"),
    Pin(PMU1, 18, "Z7v_PMU1_PP2V85_IRCAM_AVDD"),
    Pin(PMU1, 19, "Z7v_PMU1_PP3V0_QUILLON_AVDD"),
    Pin(PMU1, 20, "Z7v_PMU1_PP3V3_ZELKOR_RCAM_SVDD"),
    Pin(PMU1, 4, "Z7v_GPIO_CAM_PMU1_TO_FCAM_LDO_EN"),
    Pin(PMU1, 22, "Z7v_PMU1_PPVAR_SWIDE_AVDD2"),
    Pin(PMU1, 11, "Z7v_GPIO_CAM_PMU1_TO_SWIDE_LDO_EN"),
    Pin(PMU1, 24, "Z7v_PMU1_PPVAR_WIDE_AVDD2"),
    Pin(PMU1, 4, "Z7v_GPIO_CAM_PMU1_TO_FCAM_LDO_EN"),
    Pin(PMU1, 26, "Z7v_PMU1_PP1V2_IRCAM_DVDD"),
    Pin(PMU1, 28, "Z7v_PP1V8_CAM_PMU1_IO_SW"),
    Pin(PMU1, 2, "Z7v_CLK_CAM_PMU2_TO_TELE"),
    NotConnected("Z7v_NC"),
    Pin(ISP, 3, "Z7v_CLK_CAM_PMU2_TO_DASTRO"),
    Pin(ISP, 13, "Z7v_GPIO_CAM_PMU2_TO_TELE_SHDN"),
    NotConnected("Z7v_NC"),
    NotConnected("Z7v_NC"),
    NotConnected("Z7v_NC"),
    NotConnected("Z7v_NC"),
    NotConnected("Z7v_NC"),
    NotConnected("Z7v_NC"),
    Pin(PMU1, 23, "Z7v_PMU2_PP3V3_RCAM_SVDD"),
    NotConnected("Z7v_NC"),
    Pin(PMU1, 8, "Z7v_GPIO_CAM_PMU1_TO_WIDE_LDO_EN"),
    Pin(PMU1, 5, "Z7v_GPIO_CAM_PMU1_TO_TELE_LDO_EN"),
    Pin(PMU1, 21, "Z7v_PMU2_PPVAR_TELE_AVDD2"),
    Pin(PMU1, 25, "Z7v_PMU2_PP1V15_TELE_DVDD"),
    NotConnected("Z7v_NC"),
    NotConnected("Z7v_NC"),
    Pin(Yiv, 0, "Z7v_PP_CAM_VCM_PVDD_WIDE"),
    Pin(PMU1, 4, "Z7v_GPIO_CAM_PMU1_TO_FCAM_LDO_EN"),
    Pin(PMU1, 5, "Z7v_GPIO_CAM_PMU1_TO_TELE_LDO_EN"),
};

/// Entry 27 as in the image; see ConnectW905SWideAvdd1.
sGPIOEntry gW905[34] = {
    Pin(ISP, 0, "W905_ISP_TO_CAM_PMU1_24M"),
    Pin(ISP, 4, "W905_GPIO_ISP_TO_CAM_PMU1_RESET"),
    Pin(ISP, 6, "W905_GPIO_ISP_TO_DISPLAY_FLASH_INT"),
    Pin(ISP, 7, "W905_GPIO_ISP_RCAM_TO_STROBE_TRIGGER"),
    Pin(PMU, 0, "W905_CLK_CAM_PMU1_TO_WIDE"),
    Pin(PMU, 1, "W905_CLK_CAM_PMU1_TO_SWIDE"),
    Pin(PMU, 2, "W905_CLK_CAM_PMU1_TO_FCAM"),
    Pin(PMU, 3, "W905_CLK_CAM_PMU1_TO_IRCAM"),
    Pin(PMU, 4, "W905_GPIO_CAM_PMU1_TO_FCAM_SHDN"),
    Pin(PMU, 5, "W905_GPIO_CAM_PMU1_TO_IRCAM_SHDN"),
    Pin(PMU, 6, "W905_GPIO_CAM_PMU1_TO_DASTRO_ENABLE"),
    Pin(PMU, 7, "W905_GPIO_CAM_PMU1_FROM_DASTRO_INT"),
    Pin(PMU, 8, "W905_GPIO_CAM_PMU1_TO_WIDE_LDO_EN"),
    Pin(PMU, 9, "W905_GPIO_CAM_PMU1_TO_TO_WIDE_SHDN"),
    Pin(PMU, 10, "W905_GPIO_CAM_PMU1_TO_SWIDE_SHDN"),
    Pin(PMU, 11, "W905_GPIO_CAM_PMU1_TO_SWIDE_LDO_EN"),
    Pin(PMU, 12, "W905_GPIO_CAM_PMU1_TO_STROBE_DRIVER_HWEN"),
    Pin(PMU, 13, "W905_GPIO_CAM_PMU1_TO_PVDD_RESET"),
    Pin(PMU, 14, "W905_IO_DASTRO_BI_TUKKO_STATUS"),
    Pin(PMU, 15, "W905_IO_DASTRO_BI_ZELKOR_STATUS"),
    Pin(PMU, 16, "W905_IO_TOUCH_TO_MANY_SCAN_ACTIVE1"),
    Pin(PMU, 17, "W905_PP_CAM_PMU1_VDDL_BUCK0"),
    Pin(PMU, 18, "W905_PMU1_PP2V85_IRCAM_AVDD"),
    Pin(PMU, 19, "W905_PMU1_PP3V0_QUILLON_AVDD"),
    Pin(PMU, 20, "W905_PMU1_PP3V3_BRINDO_WIDE_SVDD"),
    Pin(PMU, 21, "W905_PMU1_PP2V85_FCAM_AVDD"),
    Pin(PMU, 22, "W905_PMU1_PPVAR_SWIDE_AVDD2"),
    NotConnected("W905_PMU1_PP2V85_SWIDE_AVDD1"),
    Pin(PMU, 24, "W905_PMU1_PPVAR_WIDE_AVDD2"),
    Pin(PMU, 25, "W905_PMU1_PP1V15_FCAM_DVDD"),
    Pin(PMU, 26, "W905_PMU1_PP1V2_IRCAM_DVDD"),
    Pin(PMU, 28, "W905_PP1V8_VDDIO_CAM"),
    Pin(Yiv, 0, "W905_PP_CAM_VCM_PVDD_WIDE"),
    Pin(ISP, 3, "W905_CLK_ISP_TO_DASTRO"),
};

// This board has no camera PMU in its table: clocks and shutdown lines come straight from the
// ISP's own pins, and only the last entry needs the expander. GpioMapInitT8Q installs it without a
// shared list and switches nothing on, unlike the other two boards.
const sGPIOEntry kT8Q[9] = {
    Pin(ISP, 0, "T8Q_CLK_ISP_TO_WIDE"),
    Pin(ISP, 1, "T8Q_CLK_ISP_TO_FCAM"),
    Pin(ISP, 4, "T8Q_GPIO_ISP_TO_WIDE_SHDN"),
    Pin(ISP, 5, "T8Q_GPIO_ISP_TO_FCAM_SHDN"),
    Pin(ISP, 6, "T8Q_GPIO_ISP_TO_DISPLAY_FLASH_INT"),
    Pin(ISP, 7, "T8Q_GPIO_ISP_RCAM_TO_STROBE_TRIGGER"),
    Pin(ISP, 16, "T8Q_GPIO_ISP_TO_WIDE_ADC_LDO_SEL"),
    Pin(ISP, 17, "T8Q_GPIO_ISP_TO_STROBE_DRIVER_HWEN"),
    Pin(Yiv, 0, "T8Q_PP_CAM_VCM_PVDD_WIDE"),
};

// These are board GPIO indexes, not driver pins: 28 is PMU1 pin 17 and 57 is the expander's pin 0.
// One list serves both Z7v tables because they number their entries alike, although 46 and 56 are
// not connected when there is one PMU. GpioMapInitZ7v passes the length 7 as a literal, so it must
// change together with the list.
const uint32_t kZ7vShared[7] = {28, 46, 38, 56, 49, 24, 57};
// Indexes into gW905: 21 is the buck supply, 31 the camera I/O supply, 12 the wide LDO enable and
// 7 the IR camera clock. They mean something else in the Z7v tables, and GpioMapInitW905 passes
// the length 4 separately.
const uint32_t kW905Shared[4] = {21, 31, 12, 7};

// Rebuilds the entry as PMU pin 23 and keeps its name, which is read from the old entry before the
// assignment replaces it. Pin 23 fits the run around it, where index 26 is pin 22 and index 28 is
// pin 24. Only the accessor's address is stored, so this can run in GpioMapInitW905 before the PMU
// driver exists, and a second call changes nothing. Nothing here undoes it, so the entry stays
// connected from then on.
void ConnectW905SWideAvdd1() { gW905[kW905SWideAvdd1] = Pin(PMU, 23, gW905[kW905SWideAvdd1].name); }

}  // namespace gpio_tables
