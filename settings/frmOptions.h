#pragma once

// The options dialog: the text storage format as two option buttons in a
// frame, OK and Cancel. Created for each use; it changes nothing but the
// controller's TextStorageFormat, and only on OK.

#include <QDialog>
#include <array>

#include "settings/OptionSettings.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace settings {

class frmOptions : public QDialog {
    Q_OBJECT
  public:
    explicit frmOptions(QWidget* parent = nullptr);

    // Shows the dialog modally (platform::ModalShow) for `controller`, with
    // the option of its current format selected (none when the format is
    // neither 0 nor 1), and returns when it closes. The controller must
    // outlive the call; the dialog keeps no reference to it afterwards.
    void Display(IOptionsTarget& controller);

    QGroupBox* fraOptions = nullptr;
    // Index 0 stores notes as RTF, index 1 as plain text.
    std::array<QRadioButton*, 2> optTextStorageType{};
    // Marks misspelt words as the user types (stored at once on OK).
    QCheckBox* chkMarkSpelling = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    // Twips (1/1440 inch) to this dialog's pixels.
    int TwipsToPixels(int twips) const;

    void done(int result) override;

  private:
    void cmdOK_Click();
    void cmdCancel_Click();
    void SelectFormat(std::int32_t format);

    IOptionsTarget* m_controller = nullptr;
};

}  // namespace settings
