#pragma once
// File-dialog filters are kept in the string table as "description|patterns|" pairs (patterns
// separated by ";", possibly with blanks), the list ended by "||". The Qt dialog wants
// "description (pattern pattern)" entries, each pattern once: a description's own trailing
// "(...)" gives way to the patterns the dialog filters by.
#include <QStringList>

QStringList QtFileDialogFilters(const QString& pairs);
