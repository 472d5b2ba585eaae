#pragma once
// Wires Gauge > Calibration Records to the main frame: the command of the gauge subsystem gets
// the application's folders, FTP settings and gauge-idle flag.

class CMainFrame;
class CTrovConnectApp;

// Installs the handler of command 32854, enabled while no other gauge command runs.
void InstallCalRecordsCommand(CMainFrame& frame, CTrovConnectApp& app);

// The command itself (OnGaugeCalRecords): its connection steps run behind application-modal
// progress dialogs over the main frame.
void OnGaugeCalRecords(CMainFrame& frame, CTrovConnectApp& app);
