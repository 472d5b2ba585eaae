// Feeds arbitrary server text to the FTP client's readers: reply lines and multi-line endings,
// the passive-mode address, SIZE and MDTM replies, listing lines cut from chunks, and the names
// a listing can carry into local paths.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gauge/FtpParse.h"
#include "gauge/GaugeNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto code = nsFtpClient::ReplyCode(text)) {
        (void)nsFtpClient::OpensMultiLine(text);
        (void)nsFtpClient::ClosesMultiLine(text, *code);
    }
    (void)nsFtpClient::ParsePasv(text);
    (void)nsFtpClient::ParseSizeReply(text);
    (void)nsFtpClient::ParseMdtmReply(text);

    // The listing arrives in chunks whose borders fall anywhere: cut at a byte-chosen place.
    nsFtpClient::FtpLineCutter cutter;
    const size_t split = size == 0 ? 0 : data[0] % (size + 1);
    auto onLine = [](std::string_view line) {
        if (auto e = nsFtpClient::ParseListLine(line)) {
            if (e->type == nsFtpClient::FtpListEntry::File)
                (void)gaugenames::LocalNameFromRemote(e->name);
        }
    };
    cutter.Feed(text.substr(0, split), onLine);
    cutter.Feed(text.substr(split), onLine);
    return 0;
}
