#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

// One QApplication for the whole test program, created before the first test:
// documents need fonts and widgets need an application object.
class QtTestApp : public ::testing::Environment {
  public:
    void SetUp() override {
        if (QApplication::instance() == nullptr) {
            m_app = std::make_unique<QApplication>(m_argc, m_argv);
        }
    }
    void TearDown() override { m_app.reset(); }

  private:
    int m_argc = 1;
    char m_name[16] = "jotlet-test";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

inline ::testing::Environment* const g_qtTestApp =
    ::testing::AddGlobalTestEnvironment(new QtTestApp);
