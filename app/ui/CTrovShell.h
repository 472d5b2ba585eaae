#pragma once
// The start-up of the program's windows around the application object: the main frame, the
// application-level commands and their dialogs.
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

class CGaugeCommandWindows;
class CMainFrame;
class CTrovConnectApp;
class QPrinter;

class CTrovShell {
public:
    explicit CTrovShell(CTrovConnectApp& app);
    ~CTrovShell();

    // The start-up sequence. False when the program should end now (registration switches, a
    // file that did not open, a file handed to the first instance); the exit code is then the
    // application's ExitInstance. channelFolder: where the single-instance channel lives
    // (empty: the user's runtime folder).
    bool InitInstance(const QStringList& arguments, const QString& channelFolder = QString());

    CMainFrame* MainFrame() const { return m_frame.get(); }
    CGaugeCommandWindows* GaugeWindows() const { return m_gaugeWindows.get(); }

    // Application commands.
    void OnFileOpen();
    void OnFileNew();
    void OnAppAbout();
    void OnToolsCalibrate();
    void OnFilePrintSetup();

    // The printer chosen in Print Setup; the print commands of the views start from it.
    static QPrinter& Printer();

private:
    void InstallCommands();
    // The windows the document families open in.
    void InstallDocumentFrames();
    // The program's texts are missing: standard error and the batch log, or a box of built-in
    // words on a display a person sees; the run ends with its own code.
    void ReportMissingTexts(const std::string& text);

    CTrovConnectApp& m_app;
    std::unique_ptr<CMainFrame> m_frame;
    // Goes before the frame it shows its windows over.
    std::unique_ptr<CGaugeCommandWindows> m_gaugeWindows;
    // The calibration files' save dialog in force before this shell installed its own.
    std::function<QString(const QString&)> m_previousCalSavePrompt;
    bool m_calSavePromptInstalled = false;
};

// The whole program: returns the process exit code (the batch result).
int RunTrovManager(int argc, char** argv);
