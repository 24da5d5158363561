/*
 * Prints validation results as a BandedReport whose last column, the error message, wraps. load
 * takes the title from one dataset and the rows from the other, and adds a column for each
 * detail-row number the results carry.
 */
#include "CheckPrintout.h"

#include "store/Dataset.h"

using namespace Qt::StringLiterals;

QStringList CheckPrintout::heads()
{
    return { u"序号"_s, u"状态"_s, u"编号"_s, u"字段名"_s, u"字段值"_s, u"错误信息"_s };
}

QList<double> CheckPrintout::columnWidths()
{
    // Relative widths summing to 186; the error column's 103 is what the detail columns later
    // share out.
    return { 10, 8, 21, 17, 27, 103 };
}

const QList<CheckPrintout::DetailColumn>& CheckPrintout::detailColumns()
{
    static const QList<DetailColumn> columns { { u"code2"_s, u"企业编号"_s }, { u"qe01"_s, u"产品序号"_s },
        { u"qh00"_s, u"项目序号"_s } };
    return columns;
}

CheckPrintout::CheckPrintout()
{
    titleText = u"校验表"_s;
    const QStringList h = heads();
    const QList<double> w = columnWidths();
    for (qsizetype c = 0; c < h.size(); ++c)
        columns.append({ h[c], w[c], Qt::AlignLeft });
    wrapColumn = int(h.size()) - 1;
}

void CheckPrintout::load(store::Dataset& results, store::Dataset& titles)
{
    titles.first();
    setTitle(titles.isEmpty() ? QString() : titles.fieldByName(u"Text"_s).asString());
    QList<int> fields;
    for (const QString& name : heads())
        fields.append(results.fieldIndex(name));
    // A detail row's failure names its row too: without it the rows of one return cannot
    // be told apart.
    if (columns.size() == heads().size()) {
        // Each detail column goes in after the third column, in detailColumns order, 14 wide and
        // taken from the last column, so the total stays 186. With all three present, the error
        // column keeps 61.
        int at = 3;
        for (const DetailColumn& d : detailColumns()) {
            const int index = results.fieldIndex(d.field);
            if (index < 0) continue;
            constexpr double width = 14;
            columns.insert(at, { d.caption, width, Qt::AlignLeft });
            columns.last().width -= width;
            fields.insert(at++, index);
        }
        wrapColumn = int(columns.size()) - 1;
    }
    QList<Row> rows;
    rows.reserve(results.recordCount());
    for (int r = 0; r < results.recordCount(); ++r) {
        const QVariantList v = results.rowAt(r);
        Row row;
        // A heads() name the results lack has index -1 and prints as an empty cell.
        for (int i : fields)
            row.append(i < 0 ? QString() : store::displayText(v.value(i)));
        rows.append(row);
    }
    setRows(std::move(rows));
}
