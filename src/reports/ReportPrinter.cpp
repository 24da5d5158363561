/*
 * Prints one report item into a ReportOutput. print() chooses by the item's key and, where needed,
 * first fills the form's source table from query results. It then opens the form, passes it to the
 * output and closes it. Forms are created on first use and kept; dqy serves both the revenue list
 * and the listed-company list under different titles. Generic items print their own table in the
 * results layout.
 */
#include "ReportPrinter.h"

#include "ReportSummaries.h"
#include "store/ScopeGuard.h"

#include "print/CheckPrintout.h"
#include "print/Printout.h"

using namespace Qt::StringLiterals;

ReportOutput::~ReportOutput() = default;

void PdfOutput::output(const Printout& printout, const QString&)
{
    // PdfOutput gathers every printout it is given into one file.
    m_file.add(printout);
}

ReportPrinter::ReportPrinter() = default;
ReportPrinter::~ReportPrinter() = default;

namespace {

// Creates the form on the first call and returns the same one afterwards.
template <typename T> T& made(std::unique_ptr<T>& form)
{
    if (!form) form = std::make_unique<T>();
    return *form;
}

} // namespace

TF_dqy_p& ReportPrinter::dqy()
{
    return made(m_dqy);
}

TF_fwqy_p& ReportPrinter::fwqy()
{
    return made(m_fwqy);
}

TF_gjwsb_p& ReportPrinter::gjwsb()
{
    return made(m_gjwsb);
}

TF_gjhz_p& ReportPrinter::gjhz()
{
    return made(m_gjhz);
}

TF_qyhz_p& ReportPrinter::qyhz()
{
    return made(m_qyhz);
}

bool ReportPrinter::print(const ReportItem& item, ReportOutput& output)
{
    using namespace reportSummaries;
    switch (reportKeyOf(item.reportP)) {
    case ReportKey::Generic:
        printResults(item, output);
        return true;
    case ReportKey::Gjwsb:
        printForm(gjwsb(), output, gjwsb().titleText);
        return true;
    case ReportKey::Gjhz:
        fillNationalSummary();
        printForm(gjhz(), output, gjhz().titleText);
        return true;
    case ReportKey::Kfqhz:
        fillEnterpriseSummary();
        printForm(qyhz(), output, qyhz().titleText);
        return true;
    case ReportKey::Dqy:
        fillEnterpriseList(EnterpriseList::Revenue);
        dqy().setTitle(u"2012年国家高新技术产业开发区(区外)企业总收入亿元以上清单"_s);
        printForm(dqy(), output, dqy().pageHeader);
        return true;
    case ReportKey::Fwqy:
        fillServiceList();
        printForm(fwqy(), output, fwqy().pageHeader);
        return true;
    case ReportKey::Shqy:
        fillEnterpriseList(EnterpriseList::Listed);
        dqy().setTitle(u"2012年上市企业清单"_s);
        printForm(dqy(), output, dqy().pageHeader);
        return true;
    // Keys with no printing here return false.
    default:
        return false;
    }
}

void ReportPrinter::printForm(ReportForm& form, ReportOutput& output, const QString& documentName)
{
    form.open();
    // The form is closed even if the output throws.
    store::ScopeGuard closer([&form] { form.close(); });
    output.output(form, documentName);
}

// A table in the results-table layout, printed as the validation results are, under the
// item's name.
void ReportPrinter::printResults(const ReportItem& item, ReportOutput& output)
{
    store::Table titles;
    titles.setTableName(u"check_pt.db"_s);
    titles.open();
    titles.first();
    // The first row of check_pt.db carries the title: a new row on an empty table, otherwise the
    // first row edited, posted before printout.load reads it.
    if (titles.isEmpty())
        titles.append();
    else
        titles.edit();
    titles.fieldByName(u"Text"_s).setValue(item.name);
    titles.post();

    store::Table results;
    // For a generic item report_p names the table to print.
    results.setTableName(item.reportP);
    results.open();
    CheckPrintout printout;
    printout.load(results, titles);
    output.output(printout, item.name);
}
