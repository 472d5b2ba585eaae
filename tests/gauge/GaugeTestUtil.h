/*
 * Builds files with repeatable contents and sets or reads their times in whole seconds; LocalTime
 * gives the kind of value that SetMTime takes and MTime returns.
 */
#pragma once
// Small helpers shared by the gauge tests: private temporary folders, file bytes and times.

#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tests/support/TempFolder.h"

namespace trovtest {

inline std::string RandomBytes(size_t n, unsigned seed = 7) {
    // The same seed and length give the same bytes on each run.
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng());
    return s;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

inline int64_t LocalTime(int y, int mo, int d, int h, int mi, int s = 0) {
    std::tm tm{};
    // tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // With -1 mktime itself decides whether daylight saving applies; 0 would shift summer times.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

inline void SetMTime(const std::string& path, int64_t t) {
    utimbuf u{static_cast<time_t>(t), static_cast<time_t>(t)};
    ::utime(path.c_str(), &u);
}

inline int64_t MTime(const std::string& path) {
    struct stat st = {};
    // A failed stat, as for an absent file, gives -1.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

// Files in a folder whose names start with prefix.
inline int CountFiles(const std::string& folder, const std::string& prefix) {
    int n = 0;
    // Doesn't descend, but subfolders with matching names count too; an empty prefix matches every
    // entry.
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            ++n;
    return n;
}

}  // namespace trovtest
