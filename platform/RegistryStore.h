#pragma once
// The program's settings store in place of the registry: string values under keys such as
// "SOFTWARE\ZOM\TrovManager\WindowPos". Values are read from the user's own store first and, when
// it lacks them, from the machine-wide store an administrator may preset; they are always written
// to the user's store. Both stores are INI files (~/.config/ZOM/TROVManager.ini and
// /etc/xdg/ZOM/TROVManager.ini, following the XDG folders). Key and value names do not depend on
// case, so "SOFTWARE\ZOM\TrovManager" and "SOFTWARE\ZOM\TROVManager" are one key; a name keeps the
// spelling it was first stored with. Key paths take "\" or "/" between their parts. A store file
// that is not a regular file (a FIFO, a socket, a device) counts as one that cannot be read.

#include <string>
#include <string_view>

// Keys and values of the program.
inline constexpr std::string_view kRegKeyTrovManager = "SOFTWARE\\ZOM\\TrovManager";
inline constexpr std::string_view kRegValueAutogaugeCalFile = "AutogaugeCalFile";
inline constexpr std::string_view kRegKeyDataFolder = "SOFTWARE\\ZOM\\TROVManager";
inline constexpr std::string_view kRegValueDataFolder = "TROVDataFolder";
inline constexpr std::string_view kRegKeyWindowPos = "SOFTWARE\\ZOM\\TrovManager\\WindowPos";
inline constexpr std::string_view kRegValueMainWndLeft = "MAINWND_LEFT";
inline constexpr std::string_view kRegValueMainWndTop = "MAINWND_TOP";
inline constexpr std::string_view kRegValueMainWndRight = "MAINWND_RIGHT";
inline constexpr std::string_view kRegValueMainWndBottom = "MAINWND_BOTTOM";
inline constexpr std::string_view kRegValueMainWndShowCmd = "MAINWND_SHOWCMD";

// Remembered folders, one per file dialog.
inline constexpr std::string_view kRegKeyFileDialogFolders =
    "SOFTWARE\\ZOM\\TrovManager\\FileDialogInitialFolders";
inline constexpr std::string_view kFolderFileOpen = "FileDialogInitialFolder";
inline constexpr std::string_view kFolderGaugeExport = "uTG2_Export_FileDialogInitialFolder";
inline constexpr std::string_view kFolderCalibration = "uTG2_Cal_FileDialogInitialFolder";
inline constexpr std::string_view kFolderGaugeImport = "uTG2_Import_FileDialogInitialFolder";
inline constexpr std::string_view kFolderAutogaugeIni = "AG_ini_FileDialogInitialFolder";
inline constexpr std::string_view kFolderPrnExport = "PRN_FileDialogInitialFolder";

// Reads a string value: the user's store first, then the machine-wide one. False (value left
// untouched) when neither holds it.
bool ReadRegistryString(std::string_view key, std::string_view valueName, std::string& value);

// Writes a string value to the user's store. A failure is not reported to the user; it is printed
// to standard output as "RegCreateKeyEx failed: <reason>".
void WriteRegistryString(std::string_view key, std::string_view valueName, std::string_view text);

// The remembered folder of a file dialog (with its final "/"), or "" when none is stored.
std::string ReadRememberedFolder(std::string_view valueName);
// Remembers a folder for a file dialog; a final "/" is added when missing.
void RememberFolder(std::string_view valueName, std::string_view folder);
// Remembers the folder of the file the user chose.
void RememberFolderOf(std::string_view valueName, std::string_view chosenFile);
