#pragma once
// Whether document windows open maximised: one remembered answer for the windows of every
// document family (jobs, logs, calibrations), kept in the program's profile across runs and
// changed whenever the user maximises or restores any of them.

namespace docframe {

// The profile section and value ("0" or "1"; missing means 0).
inline constexpr const char* kPlacementKey = "SOFTWARE\\ZOM\\TROVManager\\Document Placement";
inline constexpr const char* kMaximizedValue = "Maximized";

bool OpensMaximized();
void RememberMaximized(bool maximized);

}  // namespace docframe
