// The add-in loader's version check: a library built for another version of
// the add-in contract, or for none, registers nothing and is named with both
// versions; the other libraries of the folder still load.

#include <gtest/gtest.h>

#include <QDir>

#include <string>
#include <vector>

#include "host/ui/AddinRegistry.h"

namespace {

TEST(AddinLoader, RefusesLibrariesOfAnotherVersionAndLoadsTheRest) {
    hostui::AddinRegistry registry;
    const QDir folder(QStringLiteral(JOTLET_LOADER_ADDONS));
    const QStringList problems = registry.LoadFolder(folder.path());

    EXPECT_EQ(registry.ProgIds(), std::vector<std::string>{"Test.Current"});
    EXPECT_NE(registry.Create("Test.Current"), nullptr);

    const QString ours = QString::number(hostapi::kAddinInterfaceVersion);
    const struct {
        const char* file;
        QString built;  // what the message says the library was built for
    } refused[] = {
        {"newer.so", QStringLiteral("version %1;").arg(hostapi::kAddinInterfaceVersion + 1)},
        {"older.so", QStringLiteral("version %1;").arg(hostapi::kAddinInterfaceVersion - 1)},
        {"unversioned.so", QStringLiteral("of no version")},
    };
    ASSERT_EQ(problems.size(), static_cast<qsizetype>(std::size(refused)))
        << problems.join('\n').toStdString();
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        const QString& message = problems[static_cast<qsizetype>(i)];
        SCOPED_TRACE(message.toStdString());
        EXPECT_TRUE(
            message.startsWith(folder.absoluteFilePath(QLatin1String(refused[i].file)) + ':'));
        EXPECT_TRUE(message.contains(refused[i].built));
        EXPECT_TRUE(message.contains(QStringLiteral("version %1 only").arg(ours)));
    }
}

}  // namespace
