#pragma once
// The application's commands for the settings: Options, Autogauge Configuration and Change
// Language.

class CMainFrame;

// Installs the three commands' handlers on the main frame; Change Language joins the Tools menu
// and is enabled when the language manager found a language to switch to.
void InstallOptionsCommands(CMainFrame& frame);

// The commands themselves, each running its dialog modally over the main frame.
void OnToolsOptions(CMainFrame* frame);
void OnAutogaugeConfiguration(CMainFrame* frame);
void OnChangeLanguage(CMainFrame* frame);
