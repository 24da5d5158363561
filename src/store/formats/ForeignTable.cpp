/*
 * Creates and opens exchange-format tables by handing each TableFormat to its concrete class, and
 * passes the code-page settings, doubts and read notes through to the shared state in
 * store::formats. rewrite turns a plain list of rows into the pull-style callback that rewriteFrom
 * consumes.
 */
#include "../ForeignTable.h"

#include "../StoreError.h"
#include "DbfTable.h"
#include "ParadoxTable.h"
#include "TextTable.h"

using namespace Qt::StringLiterals;

namespace store {

std::unique_ptr<ForeignTable> ForeignTable::open(const QString& path, TableFormat format)
{
    switch (format) {
    case TableFormat::Dbase:
        return formats::DbfTable::open(path);
    case TableFormat::Text:
        return formats::TextTable::open(path);
    case TableFormat::Paradox:
        return formats::ParadoxTable::open(path);
    case TableFormat::Native:
        break;
    }
    // Native tables, and any format the switch does not return for, end up here as an error.
    throw StoreError(u"表 %1 不是交换格式的表"_s.arg(displayName(path)));
}

// A code page of 0 clears the override. Any other value must be a known code page, or the call
// throws and the current setting stays.
void ForeignTable::setCodePageOverride(int codePage)
{
    formats::setCodePageOverride(codePage);
}

void ForeignTable::rewrite(const QList<QVariantList>& rows)
{
    qsizetype i = 0;
    // rewriteFrom calls this repeatedly. Each call copies the next row into values and returns
    // true, so with two rows it returns true, true, then false.
    rewriteFrom([&](QVariantList& values) {
        if (i == rows.size()) return false;
        values = rows[i++];
        return true;
    });
}

void ForeignTable::setCodePageFor(const QString& path, int codePage)
{
    formats::chooseCodePageFor(path, codePage);
}

int ForeignTable::codePageFor(const QString& path)
{
    return formats::codePageChosenFor(path);
}

QList<CodePageDoubt> ForeignTable::takeCodePageDoubts()
{
    return formats::takeCodePageDoubts();
}

QStringList ForeignTable::takeReadNotes()
{
    return formats::takePublishedNotes();
}

std::unique_ptr<ForeignTable> ForeignTable::create(
    const QString& path, TableFormat format, const TableSchema& schema)
{
    switch (format) {
    case TableFormat::Dbase:
        return formats::DbfTable::create(path, schema);
    case TableFormat::Text:
        return formats::TextTable::create(path, schema);
    case TableFormat::Paradox:
        // If refuseWrite returns rather than throwing, control falls through to Native and reaches
        // the throw below.
        formats::ParadoxTable::refuseWrite(path);
    case TableFormat::Native:
        break;
    }
    throw StoreError(u"表 %1 不是交换格式的表"_s.arg(displayName(path)));
}

} // namespace store
