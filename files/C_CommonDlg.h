#pragma once

// The open and save dialogs as a plain class of properties: set them, call
// ShowOpen or ShowSave, read FileName.

#include <QString>

#include <climits>
#include <cstdint>

#include "platform/window/WindowRegistry.h"

namespace files {

// The error a cancelled dialog raises when CancelError is true.
inline constexpr std::int32_t cdlCancel = 32755;
// The error of a chosen path longer than the buffer MaxFileSize gives it.
inline constexpr std::int32_t kBufferTooSmall = 0x3003;
// The longest path the file system takes, its end mark included, in bytes.
inline constexpr std::int16_t kPlatformMaxPath = PATH_MAX;

class C_CommonDlg {
  public:
    // The name shown when the dialog opens; after a successful dialog the
    // full path chosen.
    QString FileName;
    QString DialogTitle;
    // Pairs of description and pattern, every field split at '|'.
    QString Filter;
    std::int16_t FilterIndex = 0;  // 1-based preselected filter
    QString DefaultExt;
    QString InitDir;
    std::int32_t Flags = 0;  // dialog option flags, passed unchanged
    // Bytes the chosen path may take in the file system's encoding, its end
    // mark included: a longer path fails with kBufferTooSmall.
    std::int16_t MaxFileSize = kPlatformMaxPath;
    QString FileTitle;  // never set; no title is asked for
    bool CancelError = false;
    platform::WindowHandle OwnerWindow = 0;
    std::int32_t Instance = 0;  // kept for the record; no meaning here

    // Show the dialog with the properties (platform::FileDialog). When
    // DefaultExt is empty and FilterIndex is above 0, DefaultExt first becomes
    // the pattern of the preselected filter ("*.RTF" for index 2 of the text
    // filter) and keeps it. A cancel raises cdlCancel when CancelError is
    // true and is silent otherwise; a failing dialog raises its error.
    void ShowOpen();
    void ShowSave();

  private:
    void Show(bool save);
};

}  // namespace files
