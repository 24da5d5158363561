/*
 * Holds the two tables a validation printout reads and turns them into a CheckPrintout. printout()
 * opens both tables and loads the rows and title under heading. preview(), print() and
 * printToPdf() each build the printout and close the tables through a scope guard, however output
 * ends.
 */
#include "TF_check_print.h"

#include "print/PrintOutput.h"
#include "store/ScopeGuard.h"

using namespace Qt::StringLiterals;

TF_check_p* F_check_p = nullptr;

TF_check_p::TF_check_p(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(u"F_check_p"_s);
    Table1.setObjectName(u"Table1"_s);
    Table2.setObjectName(u"Table2"_s);
    Table1.setTableName(u"check_p.db"_s);
    Table2.setTableName(u"check_pt.db"_s);
}

TF_check_p::~TF_check_p()
{
    // Clears the global only when it still points here, so destroying another instance leaves it
    // intact.
    if (F_check_p == this) F_check_p = nullptr;
}

void TF_check_p::openTables()
{
    if (!Table1.isOpen()) Table1.open();
    if (!Table2.isOpen()) Table2.open();
}

void TF_check_p::closeTables()
{
    Table1.close();
    Table2.close();
}

CheckPrintout TF_check_p::printout()
{
    openTables();
    CheckPrintout p;
    p.titleText = heading;
    p.load(Table1, Table2);
    return p;
}

void TF_check_p::preview()
{
    // The print tables close however printing ends.
    store::ScopeGuard closer([this] { closeTables(); });
    const CheckPrintout p = printout();
    printOutput::preview(p, heading, this);
}

void TF_check_p::print()
{
    // Returns before a guard exists here; printToPdf closes the tables itself.
    if (!printToFile.isEmpty()) {
        printToPdf(printToFile);
        return;
    }
    // The print tables close however printing ends.
    store::ScopeGuard closer([this] { closeTables(); });
    if (!printOutput::printerReady()) return;
    const CheckPrintout p = printout();
    printOutput::toPrinter(p, heading);
}

void TF_check_p::printToPdf(const QString& fileName)
{
    // The print tables close however printing ends.
    store::ScopeGuard closer([this] { closeTables(); });
    const CheckPrintout p = printout();
    printOutput::toPdf(p, fileName, heading);
}
