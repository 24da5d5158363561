/*
 * Sends a Printout to one of three places: the default printer, a print preview or a PDF file.
 * Printer and preview each draw on a high-resolution QPrinter named after the document, and the
 * PDF goes through a PdfFile. All three call the printout's own painting, so every destination
 * shows the same pages. The preview can also save those same pages through toPdf.
 */
#include "PrintOutput.h"

#include "Printout.h"

#include "store/StoreError.h"
#include "widgets/FileDialog.h"
#include "widgets/Services.h"

#include <QAction>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace printOutput {

bool printerReady()
{
    // This only checks that some printer is installed, not which one will be used; with none, the
    // user gets a warning and nothing is drawn.
    if (!QPrinterInfo::availablePrinters().isEmpty()) return true;
    services().warning(noPrinterText(), u"提示"_s);
    return false;
}

bool toPrinter(const Printout& printout, const QString& documentName)
{
    if (!printerReady()) return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName);
    // render returns the page count; 0 means the painter could not start on the printer or nothing
    // was drawn, and either is reported as not printed.
    return printout.render(printer) > 0;
}

void preview(const Printout& printout, const QString& documentName, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(u"打印预览"_s);
    // The preview repaints whenever it asks, so `printout` is captured by reference and must stay
    // alive until the dialog closes, which it does here because the dialog is modal within this
    // call.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
        [&printout](QPrinter* p) { printout.render(*p); });
    // When the dialog has no toolbar child, the PDF action is simply not offered.
    if (auto* bar = dialog.findChild<QToolBar*>()) {
        bar->addSeparator();
        QAction* save = bar->addAction(u"另存为PDF"_s);
        save->setObjectName(u"savePdf"_s);
        QObject::connect(save, &QAction::triggered, &dialog, [&printout, documentName] {
            // toPdf throws store::StoreError on failure, so the whole save runs inside guarded().
            guarded([&] {
                FileDialog file(FileDialog::Mode::Save);
                file.title = u"另存为PDF"_s;
                file.filters = { { u"PDF 文件"_s, { u"*.pdf"_s } } };
                file.defaultExtension = u"pdf"_s;
                file.fileName = documentName + u".pdf"_s;
                // Only a confirmed dialog writes; its chosen name is then used as the target path.
                if (file.execute()) toPdf(printout, file.fileName, documentName);
            });
        });
    }
    services().showModal(&dialog);
}

void toPdf(const Printout& printout, const QString& fileName, const QString& documentName)
{
    // PdfFile's constructor, add and commit may each throw; an uncommitted PdfFile is cancelled in
    // its destructor, so the target is only replaced once commit() succeeds.
    PdfFile file(fileName, documentName);
    file.add(printout);
    file.commit();
}

} // namespace printOutput
