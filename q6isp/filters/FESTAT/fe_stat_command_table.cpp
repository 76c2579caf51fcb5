// The handler of every command code. Codes without one are answered -1 by the command
// processor and never queued.
#include "q6isp/filters/FESTAT/CFEStatQ3.h"

// Maps a command code to the member function that runs it, by position: the entry at index n
// serves code n. The codes come from the enum in fe_stat_commands.h, whose kLastCode fixes the
// length at 81, so the two lists must change together. A handler gets the argument record as an
// untyped pointer and casts it to the record type of its code, as CmdConfigGet does with
// ConfigAnswer; the table cannot check that the sender filled the matching type.
const CFEStatQ3::Handler CFEStatQ3::kCommands[fe_stat::kLastCode + 1] = {
    &CFEStatQ3::CmdReset,                              // 0
    &CFEStatQ3::CmdModeSet,                            // 1
    &CFEStatQ3::CmdAEWindowSet,                        // 2
    &CFEStatQ3::CmdAEWindowGet,                        // 3
    &CFEStatQ3::CmdAEWindowEnable,                     // 4
    nullptr,                                           // 5: no handler
    &CFEStatQ3::CmdAFWindowSet,                        // 6
    &CFEStatQ3::CmdAFWindowGet,                        // 7
    &CFEStatQ3::CmdAFWindowEnable,                     // 8
    &CFEStatQ3::CmdAFWindowsSet,                       // 9
    nullptr,                                           // 10: no handler
    &CFEStatQ3::CmdAWBWindowSet,                       // 11
    &CFEStatQ3::CmdAWBWindowGet,                       // 12
    &CFEStatQ3::CmdAWBWindowEnable,                    // 13
    &CFEStatQ3::CmdDPRConfig,                          // 14
    &CFEStatQ3::CmdComponentEnable,                    // 15
    &CFEStatQ3::CmdComponentRegionSet,                 // 16
    &CFEStatQ3::CmdComponentRegionGet,                 // 17
    &CFEStatQ3::CmdAWBAEPixelFilterSel,                // 18
    &CFEStatQ3::CmdTilePixelFilterSel,                 // 19
    &CFEStatQ3::CmdTileIntervalSet,                    // 20
    &CFEStatQ3::CmdConfigGet,                          // 21
    &CFEStatQ3::CmdLSCConfig,                          // 22
    &CFEStatQ3::CmdPixelFilterConfig,                  // 23
    &CFEStatQ3::CmdBLCConfig,                          // 24
    &CFEStatQ3::CmdIBLCConfig,                         // 25
    &CFEStatQ3::CmdAFIBLCConfig,                       // 26
    &CFEStatQ3::CmdCSCConfigSet,                       // 27
    &CFEStatQ3::CmdCSCConfigGet,                       // 28
    &CFEStatQ3::CmdCSC2ConfigSet,                      // 29
    &CFEStatQ3::CmdCSC2ConfigGet,                      // 30
    &CFEStatQ3::CmdColorHistConfigSet,                 // 31
    &CFEStatQ3::CmdColorHistConfigGet,                 // 32
    &CFEStatQ3::CmdCSCGammaSet,                        // 33
    &CFEStatQ3::CmdHist0ConfigSet,                     // 34
    &CFEStatQ3::CmdHist0ConfigGet,                     // 35
    &CFEStatQ3::CmdHist1ConfigSet,                     // 36
    &CFEStatQ3::CmdHist1ConfigGet,                     // 37
    &CFEStatQ3::CmdStatRawOutputConfig,                // 38
    &CFEStatQ3::CmdInputSizeConfig,                    // 39
    &CFEStatQ3::CmdColorHistCapture,                   // 40
    &CFEStatQ3::CmdAF4FDWindowSet,                     // 41
    &CFEStatQ3::CmdCropScaleWindowSet,                 // 42
    &CFEStatQ3::CmdAF2DFilterCoefSet,                  // 43
    &CFEStatQ3::CmdAF2DFilterCoefGet,                  // 44
    &CFEStatQ3::CmdStatInDMAGo,                        // 45
    &CFEStatQ3::CmdThumbnailConfigSet,                 // 46
    &CFEStatQ3::CmdThumbnailDownsampleSet,             // 47
    &CFEStatQ3::CmdLocalhistConfigSet,                 // 48
    &CFEStatQ3::CmdModeGet,                            // 49
    &CFEStatQ3::CmdAFHorzFiltCoefSet,                  // 50
    &CFEStatQ3::CmdAFHorzFiltEnableSet,                // 51
    &CFEStatQ3::CmdAFHorzFiltSumModeSet,               // 52
    &CFEStatQ3::CmdAFHorzFiltThdSet,                   // 53
    &CFEStatQ3::CmdAFWindow4BracketCaptureSet,         // 54
    &CFEStatQ3::CmdFPNSConfigSet,                      // 55
    &CFEStatQ3::CmdFPNSSizeSet,                        // 56
    &CFEStatQ3::CmdRegisterBankOpModeSet,              // 57
    &CFEStatQ3::CmdLocalHistMetaDataEnable,            // 58
    &CFEStatQ3::CmdSlinMemSet,                         // 59
    &CFEStatQ3::CmdAFFloatingWindowSet,                // 60
    &CFEStatQ3::CmdStatsOutputConfig,                  // 61
    &CFEStatQ3::CmdDecimationConfig,                   // 62
    &CFEStatQ3::CmdAF4FDEnableSet,                     // 63
    &CFEStatQ3::CmdDecimationClipPreserveSet,          // 64
    &CFEStatQ3::CmdAFBayerYSumModeSet,                 // 65
    &CFEStatQ3::CmdAFSumEnableSet,                     // 66
    &CFEStatQ3::CmdAFSum2EnableSet,                    // 67
    &CFEStatQ3::CmdAFCountValidPixEnableSet,           // 68
    &CFEStatQ3::CmdAFCamYSumModeSet,                   // 69
    &CFEStatQ3::CmdAFCamYOutputFunctionSet,            // 70
    &CFEStatQ3::CmdAFBayerYOutputFunctionSet,          // 71
    &CFEStatQ3::CmdAFWindow4BracketCaptureConfigured,  // 72
    &CFEStatQ3::CmdPdpInfoSet,                         // 73
    &CFEStatQ3::CmdStatZoomUpdate,                     // 74
    &CFEStatQ3::CmdRawAvgModeEnable,                   // 75
    &CFEStatQ3::CmdAF4FDSourceSet,                     // 76
    &CFEStatQ3::CmdAF4FDSourceGet,                     // 77
    &CFEStatQ3::CmdPreScaleSet,                        // 78
    &CFEStatQ3::CmdTileSetup,                          // 79
    &CFEStatQ3::CmdAFTileSetup,                        // 80
};
