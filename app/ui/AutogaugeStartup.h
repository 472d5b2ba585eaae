#pragma once
// Hands the job documents what they need for Autogauge: the driver with its calibration-file
// choice, and the Autogauge dialog.

class CTrovConnectApp;

void InstallAutogauge(CTrovConnectApp& app);
