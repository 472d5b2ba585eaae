#pragma once
// The message a later instance of the program sends the first one over the single-instance
// channel: the absolute path of a file to open, as the file system's bytes (a name that is not
// UTF-8 arrives whole), followed by one NUL.
#include <QByteArray>
#include <QString>

// A path of PATH_MAX bytes and its NUL.
inline constexpr int kMaxInstanceMessageBytes = 4096 + 1;

// The message for the path, made absolute against the current folder; empty when the path is
// empty or the message would pass kMaxInstanceMessageBytes.
QByteArray EncodeInstanceMessage(const QString& path);

// The path of a whole message: at least one byte, then the NUL as its last byte and nowhere else,
// at most kMaxInstanceMessageBytes in all. Empty for anything else.
QString DecodeInstanceMessage(const QByteArray& message);
