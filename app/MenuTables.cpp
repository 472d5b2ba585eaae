/*
 * Holds the menu bars as constant tables and picks one for the active document. A caller turns a
 * document family into a bar id with MenuBarId, then fetches the bar with MenuBarFor. The bars are
 * built together on first use, from shared items and menus, and kept in one map for the rest of
 * the run; the references handed out point into that map. Adding a family with its own bar takes a
 * builder function, an entry in Bars and a case in MenuBarId.
 */
#include "app/MenuTables.h"

#include <map>

#include "app/CommandIds.h"

namespace menus {
namespace {

// Default members give id 0 and a null text, which is what marks a separator.
const Item kSeparator{};
// Marks the place of the recent files. Its text is empty rather than null, and its id is not a
// command.
const Item kRecent{kRecentFiles, ""};

const Item kNew{cmd::kFileNew, "&New\tCtrl+N"};
const Item kOpen{cmd::kFileOpen, "&Open...\tCtrl+O"};
const Item kClose{cmd::kFileClose, "&Close"};
const Item kSave{cmd::kFileSave, "&Save\tCtrl+S"};
const Item kSaveAs{cmd::kFileSaveAs, "Save &As..."};
const Item kPrint{cmd::kFilePrint, "&Print...\tCtrl+P"};
const Item kPrintPreview{cmd::kFilePrintPreview, "Print Pre&view"};
const Item kPrintSetup{cmd::kFilePrintSetup, "P&rint Setup..."};
const Item kExport{cmd::kExportMeasurementData, "E&xport Measurement Data..."};
const Item kExit{cmd::kAppExit, "E&xit"};

const Item kUndo{cmd::kEditUndo, "&Undo\tCtrl+Z"};
const Item kCut{cmd::kEditCut, "Cu&t\tCtrl+X"};
const Item kCopy{cmd::kEditCopy, "&Copy\tCtrl+C"};
const Item kPaste{cmd::kEditPaste, "&Paste\tCtrl+V"};

const Item kCalibrate{cmd::kToolsCalibrate, "&Calibrate"};
const Item kOptions{cmd::kToolsOptions, "&Options"};
const Item kAgConfig{cmd::kAutogaugeConfiguration, "Autogauge Configuration"};
// Only a language module's menus carry Change Language; without one the program offers it here,
// so that a second language can be chosen at all.
const Item kChangeLanguage{cmd::kChangeLanguage, "Change Language"};

// Used by the calibration, calibration-form and log bars; the job bar writes its own View menu,
// since it puts Sort By ahead of these two entries.
const Menu kViewMenu{"&View",
                     {{cmd::kViewToolbar, "&Toolbar"}, {cmd::kViewStatusBar, "&Status Bar"}}};
const Menu kWindowMenu{"&Window",
                       {{cmd::kNextDocument, "Ne&xt Document"},
                        {cmd::kPreviousDocument, "&Previous Document"},
                        kSeparator,
                        {cmd::kWindowsDialog, "&Windows..."}}};
const Menu kHelpMenu{"&Help", {{cmd::kAppAbout, "&About TROV Manager"}}};

// Both variants hold the same ids in the same order and differ in the first three texts. The job
// bar takes the short ones, so a command added here has to go into both lists.
Menu GaugeMenu(bool shortTexts) {
    if (shortTexts)
        return {"&Gauge",
                {{cmd::kGaugeImport, "&Import..."},
                 {cmd::kGaugeExport, "&Export..."},
                 {cmd::kGaugeCalRecords, "&Cal Records..."},
                 {cmd::kGaugeFirmware, "&Update Gauge Firmware..."}}};
    return {"&Gauge",
            {{cmd::kGaugeImport, "&Import from Gauge..."},
             {cmd::kGaugeExport, "&Export to Gauge..."},
             {cmd::kGaugeCalRecords, "&Cal Records Transfer..."},
             {cmd::kGaugeFirmware, "&Update Gauge Firmware..."}}};
}

// Copies the items named in it, so they must be defined above this line: constants of one file are
// initialised from top to bottom, and a later one would be copied before it had its values.
const Menu kToolsMenu{"&Tools", {kCalibrate, kOptions, kAgConfig, kChangeLanguage}};

// A document family's bar: its own File menu and the menus between File and Tools, then the
// Tools, Gauge, Window and Help menus every document window has.
MenuBar DocumentBar(std::vector<Item> file, const std::vector<Menu>& own = {}) {
    MenuBar bar{{"&File", std::move(file)}};
    bar.insert(bar.end(), own.begin(), own.end());
    // These go in last, so the calibration bar reads File, Edit, View, Tools, Gauge, Window, Help.
    bar.insert(bar.end(), {kToolsMenu, GaugeMenu(false), kWindowMenu, kHelpMenu});
    return bar;
}

// Serves when no document is open and as the fallback for an unknown bar id, so it offers no
// command that needs a document window, such as Close, Save or the Window menu.
MenuBar MainMenu() {
    return {
        {"&File", {kNew, kOpen, kSeparator, kPrintSetup, kSeparator, kRecent, kSeparator, kExit}},
        kToolsMenu,
        GaugeMenu(false),
        kHelpMenu};
}

// Written out in full because its Tools menu starts with Autogauge and its Gauge menu uses the
// short texts, while DocumentBar adds fixed versions of both. Sort By has id 0 with items of its
// own, which makes it a submenu. A change to the shared Tools menu has to be repeated here.
MenuBar JobMenu() {
    return {{"&File",
             {kNew,
              kOpen,
              kClose,
              kSave,
              kSaveAs,
              kSeparator,
              kExport,
              kSeparator,
              kPrint,
              kPrintPreview,
              kPrintSetup,
              {cmd::kPrintGuideWave, "Print &Guide Wave\tCtrl+G"},
              kSeparator,
              kRecent,
              kSeparator,
              kExit}},
            {"&Edit", {kUndo, kSeparator, {cmd::kMarkVerified, "&Mark as Verified"}}},
            {"&View",
             {{0,
               "Sort &By",
               {{cmd::kSortByRecord, "Record"},
                {cmd::kSortByName, "Name"},
                {cmd::kSortByRobotSensor, "Robot / Sensor"},
                {cmd::kSortByLocation, "Location"},
                {cmd::kSortByPlacement, "Placement"}}},
              kSeparator,
              {cmd::kViewToolbar, "&Toolbar"},
              {cmd::kViewStatusBar, "&Status Bar"}}},
            {"&Tools",
             {{cmd::kToolsAutogauge, "&Autogauge"},
              kSeparator,
              kCalibrate,
              kOptions,
              kAgConfig,
              kChangeLanguage}},
            GaugeMenu(true),
            kWindowMenu,
            kHelpMenu};
}

// The File menu of a document that prints.
std::vector<Item> PrintableFile() {
    return {kNew,          kOpen,       kClose,     kSave,   kSaveAs,    kSeparator, kPrint,
            kPrintPreview, kPrintSetup, kSeparator, kRecent, kSeparator, kExit};
}

MenuBar CalibrationMenu() {
    return DocumentBar(PrintableFile(), {{"&Edit",
                                          {kUndo,
                                           kSeparator,
                                           kCut,
                                           kCopy,
                                           kPaste,
                                           kSeparator,
                                           {cmd::kEditInsert, "&Insert\tCtrl+I"},
                                           {cmd::kEditAdd, "&Add"},
                                           {cmd::kEditDelete, "&Delete\tDel"}}},
                                         kViewMenu});
}

MenuBar CalFormMenu() {
    return DocumentBar(PrintableFile(), {kViewMenu});
}

MenuBar LogMenu() {
    return DocumentBar({kNew, kOpen, kClose, kSave, kSaveAs, kSeparator, kExport, kSeparator,
                        kPrintSetup, kSeparator, kRecent, kSeparator, kExit},
                       {kViewMenu});
}

// A document of a family without menus of its own: what every document can do.
inline constexpr int kDocumentMenu = 1;

MenuBar DocumentMenu() {
    return DocumentBar({kNew, kOpen, kClose, kSave, kSaveAs, kSeparator, kPrintSetup, kSeparator,
                        kRecent, kSeparator, kExit});
}

const std::map<int, MenuBar>& Bars() {
    // Built at the first call, from the constants above. A call from another file's static
    // initialiser could come before those constants are set, so the first use belongs after
    // start-up. There is an entry for each id MenuBarId can return.
    static const std::map<int, MenuBar> bars = {
        {kMainMenu, MainMenu()},
        {kJobMenu, JobMenu()},
        {kCalibrationMenu, CalibrationMenu()},
        {kLogMenu, LogMenu()},
        {kCalFormMenu, CalFormMenu()},
        {kDocumentMenu, DocumentMenu()},
    };
    return bars;
}

}  // namespace

// For example 0 gives 128, 129 gives 130, 184 gives 134, and a family without a case, such as 500,
// gives 1.
int MenuBarId(int family) {
    switch (family) {
        case 0:
        case kMainMenu:
            return kMainMenu;
        case 129:
        case 130:
            return kJobMenu;
        case 134:
        case 184:
            return kLogMenu;
        case kCalibrationMenu:
        case kCalFormMenu:
            // For these two the family's number is also the bar's id.
            return family;
        default:
            return kDocumentMenu;
    }
}

const MenuBar& MenuBarFor(int menuBarId) {
    auto it = Bars().find(menuBarId);
    // The entry for kMainMenu must stay in the map, since at() throws when the key is missing.
    return it != Bars().end() ? it->second : Bars().at(kMainMenu);
}

std::vector<int> MenuBarIds() {
    std::vector<int> ids;
    // The map is ordered by key, so the ids come out ascending: 1, 128, 130, 133, 134, 183.
    for (const auto& [id, bar] : Bars())
        ids.push_back(id);
    return ids;
}

const std::vector<Item>& EditPopup() {
    // Copies of the same items the calibration bar's Edit menu uses, so texts and shortcuts agree.
    // The list is made once and lives until the program ends, so the reference can be kept.
    static const std::vector<Item> items = {kCut, kCopy, kPaste};
    return items;
}

}  // namespace menus
