#pragma once

// The correction dialog of a spell check: the unknown word in its sentence,
// suggestions and the usual answers. It shows the session's current stop and
// closes itself when the session reaches the end of the note.

#include <QDialog>

#include "platform/PlatformExport.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace platform {

class SpellSession;

class JOTLET_PLATFORM_API SpellDialog : public QDialog {
    Q_OBJECT
  public:
    // The session must stand at an unknown word (Next() returned true).
    // `customDictionary` goes with any language the user picks.
    SpellDialog(SpellSession& session, QString customDictionary = {}, QWidget* parent = nullptr);

  private:
    void ShowCurrent();
    void Advance();

    SpellSession& m_session;
    QTextEdit* m_sentence = nullptr;
    QLineEdit* m_changeTo = nullptr;
    QListWidget* m_suggestions = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_changeAll = nullptr;
    QComboBox* m_language = nullptr;
    QString m_customDictionary;
};

}  // namespace platform
