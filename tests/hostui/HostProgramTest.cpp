// jotlet-host run by a script (--screenshot, --exit-after-first-paint): what
// would be a message box is a line on standard error and an exit code of 1,
// so a script never waits for a click that will not come.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const QString kHost = QStringLiteral(JOTLET_BUILD_DIR "/bin/jotlet-host");
const QString kDrawing = QStringLiteral(JOTLET_TEST_DATA "/hostui/features/gradient.vsdx");

struct HostRun {
    int exitCode = -1;
    QString stderrText;
};

HostRun RunHost(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(kHost, args);
    // A run that waits at a box never ends: the test fails instead of hanging.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardError())};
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
    }
}

}  // namespace
