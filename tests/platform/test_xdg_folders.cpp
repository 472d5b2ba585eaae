// The base folders follow the XDG rules: only absolute names count, in a variable and in each
// entry of a list; everything else falls back to the default.
#include <gtest/gtest.h>

#include <QDir>
#include <functional>

#include "platform/XdgFolders.h"

namespace {

// Sets (or, with nullptr, unsets) a variable for the object's lifetime.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~ScopedVariable() {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_wasSet;
    QByteArray m_old;
};

}  // namespace

TEST(XdgFolders, OnlyAbsoluteNamesCount) {
    const QString home = QDir::homePath();
    const QStringList etc = {"/etc/xdg"};
    struct Case {
        const char* variable;
        const char* value;  // nullptr: unset
        std::function<QStringList()> folders;
        QStringList expected;
    };
    const auto one = [](QString (*f)()) { return [f] { return QStringList{f()}; }; };
    const Case cases[] = {
        {"XDG_CONFIG_HOME", nullptr, one(xdgfolders::ConfigHome), {home + "/.config"}},
        {"XDG_CONFIG_HOME", "", one(xdgfolders::ConfigHome), {home + "/.config"}},
        {"XDG_CONFIG_HOME", "conf", one(xdgfolders::ConfigHome), {home + "/.config"}},
        {"XDG_CONFIG_HOME", "/srv/conf", one(xdgfolders::ConfigHome), {"/srv/conf"}},
        {"XDG_DATA_HOME", "./share", one(xdgfolders::DataHome), {home + "/.local/share"}},
        {"XDG_DATA_HOME", "/srv/share", one(xdgfolders::DataHome), {"/srv/share"}},
        {"XDG_RUNTIME_DIR", "run", one(xdgfolders::RuntimeDir), {QString()}},
        {"XDG_RUNTIME_DIR", "/run/user/7", one(xdgfolders::RuntimeDir), {"/run/user/7"}},
        {"XDG_CONFIG_DIRS", nullptr, xdgfolders::ConfigDirs, etc},
        {"XDG_CONFIG_DIRS", "", xdgfolders::ConfigDirs, etc},
        // What X=$X:/folder gives when X was unset: the empty first entry is no folder.
        {"XDG_CONFIG_DIRS", ":/srv/xdg", xdgfolders::ConfigDirs, {"/srv/xdg"}},
        {"XDG_CONFIG_DIRS",
         "xdg:/srv/xdg::../up:/etc/xdg",
         xdgfolders::ConfigDirs,
         {"/srv/xdg", "/etc/xdg"}},
        {"XDG_CONFIG_DIRS", "relative:", xdgfolders::ConfigDirs, etc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + (c.value ? c.value : "(unset)"));
        ScopedVariable variable(c.variable, c.value);
        EXPECT_EQ(c.folders(), c.expected);
    }
}
