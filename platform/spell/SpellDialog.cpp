/*
 * Shows the stops of a spell session one at a time and turns the user's answer into a call on that
 * session. Each answer button other than Cancel acts on the session first and then advances, which
 * either displays the next unknown word or accepts the dialog. Picking another language swaps the
 * session's dictionary and advances in the same way. The session is held by reference and has to
 * outlive the dialog.
 */
#include "platform/spell/SpellDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "base/RuntimeError.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/spell/SpellDictionary.h"
#include "platform/spell/SpellSession.h"
#include "platform/window/WindowRegistry.h"

namespace platform {

SpellDialog::SpellDialog(SpellSession& session, QString customDictionary, QWidget* parent)
    : QDialog(parent), m_session(session), m_customDictionary(std::move(customDictionary)) {
    setWindowTitle(tr("Spelling"));
    auto* grid = new QGridLayout(this);

    auto* notFound = new QLabel(tr("&Not in dictionary:"), this);
    m_sentence = new QTextEdit(this);
    m_sentence->setObjectName(QStringLiteral("sentence"));
    m_sentence->setReadOnly(true);
    m_sentence->setMaximumHeight(90);
    notFound->setBuddy(m_sentence);

    auto* changeLabel = new QLabel(tr("C&hange to:"), this);
    m_changeTo = new QLineEdit(this);
    m_changeTo->setObjectName(QStringLiteral("changeTo"));
    changeLabel->setBuddy(m_changeTo);

    auto* suggestLabel = new QLabel(tr("Su&ggestions:"), this);
    m_suggestions = new QListWidget(this);
    m_suggestions->setObjectName(QStringLiteral("suggestions"));
    suggestLabel->setBuddy(m_suggestions);

    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a dialog are auto-default, so a focused one would take the Enter key.
        // Switching that off keeps Enter in the text field bound to Change, the one default
        // button.
        b->setAutoDefault(false);
        return b;
    };
    auto* languageLabel = new QLabel(tr("&Language:"), this);
    m_language = new QComboBox(this);
    m_language->setObjectName(QStringLiteral("language"));
    languageLabel->setBuddy(m_language);
    QStringList languages = SpellDictionary::InstalledLanguages();
    // The dictionary in use may come from a .dic path outside the system folders and so be missing
    // from the list. It is put in front, since a combo box that is not editable can only select a
    // text it holds.
    if (!languages.contains(session.Dictionary().Language())) {
        languages.prepend(session.Dictionary().Language());
    }
    m_language->addItems(languages);
    // The box is filled and set before its signal is connected below, so building the dialog does
    // not count as a language choice.
    m_language->setCurrentText(session.Dictionary().Language());

    QPushButton* ignore = button(tr("&Ignore"), "ignore");
    QPushButton* ignoreAll = button(tr("I&gnore All"), "ignoreAll");
    m_change = button(tr("&Change"), "change");
    m_changeAll = button(tr("Change A&ll"), "changeAll");
    QPushButton* add = button(tr("&Add to Dictionary"), "add");
    QPushButton* cancel = button(tr("Cancel"), "cancel");
    m_change->setDefault(true);

    grid->addWidget(notFound, 0, 0, 1, 2);
    grid->addWidget(m_sentence, 1, 0, 1, 1);
    auto* top = new QVBoxLayout;
    top->addWidget(ignore);
    top->addWidget(ignoreAll);
    top->addWidget(add);
    top->addStretch();
    grid->addLayout(top, 1, 1);
    grid->addWidget(changeLabel, 2, 0, 1, 2);
    grid->addWidget(m_changeTo, 3, 0);
    grid->addWidget(suggestLabel, 4, 0, 1, 2);
    grid->addWidget(m_suggestions, 5, 0);
    auto* bottom = new QVBoxLayout;
    bottom->addWidget(m_change);
    bottom->addWidget(m_changeAll);
    bottom->addStretch();
    bottom->addWidget(cancel);
    grid->addLayout(bottom, 5, 1);
    auto* languageRow = new QHBoxLayout;
    languageRow->addWidget(languageLabel);
    languageRow->addWidget(m_language, 1);
    grid->addLayout(languageRow, 6, 0);
    connect(m_language, &QComboBox::currentTextChanged, this, [this](const QString& language) {
        if (language == m_session.Dictionary().Language()) {
            return;
        }
        try {
            // ForLanguage throws before SetDictionary is reached, so after a failed load the
            // session still has its old dictionary and stays at the same word.
            m_session.SetDictionary(SpellDictionary::ForLanguage(language, m_customDictionary));
        } catch (const base::RuntimeError& e) {
            MessageBox().Show(QString::fromStdString(e.Description()), MsgBoxStyle::vbExclamation,
                              windowTitle(), HandleOf(this));
            return;
        }
        Advance();
    });

