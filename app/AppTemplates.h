#pragma once
// The program's document families. Each family's texts are fixed here; its document class is
// plugged in by the subsystem that owns it. Until a family's document exists, a placeholder
// document stands in: it opens a readable file of the family's extension and holds nothing.
#include <memory>

#include "platform/ShellFileTypes.h"
#include "platform/docview/CDocManager.h"

namespace apptemplates {

// Resource ids of the families, in the order they are added.
inline constexpr int kJobWv2 = 129;
inline constexpr int kJobWv3 = 130;
inline constexpr int kCalibration = 133;
inline constexpr int kLogPrn = 134;
inline constexpr int kCalForm = 183;
inline constexpr int kLogCsv = 184;

// The texts of a family's document string.
CDocTemplate::Strings StringsFor(int resourceId);

// The family with its document class: the real one when its subsystem has registered a
// factory (RegisterDocumentFactory), the placeholder otherwise.
std::unique_ptr<CDocTemplate> MakeTemplate(int resourceId);

// A subsystem that owns a family's document registers its factory here before start-up.
void RegisterDocumentFactory(int resourceId, CDocTemplate::DocumentFactory factory);

// Families present at start-up: 129, 130, 133, 134 and 183, in this order.
void AddStartupTemplates(CDocManager& manager);

// The file types the desktop opens with the program: those of the families present at start-up
// (".csv" is not the program's alone).
QList<shellfiletypes::FileType> DesktopFileTypes();

}  // namespace apptemplates
