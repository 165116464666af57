// jotlet-host run by a script (--screenshot, --exit-after-first-paint): what
// would be a message box is a line on standard error and an exit code of 1,
// so a script never waits for a click that will not come.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

namespace {

const QString kHost = QStringLiteral(JOTLET_BUILD_DIR "/bin/jotlet-host");
const QString kDrawing = QStringLiteral(JOTLET_TEST_DATA "/hostui/features/gradient.vsdx");

struct HostRun {
    int exitCode = -1;
    QString stderrText;
    QString stdoutText;
};

// Runs the host on the offscreen platform (`display` false: with no display
// and no platform named at all).
HostRun RunHost(const QStringList& args, bool display = true,
                const QString& settingsFile = QString()) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (display) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
            env.remove(QString::fromLatin1(name));
        }
    }
    if (!settingsFile.isEmpty()) {
        env.insert(QStringLiteral("JOTLET_HOST_SETTINGS_FILE"), settingsFile);
    }
    p.setProcessEnvironment(env);
    p.start(kHost, args);
    // A run that waits at a box never ends: the test fails instead of hanging.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardError()),
            QString::fromLocal8Bit(p.readAllStandardOutput())};
}

TEST(HostProgram, AScreenshotRunWritesThePictureAndSucceeds) {
    QTemporaryDir tmp;
    const QString out = tmp.filePath(QStringLiteral("shot.png"));
    const HostRun run = RunHost({QStringLiteral("--screenshot"), out, kDrawing});
    EXPECT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
    const QImage shot(out);
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(shot.width(), 100);
}

TEST(HostProgram, ScriptedRunsReportFailuresOnStandardErrorAndExitWithOne) {
    QTemporaryDir tmp;
    const QString damaged = tmp.filePath(QStringLiteral("damaged.vsdx"));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a drawing");
    }
    const QString shot = tmp.filePath(QStringLiteral("shot.png"));
    const struct {
        const char* what;
        QStringList args;
        const char* says;
    } cases[] = {
        {"a damaged drawing", {QStringLiteral("--screenshot"), shot, damaged}, "not a .vsdx"},
        {"a missing drawing",
         {QStringLiteral("--exit-after-first-paint"), tmp.filePath(QStringLiteral("none.vsdx"))},
         "cannot open"},
        {"a screenshot that cannot be written",
         {QStringLiteral("--screenshot"), tmp.filePath(QStringLiteral("no/such/shot.png")),
          kDrawing},
         "cannot write the screenshot"},
        {"an add-in nobody registered",
         {QStringLiteral("--screenshot"), shot, QStringLiteral("--addin"),
          QStringLiteral("Nobody.Application"), kDrawing},
         "Nobody.Application"},
        {"no drawing at all", {QStringLiteral("--exit-after-first-paint")}, "need a drawing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HostRun run = RunHost(c.args);
        EXPECT_EQ(run.exitCode, 1) << run.stderrText.toStdString();
        EXPECT_TRUE(run.stderrText.contains(QLatin1String(c.says))) << run.stderrText.toStdString();
        // Each failure is one line.
        EXPECT_EQ(run.stderrText.count(QLatin1String("jotlet-host: ")), 1)
            << run.stderrText.toStdString();
    }
}

// The command line is read before the program needs a display: a mistake in
// it is reported with the exit code 2, --help and --version print their text,
// with the program's name and not the path it was started by.
TEST(HostProgram, TheCommandLineIsCheckedWithoutADisplay) {
    const struct {
        QStringList args;
        int code;
        const char* out;
        const char* err;
    } cases[] = {
        {{QStringLiteral("--bogus")}, 2, "", "Unknown option 'bogus'"},
        {{QStringLiteral("--screenshot")}, 2, "", "Missing value after '--screenshot'"},
        {{QStringLiteral("--help")}, 0, "Usage: jotlet-host [options] [FILE...]\n", ""},
        {{QStringLiteral("-h")}, 0, "--exit-after-first-paint", ""},
        {{QStringLiteral("--version")}, 0, "jotlet-host ", ""},
        // A run that needs a display says that it has none.
        {{kDrawing}, 1, "", "no display"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const HostRun run = RunHost(c.args, false);
        EXPECT_EQ(run.exitCode, c.code) << run.stderrText.toStdString();
        EXPECT_TRUE(run.stdoutText.contains(QLatin1String(c.out))) << run.stdoutText.toStdString();
        EXPECT_TRUE(run.stderrText.contains(QLatin1String(c.err))) << run.stderrText.toStdString();
        EXPECT_FALSE(run.stdoutText.contains(kHost)) << run.stdoutText.toStdString();
    }
}

// The toolkit's own options reach it: they are no mistake in the command line.
TEST(HostProgram, TheToolkitsOptionsAreLeftToIt) {
    QTemporaryDir tmp;
    const QString out = tmp.filePath(QStringLiteral("shot.png"));
    const HostRun run = RunHost({QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                 QStringLiteral("--screenshot"), out, kDrawing},
                                false);
    EXPECT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
    EXPECT_FALSE(QImage(out).isNull());
}

// What a script opens stays out of the user's recent files.
TEST(HostProgram, ScriptedRunsLeaveTheRecentFilesAlone) {
    QTemporaryDir tmp;
    const QString settings = tmp.filePath(QStringLiteral("host.ini"));
    for (const QString& option :
         {QStringLiteral("--exit-after-first-paint"), QStringLiteral("--screenshot")}) {
        QStringList args{option};
        if (option == QStringLiteral("--screenshot")) {
            args << tmp.filePath(QStringLiteral("shot.png"));
        }
        const HostRun run = RunHost(args << kDrawing, true, settings);
        EXPECT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
        QSettings stored(settings, QSettings::IniFormat);
        EXPECT_TRUE(stored.value(QStringLiteral("RecentFiles")).toStringList().isEmpty())
            << option.toStdString();
    }
}

}  // namespace
