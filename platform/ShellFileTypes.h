#pragma once
// Shell file types: a desktop entry that opens the program's files, and the file types
// themselves as shared-mime-info XML, both in the user's data folder ($XDG_DATA_HOME).
#include <QList>
#include <QString>

namespace shellfiletypes {

struct FileType {
    QString extension;  // ".wv3"
    QString mimeType;   // "application/x-trov-wv3"
    QString comment;    // "TROV Job File"
    // Text that a text editor may open too.
    bool text = false;
};

// The file names written under the data folder: the same as the installed program's, so that a
// user's own registration stands in for the installed one rather than beside it.
inline constexpr const char* kDesktopFileName = "trovmanager.desktop";
inline constexpr const char* kMimeFileName = "trovmanager.xml";
// The program icon's name in the icon theme.
inline constexpr const char* kIconName = "trovmanager";

// $XDG_DATA_HOME, or ~/.local/share.
QString UserDataFolder();

// One argument of a desktop entry's Exec line: always in double quotes, with the characters
// that the quoting and the string escapes give meaning to escaped, "%" doubled.
QString QuoteExecArgument(const QString& argument);

// The desktop entry that starts execProgram, the Exec line's program: a command name, or a path
// quoted by QuoteExecArgument. The entry's starts pass "-desktop".
QString DesktopEntryText(const QString& execProgram, const QList<FileType>& types);
// The types as shared-mime-info XML: each is known by its extension alone, a text type is a kind
// of text/plain, and each type has the generic icon of text or of a document, since the icon theme
// has none of the program's own.
QString MimeInfoText(const QList<FileType>& types);

// Writes the desktop entry and the types and refreshes the caches when the tools are present.
// False when a file could not be written.
bool Register(const QString& programPath, const QString& dataFolder, const QList<FileType>& types);
// Removes what Register wrote. False when a file stays.
bool Unregister(const QString& dataFolder);

}  // namespace shellfiletypes
