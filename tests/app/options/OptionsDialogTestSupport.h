/*
 * Gives the option tests one process-wide setting: a temporary home folder, environment variables
 * that point into it, and a QApplication made only after they are set, so that Qt starts with the
 * test's own folders. The helpers at the end read and write whole files in binary mode.
 */
#pragma once
// The test program's own QApplication, settings store and options file folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/QtTempFolder.h"

namespace dlgtest {

namespace fs = std::filesystem;

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        home = m_home.path().toStdString();
        setenv("HOME", home.c_str(), 1);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            const fs::path folder = fs::path(home) / name;
            fs::create_directories(folder);
            // Qt takes a runtime folder only if it is its owner's alone.
            fs::permissions(folder, fs::perms::owner_all);
            setenv(name, folder.c_str(), 1);
        }
        // An application that already exists is left alone; m_app then stays null and TearDown()
        // deletes nothing.
        if (!QApplication::instance())
            m_app = new QApplication(m_argc, m_argv);
    }
    void TearDown() override {
        delete m_app;
        m_app = nullptr;
    }
    static inline std::string home;

private:
    trovtest::QtTempFolder m_home;
    // QApplication keeps using argc and argv, so they are members and live as long as it does.
    int m_argc = 1;
    char m_name[16] = "test_options";
    char* m_argv[2] = {m_name, nullptr};
    QApplication* m_app = nullptr;
};

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so a read that follows sees the
    // whole text.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace dlgtest
