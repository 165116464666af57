#include <gtest/gtest.h>

#include <QDir>

#include "platform/shell/Shell.h"

namespace {

// What the desktop is handed for each kind of target; an invalid URL means
// the target is refused and nothing is opened.
TEST(ShellTargetUrl, WebAddressesAndFilePathsOnly) {
    struct Case {
        const char* target;
        const char* url;  // nullptr: refused
    };
    const QString cwd = QDir::currentPath();
    const std::vector<Case> cases = {
        {"http://www.example.com/tools", "http://www.example.com/tools"},
        {"https://example.com/a?b=c d", "https://example.com/a?b=c%20d"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"/tmp/notes export.rtf", "file:///tmp/notes export.rtf"},
        {"file:///tmp/a.txt", "file:///tmp/a.txt"},
        {"javascript:alert(1)", nullptr},
        {"smb://server/share", nullptr},
        {"x-custom-handler:run", nullptr},
        {"http://", nullptr},
        {"file://remote-host/a.txt", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const QUrl url = platform::ShellTargetUrl(QString::fromUtf8(c.target));
        if (c.url == nullptr) {
            EXPECT_FALSE(url.isValid()) << url.toString().toStdString();
        } else {
            EXPECT_EQ(url.toString().toStdString(),
                      QUrl(QString::fromUtf8(c.url)).toString().toStdString());
        }
    }
    // A relative path is a file in the current folder, even one whose name
    // looks like a scheme when it is written with "./".
    EXPECT_EQ(platform::ShellTargetUrl(QStringLiteral("a.txt")).toLocalFile(),
              cwd + QStringLiteral("/a.txt"));
    EXPECT_EQ(platform::ShellTargetUrl(QStringLiteral("./run:me.txt")).toLocalFile(),
              cwd + QStringLiteral("/run:me.txt"));
}

TEST(ShellService, OverrideReceivesTheExactTargetAndIsRestored) {
    platform::IShellService* before = &platform::Shell();
    platform::ScriptedShellService scripted;
    scripted.result = false;
    {
        platform::ScopedShellOverride override(scripted);
        EXPECT_EQ(&platform::Shell(), &scripted);
        EXPECT_FALSE(platform::Shell().Open(QStringLiteral("http://example.com/ a")));
    }
    EXPECT_EQ(&platform::Shell(), before);
    ASSERT_EQ(scripted.opened.size(), 1u);
    EXPECT_EQ(scripted.opened[0], QStringLiteral("http://example.com/ a"));
}

TEST(ShellService, QtServiceRefusesTargetsItMayNotOpen) {
    platform::QtShellService service;
    EXPECT_FALSE(service.Open(QStringLiteral("javascript:alert(1)")));
    EXPECT_FALSE(service.Open(QString()));
}

}  // namespace
