/*
 * Numbers the commands and window parts so that the menu tables and the code acting on a command
 * share one set of values. The constants are inline, so several source files can include them
 * without clashing definitions. The menu tables pair these ids with texts and use 0 for separators
 * and submenus and -1 for the recent-files block, so a command must take neither value.
 */
#pragma once
// Command ids of the menus and the toolbar. Each control carries its id as its object name.
namespace cmd {
inline constexpr int kFileNew = 57600;
inline constexpr int kFileOpen = 57601;
inline constexpr int kFileClose = 57602;
inline constexpr int kFileSave = 57603;
inline constexpr int kFileSaveAs = 57604;
inline constexpr int kFilePrintSetup = 57606;
inline constexpr int kFilePrint = 57607;
inline constexpr int kFilePrintPreview = 57609;
// Entry n of the block, counted from 0, has the id 57616 + n, so the last is 57616 + 7 = 57623; a
// new command must stay out of that range.
inline constexpr int kFileMruFirst = 57616;  // the eight recent files: 57616 to 57623
inline constexpr int kEditCopy = 57634;
inline constexpr int kEditCut = 57635;
inline constexpr int kEditPaste = 57637;
inline constexpr int kEditUndo = 57643;
inline constexpr int kEditInsert = 32789;
inline constexpr int kEditDelete = 32790;
inline constexpr int kEditAdd = 32803;
inline constexpr int kAppAbout = 57664;
inline constexpr int kAppExit = 57665;
inline constexpr int kWindowsDialog = 431;
inline constexpr int kExportMeasurementData = 32780;
inline constexpr int kPrintGuideWave = 32801;
inline constexpr int kAboutButton = 32791;
inline constexpr int kGaugeImport = 32794;
inline constexpr int kGaugeExport = 32795;
inline constexpr int kToolsAutogauge = 32796;
inline constexpr int kToolsOptions = 32798;
inline constexpr int kToolsCalibrate = 32802;
inline constexpr int kSortByRecord = 32813;
inline constexpr int kSortByLocation = 32814;
inline constexpr int kSortByPlacement = 32815;
inline constexpr int kSortByRobotSensor = 32816;
inline constexpr int kSortByName = 32817;
inline constexpr int kNextDocument = 32839;
inline constexpr int kPreviousDocument = 32840;
inline constexpr int kMarkVerified = 32847;
inline constexpr int kChangeLanguage = 32849;
inline constexpr int kDisabled32850 = 32850;
inline constexpr int kMenuFont = 32853;
inline constexpr int kGaugeCalRecords = 32854;
inline constexpr int kGaugeFirmware = 32855;
inline constexpr int kAutogaugeConfiguration = 32865;
inline constexpr int kViewToolbar = 59392;
inline constexpr int kViewStatusBar = 59393;

// Window parts.
inline constexpr int kMainToolbar = 9878;
inline constexpr int kMenuBar = 59398;
// Has the same value as kViewStatusBar, so a lookup by number alone cannot tell the status bar
// from that command.
inline constexpr int kStatusBar = 59393;
inline constexpr int kMdiClient = 59648;
}  // namespace cmd
