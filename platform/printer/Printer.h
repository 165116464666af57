#pragma once

// The printer: a printer dialog that chooses where print jobs go and how
// many copies, and the printer each job is painted on. A job is one QPainter
// session on the printer (begin to end): to a CUPS printer it is one spooled
// job; to a PDF file it is the file.

#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/PlatformExport.h"
#include "platform/ServiceOverride.h"
#include "platform/window/WindowRegistry.h"

class QPrinter;

namespace platform {

class JOTLET_PLATFORM_API IPrinterService {
  public:
    virtual ~IPrinterService() = default;
    // Shows the printer dialog with `copies` as its number of copies: the
    // number chosen, or nothing when the user cancelled. The printer chosen
    // is the one later jobs go to. A dialog that fails throws
    // base::RuntimeError.
    virtual std::optional<int> ShowPrinterDialog(int copies, WindowHandle owner) = 0;
    // The printer the next job is painted on, set to one copy a job.
    virtual QPrinter& PrinterForJob() = 0;
    // True when jobs go to a file, which holds one job only: a caller that
    // wants several copies there puts them all into one job.
    virtual bool PrintsToFile() = 0;
};

// QPrintDialog over one QPrinter (high resolution) kept for as long as the
// service lives, so the printer chosen stays chosen: CUPS printers and
// "Print to File (PDF)".
class JOTLET_PLATFORM_API QtPrinterService final : public IPrinterService {
  public:
    QtPrinterService();
    ~QtPrinterService() override;
    std::optional<int> ShowPrinterDialog(int copies, WindowHandle owner) override;
    QPrinter& PrinterForJob() override;
    bool PrintsToFile() override;

  private:
    std::unique_ptr<QPrinter> m_printer;
};

// For tests: the dialog answers from a queue (a number of copies, or a
// cancel) and logs the copies it was shown with. Without an output file set,
// it acts as a printer whose every job is kept as its own PDF file
// (job-1.pdf, job-2.pdf, ... in `jobFolder`); with one, every job goes to
// that file. Showing the dialog with no answer queued throws
// std::logic_error.
class JOTLET_PLATFORM_API ScriptedPrinterService final : public IPrinterService {
  public:
    explicit ScriptedPrinterService(QString jobFolder);
    ~ScriptedPrinterService() override;
    std::optional<int> ShowPrinterDialog(int copies, WindowHandle owner) override;
    QPrinter& PrinterForJob() override;
    bool PrintsToFile() override { return !outputFile.isEmpty(); }

    void QueueCopies(int copies) { m_answers.push_back(copies); }
    void QueueCancel() { m_answers.push_back(std::nullopt); }
    const std::vector<int>& DialogsShown() const { return m_shown; }
    // The PDF file of every job started so far, in order.
    const std::vector<QString>& Jobs() const { return m_jobs; }

    QString outputFile;

  private:
    QString m_jobFolder;
    std::unique_ptr<QPrinter> m_printer;
    std::deque<std::optional<int>> m_answers;
    std::vector<int> m_shown;
    std::vector<QString> m_jobs;
};

// The current service: the Qt one unless a ScopedPrinterOverride is alive.
JOTLET_PLATFORM_API IPrinterService& Printer();
JOTLET_PLATFORM_API IPrinterService*& PrinterOverrideSlot();
using ScopedPrinterOverride = ScopedServiceOverride<IPrinterService, &PrinterOverrideSlot>;

}  // namespace platform
