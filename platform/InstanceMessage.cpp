/*
 * Turns a path into a message's bytes and back through the lossless file name conversions, with an
 * empty result for a failure in either direction.
 */
#include "platform/InstanceMessage.h"

#include "platform/FileSystemName.h"

QByteArray EncodeInstanceMessage(const QString& path) {
    if (path.isEmpty())
        return {};
    const std::string bytes = FileNameToBytes(AbsoluteFileName(path));
    // The added one counts the NUL: 4096 path bytes fit, 4097 do not.
    if (bytes.size() + 1 > static_cast<size_t>(kMaxInstanceMessageBytes))
        return {};
    QByteArray message(bytes.data(), static_cast<qsizetype>(bytes.size()));
    message += '\0';
    return message;
}

QString DecodeInstanceMessage(const QByteArray& message) {
    if (message.size() < 2 || message.size() > kMaxInstanceMessageBytes ||
        message.indexOf('\0') != message.size() - 1)
        return {};
    return FileNameFromBytes(std::string_view(message.constData(), message.size() - 1));
}
