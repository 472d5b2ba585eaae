/*
 * Adapts standard streams to the byte-stream forms, which return 0 unless overridden, and deletes
 * an object at its last release.
 */
#include "core/VekObj.h"

#include "core/VekStream.h"

std::ostream& VekObj::Write(std::ostream& os) {
    VekCOStream stream(os);
    Write(stream);
    return os;
}

int VekObj::Write(VekOStream&) {
    return 0;
}

std::istream& VekObj::Read(std::istream& is) {
    VekCIStream stream(is);
    Read(stream);
    return is;
}

int VekObj::Read(VekIStream&) {
    return 0;
}

bool VekObj::ReleaseRef() {
    // A count of 0 stays 0, so a release without a hold deletes nothing.
    if (m_nRefCount > 0 && --m_nRefCount == 0) {
        delete this;
        return true;
    }
    return false;
}

void VekErrLog::Report(int, int, const char*, ...) {}
