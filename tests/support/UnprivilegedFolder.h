#pragma once
// A temporary folder that the user of Unprivileged.h owns and can reach, for a test that runs a
// stretch as that user and makes files of its own there. It is removed by the bytes of its names
// however the test ends, folders the test locked included.
#include <unistd.h>

#include <string>

#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace trovtest {

class UnprivilegedFolder {
public:
    UnprivilegedFolder() : m_folder("trov-unprivileged", TempFolder::Reach::kUnprivileged) {
        m_owned = m_folder.IsValid() && ::chown(m_folder.Path().c_str(), Unprivileged::User(),
                                                static_cast<gid_t>(-1)) == 0;
    }

    // The folder's absolute path; empty when it could not be made.
    const std::string& Path() const { return m_owned ? m_folder.Path() : m_none; }
    bool IsValid() const { return m_owned; }

private:
    TempFolder m_folder;
    bool m_owned = false;
    std::string m_none;
};

}  // namespace trovtest
