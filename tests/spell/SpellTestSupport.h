#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A main dictionary file naming the system's American English dictionary, an
// empty custom dictionary beside it, and a data folder of this test's own for
// the words the user adds.
class SpellFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_dir.filePath("data").toUtf8());
        Write(MainDictionary(), "# the main dictionary\nen_US\n");
        Write(CustomDictionary(), "");
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", m_oldDataHome); }

    QString MainDictionary() const { return m_dir.filePath("tarnDict_AE.DCT"); }
    QString CustomDictionary() const { return m_dir.filePath("tarnCust.DCT"); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    static void Write(const QString& path, const QByteArray& content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

  private:
    QTemporaryDir m_dir;
    QByteArray m_oldDataHome;
};
