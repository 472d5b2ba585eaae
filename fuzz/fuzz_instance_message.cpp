// Takes arbitrary bytes as one message on the single-instance socket, as the first instance does
// from any process of the user: a path it accepts keeps every byte of the name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/FileSystemName.h"
#include "platform/InstanceMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray message(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString path = DecodeInstanceMessage(message);
    if (path.isEmpty())
        return 0;
    const std::string bytes = FileNameToBytes(path);
    if (bytes.size() + 1 != size ||
        bytes.compare(0, bytes.size(), message.constData(), bytes.size()))
        std::abort();
    // An absolute path goes back out as the same message.
    if (bytes[0] == '/' && bytes.find("/.") == std::string::npos &&
        bytes.find("//") == std::string::npos && bytes.back() != '/' &&
        EncodeInstanceMessage(path) != message)
        std::abort();
    ShownFileName(path);
    return 0;
}
