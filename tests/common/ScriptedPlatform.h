#pragma once

// The platform services as tests and benchmarks script them: for as long as a
// ScriptedPlatform lives, the services it was asked for are its scripted
// ones (queued answers, logs of what was asked or shown), and the ones that
// were current before come back when it ends. Every service by default; a
// test that needs the real one of some service leaves it out.

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/clipboard/Clipboard.h"
#include "platform/filedialog/FileDialog.h"
#include "platform/fontdialog/FontDialog.h"
#include "platform/help/Help.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/msgbox/ScriptedMessageBoxService.h"
#include "platform/picture/PictureLoader.h"
#include "platform/pointer/MousePointer.h"
#include "platform/printer/Printer.h"
#include "platform/pump/EventPump.h"
#include "platform/pump/ModalShow.h"
#include "platform/registry/FileRegistry.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScriptedRegistry.h"
#include "platform/shell/Shell.h"
#include "platform/spell/SpellChecker.h"

namespace testcommon {

class ScriptedPlatform {
  public:
    // The services, to be or-ed together.
    enum Service : unsigned {
        kMessageBoxes = 1u << 0,
        kMousePointer = 1u << 1,
        kEventPump = 1u << 2,
        kKeyboard = 1u << 3,
        kFontDialog = 1u << 4,
        kModalShow = 1u << 5,
        kFileDialog = 1u << 6,
        kClipboard = 1u << 7,
        kPicture = 1u << 8,
        kPrinter = 1u << 9,  // every job a PDF file in a folder of the fixture's own
        kHelp = 1u << 10,
        kShell = 1u << 11,
        kSpellChecker = 1u << 12,
        kRegistry = 1u << 13,  // in memory
        kAll = (1u << 14) - 1,
    };

    explicit ScriptedPlatform(unsigned services = kAll) {
        Install(services, kMessageBoxes, m_boxes);
        Install(services, kMousePointer, m_pointer);
        Install(services, kEventPump, m_pump);
        Install(services, kKeyboard, m_keys);
        Install(services, kFontDialog, m_fonts);
        Install(services, kModalShow, m_dialogs);
        Install(services, kFileDialog, m_files);
        Install(services, kClipboard, m_clipboard);
        Install(services, kPicture, m_pictures);
        if ((services & kPrinter) != 0) {
            m_printerJobs = std::make_unique<QTemporaryDir>();
            m_printer.Install(m_printerJobs->path());
        }
        Install(services, kHelp, m_help);
        Install(services, kShell, m_shell);
        Install(services, kSpellChecker, m_spell);
        Install(services, kRegistry, m_registry);
    }
    // The same, with the registry kept in the file at `registryFile` in place
    // of the one in memory.
    ScriptedPlatform(unsigned services, const QString& registryFile)
        : ScriptedPlatform(services & ~kRegistry) {
        m_registryFile.Install(registryFile);
    }
    ScriptedPlatform(const ScriptedPlatform&) = delete;
    ScriptedPlatform& operator=(const ScriptedPlatform&) = delete;

    // The registry kept in the file at `path` from now on, in place of the
    // one in memory; the file itself is left behind.
    void UseRegistryFile(const QString& path) {
        m_registry.Remove();
        m_registryFile.Remove();
        m_registryFile.Install(path);
    }

    // Each service installed; asking for one that is not throws
    // std::logic_error.
    platform::ScriptedMessageBoxService& Boxes() { return m_boxes.Get("message boxes"); }
    platform::ScriptedMousePointerService& Pointer() { return m_pointer.Get("mouse pointer"); }
    platform::ScriptedEventPumpService& Pump() { return m_pump.Get("event pump"); }
    platform::ScriptedKeyboardService& Keys() { return m_keys.Get("keyboard"); }
    platform::ScriptedFontDialogService& Fonts() { return m_fonts.Get("font dialog"); }
    platform::ScriptedModalShowService& Dialogs() { return m_dialogs.Get("modal dialogs"); }
    platform::ScriptedFileDialogService& Files() { return m_files.Get("file dialog"); }
    platform::ScriptedClipboardService& Clipboard() { return m_clipboard.Get("clipboard"); }
    platform::ScriptedPictureService& Pictures() { return m_pictures.Get("pictures"); }
    platform::ScriptedPrinterService& Printer() { return m_printer.Get("printer"); }
    platform::ScriptedHelpService& Help() { return m_help.Get("help"); }
    platform::ScriptedShellService& Shell() { return m_shell.Get("shell"); }
    platform::ScriptedSpellChecker& SpellChecker() { return m_spell.Get("spell checker"); }
    platform::ScriptedRegistry& Registry() { return m_registry.Get("registry"); }
    platform::FileRegistry& RegistryFile() { return m_registryFile.Get("registry file"); }

  private:
    // One scripted service and the override that makes it the current one;
    // the override ends before the service.
    template <class Scripted, class Override>
    class Slot {
      public:
        template <class... Args>
        void Install(Args&&... args) {
            m_service = std::make_unique<Scripted>(std::forward<Args>(args)...);
            m_override = std::make_unique<Override>(*m_service);
        }
        void Remove() {
            m_override.reset();
            m_service.reset();
        }
        Scripted& Get(const char* name) {
            if (!m_service) {
                throw std::logic_error(std::string("ScriptedPlatform: the ") + name +
                                       " service is not scripted here");
            }
            return *m_service;
        }

      private:
        std::unique_ptr<Scripted> m_service;
        std::unique_ptr<Override> m_override;
    };

    template <class Scripted, class Override>
    static void Install(unsigned services, Service service, Slot<Scripted, Override>& slot) {
        if ((services & service) != 0) {
            slot.Install();
        }
    }

    Slot<platform::ScriptedMessageBoxService, platform::ScopedMessageBoxOverride> m_boxes;
    Slot<platform::ScriptedMousePointerService, platform::ScopedMousePointerOverride> m_pointer;
    Slot<platform::ScriptedEventPumpService, platform::ScopedEventPumpOverride> m_pump;
    Slot<platform::ScriptedKeyboardService, platform::ScopedKeyboardOverride> m_keys;
    Slot<platform::ScriptedFontDialogService, platform::ScopedFontDialogOverride> m_fonts;
    Slot<platform::ScriptedModalShowService, platform::ScopedModalShowOverride> m_dialogs;
    Slot<platform::ScriptedFileDialogService, platform::ScopedFileDialogOverride> m_files;
    Slot<platform::ScriptedClipboardService, platform::ScopedClipboardOverride> m_clipboard;
    Slot<platform::ScriptedPictureService, platform::ScopedPictureOverride> m_pictures;
    std::unique_ptr<QTemporaryDir> m_printerJobs;
    Slot<platform::ScriptedPrinterService, platform::ScopedPrinterOverride> m_printer;
    Slot<platform::ScriptedHelpService, platform::ScopedHelpOverride> m_help;
    Slot<platform::ScriptedShellService, platform::ScopedShellOverride> m_shell;
    Slot<platform::ScriptedSpellChecker, platform::ScopedSpellCheckerOverride> m_spell;
    Slot<platform::ScriptedRegistry, platform::ScopedRegistryOverride> m_registry;
    Slot<platform::FileRegistry, platform::ScopedRegistryOverride> m_registryFile;
};

}  // namespace testcommon
