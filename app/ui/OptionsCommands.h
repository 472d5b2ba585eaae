#pragma once
// The application's commands for the settings: Options, Autogauge Configuration and Change
// Language, and the language manager the program starts with.

class CLanguageMgr;
class CMainFrame;

// Installs the three commands' handlers on the main frame; Change Language joins the Tools menu
// and is enabled when the language manager found a language to switch to.
void InstallOptionsCommands(CMainFrame& frame);

// Start-up: creates the program's language manager and selects the stored language. Once per
// process; later calls return the same manager.
CLanguageMgr& StartLanguageManager();
// The program's language manager; null before start-up made it.
CLanguageMgr* AppLanguageMgr();

// The commands themselves, each running its dialog modally over the main frame.
void OnToolsOptions(CMainFrame* frame);
void OnAutogaugeConfiguration(CMainFrame* frame);
void OnChangeLanguage(CMainFrame* frame);
