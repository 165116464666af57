#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

// One Qt application object for the whole test program, created before the
// first test and destroyed after the last: documents need fonts and widgets
// need an application object. A test program gets it by including
// QtTestApp.h (a QApplication) or QtGuiTestApp.h (a QGuiApplication, for
// programs without widgets); the first one registered wins. The desktop's
// shared data (its list of recently used files) and the settings files go to
// a folder of the test program's own, never the user's: the environment the
// build gives discovered tests reaches them only in part (its first entry).
template <class App>
class QtTestEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (m_dataHome.isValid()) {
            qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome.path()));
            // The settings of the add-in and of the host too, unless the run
            // names its own files.
            for (const char* name : {"JOTLET_SETTINGS_FILE", "JOTLET_HOST_SETTINGS_FILE"}) {
                if (qEnvironmentVariableIsEmpty(name)) {
                    qputenv(name, QFile::encodeName(m_dataHome.path() + '/' +
                                                    QString::fromLatin1(name) + ".ini"));
                }
            }
        }
        if (App::instance() == nullptr) {
            m_app = std::make_unique<App>(m_argc, m_argv);
        }
    }
    void TearDown() override { m_app.reset(); }

  private:
    int m_argc = 1;
    char m_name[12] = "jotlet-test";
    char* m_argv[2] = {m_name, nullptr};
    QTemporaryDir m_dataHome;
    std::unique_ptr<App> m_app;
};

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
