#pragma once
// File names between Qt text and the file system. The file system holds names as bytes, and a
// name copied from elsewhere (a gauge's card written in Windows-1252, say) need not be UTF-8.
// Qt's own conversion turns such bytes into U+FFFD for good, so a path that went through it
// names another file. Here a byte that UTF-8 cannot take is kept in the QString as the lone
// surrogate U+DC80 + (byte - 0x80) and given back as that byte: every name the folder holds
// survives the round trip, opens and saves. Shown, such a byte is one U+FFFD.
//
// Every path that reaches the OS goes through FileNameToBytes; every name that comes from the
// OS (the command line, a folder listing) through FileNameFromBytes.
#include <QFile>
#include <QString>
#include <QUrl>
#include <string>
#include <string_view>

QString FileNameFromBytes(std::string_view bytes);
std::string FileNameToBytes(const QString& name);

// What a person sees of the name: valid UTF-8 as it is, every other byte as U+FFFD (what a
// file dialog shows of it too).
QString ShownFileName(const QString& name);
// The same for a name as bytes, given back as UTF-8 for a log line or a message.
std::string ShownFileNameBytes(std::string_view bytes);

// The path made absolute against the current folder, as text: neither the folder's name nor the
// path's loses a byte that is not UTF-8, and "." and ".." are left for the kernel to resolve.
QString AbsoluteFileName(const QString& path);

// The local file a "file:" URL names (a drop from a file manager), with its name's bytes as the
// URL's percent-encoding holds them; empty for any other URL.
QString FileNameFromUrl(const QUrl& url);

// A path that came through a lossy conversion (a file dialog, a stored setting) shows a name
// that is not UTF-8 with U+FFFD. When no file has that name but exactly one name in its folder
// shows like it, that file's path; otherwise the path as given.
QString FindShownFile(const QString& path);

// Opens the file (its fileName()) as OpenRegularFile does: ReadOnly, or ReadWrite (created when
// missing). False, with errno set, when it is not a regular file or cannot be opened; nothing
// blocks.
bool OpenRegularQFile(QFile& file, QIODevice::OpenMode mode);
