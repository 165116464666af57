/*
 * Supplies the QPrinter that jobs print to and asks the user for printer and copies. The Qt
 * service keeps one printer, so what the dialog sets on it is still there when PrinterForJob hands
 * it out. The scripted service takes dialog answers from a queue and prints to PDF files.
 * Printer() picks the service in PrinterOverrideSlot, or the Qt one when it is null.
 */
#include "platform/printer/Printer.h"

#include <QApplication>
#include <QDir>
#include <QPrintDialog>
#include <QPrinter>

#include <stdexcept>

#include "platform/msgbox/MessageBoxService.h"
#include "platform/pump/ModalShow.h"

namespace platform {

QtPrinterService::QtPrinterService() = default;
QtPrinterService::~QtPrinterService() = default;

QPrinter& QtPrinterService::PrinterForJob() {
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    }
    // Clears a count left by an earlier dialog, including one that was cancelled.
    m_printer->setCopyCount(1);
    return *m_printer;
}

std::optional<int> QtPrinterService::ShowPrinterDialog(int copies, WindowHandle owner) {
    QPrinter& printer = PrinterForJob();
    printer.setCopyCount(std::max(copies, 1));
    QWidget* parent = ResolveOwnerWidget(owner);
    // Without a known owner the active window becomes the parent, if there is one.
    QPrintDialog dialog(&printer, parent != nullptr ? parent : QApplication::activeWindow());
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, false);
    if (ModalShow().ShowModal(dialog) != QDialog::Accepted) {
        return std::nullopt;
    }
    const int chosen = std::max(printer.copyCount(), 1);
    // The count goes to the caller as the result and is taken off the printer, so the two are not
    // multiplied.
    printer.setCopyCount(1);
    return chosen;
}

bool QtPrinterService::PrintsToFile() {
    // False until a printer has been created by a dialog or a job.
    return m_printer && !m_printer->outputFileName().isEmpty();
}

ScriptedPrinterService::ScriptedPrinterService(QString jobFolder)
    : m_jobFolder(std::move(jobFolder)) {}

ScriptedPrinterService::~ScriptedPrinterService() = default;

std::optional<int> ScriptedPrinterService::ShowPrinterDialog(int copies, WindowHandle) {
    m_shown.push_back(copies);
    if (m_answers.empty()) {
        throw std::logic_error("ScriptedPrinterService: no answer queued for the printer dialog");
    }
    // A queued empty value plays the part of a cancelled dialog.
    const std::optional<int> answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

QPrinter& ScriptedPrinterService::PrinterForJob() {
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setOutputFormat(QPrinter::PdfFormat);
    }
    // The number counts all jobs, also those sent to outputFile: after one such job the next
    // default name is job-2.pdf.
    const QString file =
        outputFile.isEmpty()
            ? QDir(m_jobFolder).filePath(QStringLiteral("job-%1.pdf").arg(m_jobs.size() + 1))
            : outputFile;
    m_printer->setOutputFileName(file);
    m_printer->setCopyCount(1);
    m_jobs.push_back(file);
    return *m_printer;
}

IPrinterService*& PrinterOverrideSlot() {
    static IPrinterService* slot = nullptr;
    return slot;
}

IPrinterService& Printer() {
    if (IPrinterService* service = PrinterOverrideSlot()) {
        return *service;
    }
    static QtPrinterService qtService;
    return qtService;
}

}  // namespace platform