    // The chosen suggestion reaches the session only through the text field: Change and Change All
    // read that field, not the list. ShowCurrent also relies on this connection to fill the field.
    connect(m_suggestions, &QListWidget::currentTextChanged, m_changeTo, &QLineEdit::setText);
    // The first press of the double click has already made the item current, so its text is in the
    // field when Change is clicked.
    connect(m_suggestions, &QListWidget::itemDoubleClicked, this, [this] { m_change->click(); });
    connect(m_changeTo, &QLineEdit::textChanged, this, [this](const QString& text) {
        // An empty field disables both buttons, so a word cannot be replaced by nothing from here.
        m_change->setEnabled(!text.isEmpty());
        m_changeAll->setEnabled(!text.isEmpty());
    });
    connect(ignore, &QPushButton::clicked, this, [this] {
        m_session.Ignore();
        Advance();
    });
    connect(ignoreAll, &QPushButton::clicked, this, [this] {
        m_session.IgnoreAll();
        Advance();
    });
    connect(add, &QPushButton::clicked, this, [this] {
        try {
            m_session.AddToDictionary();
        } catch (const base::RuntimeError& e) {
            // The word is known for this session; say why it was not kept.
            MessageBox().Show(QString::fromStdString(e.Description()), MsgBoxStyle::vbExclamation,
                              windowTitle(), HandleOf(this));
        }
        // Runs after a failed save as well, because the word counts as known either way.
        Advance();
    });
    connect(m_change, &QPushButton::clicked, this, [this] {
        m_session.Change(m_changeTo->text());
        Advance();
    });
    connect(m_changeAll, &QPushButton::clicked, this, [this] {
        m_session.ChangeAll(m_changeTo->text());
        Advance();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because it needs the widgets and the list connection in place.
    ShowCurrent();
}

// Puts the session's current stop on screen. The offset counts UTF-16 units from the start of the
// sentence: in "This is teh end" the word has offset 8 and size 3, so positions 8 to 11 are
// selected and marked.
void SpellDialog::ShowCurrent() {
    const QString sentence = m_session.Sentence();
    const int offset = m_session.WordOffsetInSentence();
    m_sentence->setPlainText(sentence);
    QTextCursor cursor(m_sentence->document());
    cursor.setPosition(offset);
    cursor.setPosition(offset + static_cast<int>(m_session.Word().size()), QTextCursor::KeepAnchor);
    QTextCharFormat marked;
    marked.setForeground(Qt::red);
    marked.setFontWeight(QFont::Bold);
    // Merging changes only the colour and weight and leaves the rest of the format as it was.
    cursor.mergeCharFormat(marked);

    const QStringList suggestions = m_session.Suggestions();
    m_suggestions->clear();
    m_suggestions->addItems(suggestions);
    // Without suggestions the word itself goes into the field, ready to be corrected by hand.
    // Otherwise selecting the first row fills the field through the list's signal.
    if (suggestions.isEmpty()) {
        m_changeTo->setText(m_session.Word());
    } else {
        m_suggestions->setCurrentRow(0);
    }
    m_changeTo->setFocus();
    // With the whole text selected, typing replaces it, while Enter accepts the first suggestion
    // at once.
    m_changeTo->selectAll();
}

// Call this only after the session has been told what to do with the current word, as Next()
// leaves that word behind.
void SpellDialog::Advance() {
    if (m_session.Next()) {
        ShowCurrent();
    } else {
        accept();
    }
}

}  // namespace platform
