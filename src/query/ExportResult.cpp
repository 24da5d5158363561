/*
 * Turns an open query answer into a file. exportSchema works out the field list from the dataset
 * and, when a grid is given, from the grid's titles and pixel widths; ExportResult then picks a
 * writer by the file name's extension. Native, text and dBase tables are built in a staging folder
 * and moved over the target, while spreadsheet and CSV files are written to a sibling file and
 * renamed. Saving the print copy also refills the column-head table that the print window reads.
 * TransposeResult rebuilds the transposed table from the source's rows and reopens the given query
 * on it, and every failure reaches the caller as store::StoreError.
 */
#include "ExportResult.h"

#include "store/Query.h"
#include "store/Table.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Table names shared with the print and transpose paths. Exporting to printCopy refills
// columnHeads, and TransposeResult always writes transposed, whose name the SQL it sets repeats.
const QString printCopy = u"query_p.db"_s;
const QString columnHeads = u"bt_p.db"_s;
const QString transposed = u"hljh.db"_s;

constexpr int maxTextSize = 255; // the widest text field any of the table types holds
// The most bytes a dBase field name keeps, counted in GBK, where a Chinese character takes two.
constexpr int dbaseNameBytes = 10;

enum class Target { Native, Dbase, Xlsx, Csv };

Target targetOf(const QString& fileName)
{
    // Backslashes become slashes first so QFileInfo finds the suffix in a Windows-style path. The
    // suffix is compared in upper case, so "Out.Dbf" counts as dBase.
    const QString extension = QFileInfo(QString(fileName).replace(u'\\', u'/')).suffix().toUpper();
    if (extension == "DBF"_L1) return Target::Dbase;
    if (extension == "XLSX"_L1) return Target::Xlsx;
    if (extension == "CSV"_L1) return Target::Csv;
    return Target::Native; // the store's default: .db native, .txt text, no extension .db
}

// The first characters of `name` that fit `bytes` GBK bytes.
QString gbkLeft(const QString& name, int bytes)
{
    QString out;
    // Grows the prefix one character at a time and stops at the first one that would push the GBK
    // length past `bytes`. With 10 bytes, five Chinese characters fit and a sixth is dropped; a
    // budget of zero or less gives an empty string.
    for (qsizetype i = 0; i < name.size(); ++i) {
        // A surrogate pair is taken as one character so it is never split.
        qsizetype n = name[i].isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QString next = out + name.mid(i, n);
        if (store::gbkLength(next) > bytes) break;
        out = next;
        // Skips the low surrogate already taken.
        i += n - 1;
    }
    return out;
}

// dBase keeps at most ten bytes of a field name, and grid headings such as 企业详细名称 or
// 全年产品产值合计 are longer: shorten them, keeping the names distinct.
void fitDbaseNames(QList<store::FieldDef>& fields)
{
    QSet<QString> used;
    for (store::FieldDef& f : fields) {
        QString name = gbkLeft(f.name, dbaseNameBytes);
        // A name that is empty after cutting, or already used (compared in lower case), gets a
        // number: the name is cut shorter to leave room for the digits, and k counts up until the
        // name is free. 全年产品产值合计 and 全年产品产值平均 both cut to 全年产品产 (10 bytes), so the second becomes
        // 全年产品1 (8 + 1 bytes).
        for (int k = 1; name.isEmpty() || used.contains(name.toLower()); ++k) {
            const QString suffix = QString::number(k);
            name = gbkLeft(f.name, dbaseNameBytes - int(suffix.size())) + suffix;
        }
        used.insert(name.toLower());
        f.name = name;
    }
}

// The head table's two fields: rewriteColumnHeads fills 表头文字 with an exported field's name and 列宽度
// with its print width.
store::TableSchema columnHeadSchema()
{
    store::TableSchema schema;
    schema.fields = { { u"表头文字"_s, store::FieldType::Text, 255, 0 },
        { u"列宽度"_s, store::FieldType::SmallInt, 0, 0 } };
    return schema;
}

// Print widths in characters: a text column as wide as the table's (at most 40), a number
// at least 10 and as wide as its longest value, so that no figure runs over its rules.
QList<int> printWidths(const store::Dataset& source, const store::TableSchema& exported)
{
    QList<int> widths;
    QList<int> numbers;
    for (qsizetype i = 0; i < exported.fields.size(); ++i) {
        const store::FieldDef& f = exported.fields[i];
        // A text field starts from its exported size, capped at 40. Size 0, which exportSchema
        // gives every non-text field, starts at 10.
        widths.append(f.size == 0 ? 10 : std::min(f.size, 40));
        if (store::isNumeric(f.type)) numbers.append(int(i));
    }
    if (numbers.isEmpty()) return widths;
    // Only the numeric columns are read, so row[c] is field numbers[c]. A value such as 1234567.89
    // (10 characters) keeps the width at 10; a longer value widens it, up to 40.
    source.forEachRow(
        [&](const QVariantList& row) {
            for (qsizetype c = 0; c < numbers.size(); ++c)
                widths[numbers[c]]
                    = std::max(widths[numbers[c]], std::min(40, int(store::displayText(row[c]).size())));
        },
        numbers);
    return widths;
}

void rewriteColumnHeads(const store::TableSchema& exported, const QList<int>& widths)
{
    // An existing head table is emptied in place; a missing one is created from columnHeadSchema.
    // Either way it is then reopened to be filled.
    if (QFileInfo::exists(store::resolveTablePath(columnHeads))) {
        store::Table heads;
        heads.setTableName(columnHeads);
        heads.emptyTable();
    } else {
        store::Table::createTable(columnHeads, columnHeadSchema());
    }
    store::Table heads;
    heads.setTableName(columnHeads);
    heads.open();
    const int text = heads.fieldByName(u"表头文字"_s).index();
    const int width = heads.fieldByName(u"列宽度"_s).index();
    // One record per exported field, in field order. A field without a width gets 10.
    for (qsizetype i = 0; i < exported.fields.size(); ++i) {
        heads.append();
        heads.setValue(text, exported.fields[i].name);
        heads.setValue(width, widths.value(i, 10));
        heads.post();
    }
    heads.close();
}

// Bytes of the longest text in each wanted field of `source` (0 for the others).
QList<int> longestTexts(const store::Dataset& source, const QList<bool>& wanted)
{
    QList<int> fields;
    for (qsizetype i = 0; i < wanted.size(); ++i)
        if (wanted[i]) fields.append(int(i));
    // Starts every field at 0. Since forEachRow is asked only for the wanted fields, row[c] is
    // field fields[c]; nulls are skipped, so a column holding only nulls stays at 0.
    QList<int> longest(wanted.size(), 0);
    source.forEachRow(
        [&](const QVariantList& row) {
            for (qsizetype c = 0; c < fields.size(); ++c)
                if (!row[c].isNull())
                    longest[fields[c]] = std::max(longest[fields[c]], store::gbkLength(row[c].toString()));
        },
        fields);
    return longest;
}

// Writes the table in a folder of its own beside the target, under the target's name (a
// text table's schema names its table), and moves the finished files over the target's:
// a failure on the way leaves whatever file was there before.
void writeTableFile(
    store::Dataset& source, const store::TableSchema& schema, const QString& fileName, store::TableType type)
{
    const QString path = store::resolveTablePath(fileName);
    const QFileInfo target(path);
    const QString shown = store::displayName(path);
    // Checked before any file is made, so a refusal leaves nothing behind.
    store::requireTableFileClosed(path, u"重建"_s);
    // The staging folder sits beside the target so the later renames stay within one folder tree.
    // QTemporaryDir deletes the folder and whatever is left in it when staging goes out of scope,
    // including after a throw.
    QTemporaryDir staging(target.absolutePath() + u"/.velto-save-XXXXXX"_s);
    if (!staging.isValid()) throw store::StoreError(u"无法建立文件 %1"_s.arg(shown));
    const QString staged = staging.filePath(target.fileName());
    store::Table::createTable(staged, schema, type);
    {
        // Kept in its own block so the table object is destroyed before its files are moved.
        store::Table table;
        table.setTableName(staged);
        table.setTableType(type);
        table.batchAppend(source);
    }
    // The old table's files are removed only once the new table is complete. Each staged file,
    // hidden ones included, is then renamed into the target's folder under its own name.
    if (!store::removeTableFiles(path)) throw store::StoreError(u"无法替换文件 %1"_s.arg(shown));
    const QDir from(staging.path());
    for (const QString& name : from.entryList(QDir::Files | QDir::Hidden))
        if (!QFile::rename(from.filePath(name), target.absoluteDir().filePath(name)))
            throw store::StoreError(u"无法替换文件 %1"_s.arg(shown));
}

// --- spreadsheets -------------------------------------------------------------------------

// The system's and the spreadsheet library's reasons are English: the user is told in
// Chinese, with the file's name.
[[noreturn]] void cannotWrite(const QString& path)
{
    throw store::StoreError(
        u"无法写入文件 %1: 没有写入权限、磁盘已满或文件正被其他程序打开"_s.arg(store::displayName(path)));
}

QString xlsxErrorText(lxw_error error)
{
    // Codes the user can act on get a message of their own; any other code is reported with its
    // number.
    switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return u"内存不足"_s;
    case LXW_ERROR_CREATING_XLSX_FILE:
        return u"无法建立文件，没有写入权限或文件正被其他程序打开"_s;
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return u"无法使用临时文件，临时文件夹不可写或磁盘已满"_s;
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
        return u"有文字超过 Excel 一格的最大长度"_s;
    default:
        return u"写入 Excel 文件出错 (代码 %1)"_s.arg(int(error));
    }
}

QByteArray csvField(const QString& text)
{
    // Quoted only when the text holds a comma, quote or line break, with each inner quote doubled:
    // a"b becomes "a""b". Plain text goes out as bare UTF-8.
    QByteArray bytes = text.toUtf8();
    if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\n') || bytes.contains('\r')) {
        bytes.replace("\"", "\"\"");
        bytes = '"' + bytes + '"';
    }
    return bytes;
}

void writeCsv(store::Dataset& source, const store::TableSchema& schema, const QString& path)
{
    // QSaveFile writes to a temporary file and replaces path only on commit(), so a failure before
    // that leaves any earlier file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) cannotWrite(path);
    // The byte order mark is how spreadsheet programs tell UTF-8 from the local code page.
    QByteArray line = "\xEF\xBB\xBF";
    for (qsizetype i = 0; i < schema.fields.size(); ++i) {
        if (i) line += ',';
        line += csvField(schema.fields[i].name);
    }
    file.write(line + "\r\n");
    // Each line ends in CRLF, like the heading line. row.value(i) gives a null variant past the
    // row's end instead of failing.
    source.forEachRow([&](const QVariantList& row) {
        line.clear();
        for (qsizetype i = 0; i < schema.fields.size(); ++i) {
            if (i) line += ',';
            line += csvField(store::displayText(row.value(i)));
        }
        file.write(line + "\r\n");
    });
    if (!file.commit()) cannotWrite(path);
}

QString sheetName(const QString& path)
{
    // completeBaseName keeps inner dots ("a.b.xlsx" gives "a.b"). Characters Excel forbids in
    // sheet names become underscores, the name is cut to Excel's 31 characters, and an empty name
    // falls back to Sheet1.
    QString name = QFileInfo(path).completeBaseName();
    for (QChar& c : name)
        if (u"[]:*?/\\"_s.contains(c)) c = u'_';
    name = name.left(31);
    return name.isEmpty() ? u"Sheet1"_s : name;
}

struct WorkbookCloser
{
    // Lets the unique_ptr close the workbook if anything throws before the explicit close at the
    // end.
    void operator()(lxw_workbook* wb) const { workbook_close(wb); }
};

void writeXlsx(store::Dataset& source, const store::TableSchema& schema, const QString& path)
{
    const QString shown = store::displayName(path);
    constexpr int maxRows = 1048576;
    constexpr int maxColumns = 16384;
    const int rows = source.recordCount();
    // One sheet row holds the headings, so an answer may have at most maxRows - 1 records.
    if (rows + 1 > maxRows)
        throw store::StoreError(
            u"%1: Excel 工作表最多 %2 行，结果有 %3 行"_s.arg(shown).arg(maxRows - 1).arg(rows));
    if (schema.fields.size() > maxColumns)
        throw store::StoreError(u"%1: Excel 工作表最多 %2 列"_s.arg(shown).arg(maxColumns));

    // Written beside the target and moved over it, so a failure leaves any earlier file.
    const QString temp = path + u".new"_s;
    const QByteArray tempName = QFile::encodeName(temp);
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE; // rows go straight to disk: answers can be large
    std::unique_ptr<lxw_workbook, WorkbookCloser> book(workbook_new_opt(tempName.constData(), &options));
    if (!book) throw store::StoreError(u"无法建立文件 %1"_s.arg(shown));
    lxw_worksheet* sheet = workbook_add_worksheet(book.get(), sheetName(path).toUtf8().constData());
    lxw_format* dateFormat = workbook_add_format(book.get());
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    lxw_format* headFormat = workbook_add_format(book.get());
    format_set_bold(headFormat);

    // Keeps only the first failing write. Later writes still run, and the first error is the one
    // reported.
    lxw_error status = LXW_NO_ERROR;
    auto check = [&](lxw_error e) {
        if (e != LXW_NO_ERROR && status == LXW_NO_ERROR) status = e;
    };
    for (qsizetype c = 0; c < schema.fields.size(); ++c) {
        const store::FieldDef& f = schema.fields[c];
        // Column width in characters: the heading's GBK length, or the field size if larger for
        // text, or 12 for other types. It is capped at 60 and 2 is added, so a 20-byte text field
        // under a 6-byte heading gives 22.
        const int chars = std::max(store::gbkLength(f.name), f.type == store::FieldType::Text ? f.size : 12);
        check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::min(chars, 60) + 2, nullptr));
        check(worksheet_write_string(sheet, 0, lxw_col_t(c), f.name.toUtf8().constData(), headFormat));
    }
    // Row 0 holds the headings, so the first record lands on row 1.
    lxw_row_t sheetRow = 0;
    source.forEachRow([&](const QVariantList& row) {
        ++sheetRow;
        for (qsizetype c = 0; c < schema.fields.size(); ++c) {
            const QVariant v = row.value(c);
            // A null value leaves its cell empty.
            if (v.isNull()) continue;
            const auto col = lxw_col_t(c);
            switch (schema.fields[c].type) {
            case store::FieldType::SmallInt:
            case store::FieldType::Integer:
            case store::FieldType::Float:
                check(worksheet_write_number(sheet, sheetRow, col, v.toDouble(), nullptr));
                break;
            case store::FieldType::Logical:
                check(worksheet_write_boolean(sheet, sheetRow, col, v.toBool(), nullptr));
                break;
            case store::FieldType::Date: {
                const QDate d = v.toDate();
                // Dates are written at midnight and shown through dateFormat. Text, memo and any
                // other type fall to the default branch and are written as display text.
                lxw_datetime dt { d.year(), d.month(), d.day(), 0, 0, 0 };
                check(worksheet_write_datetime(sheet, sheetRow, col, &dt, dateFormat));
                break;
            }
            default:
                check(worksheet_write_string(
                    sheet, sheetRow, col, store::displayText(v).toUtf8().constData(), nullptr));
            }
        }
    });
    // The explicit close is what writes the file; release() keeps the deleter from closing it a
    // second time. A close error counts only when no write failed before it.
    const lxw_error closed = workbook_close(book.release());
    if (status == LXW_NO_ERROR) status = closed;
    if (status != LXW_NO_ERROR) {
        QFile::remove(temp);
        throw store::StoreError(u"无法写入文件 %1: %2"_s.arg(shown, xlsxErrorText(status)));
    }
    // The old file is removed first because QFile::rename does not overwrite an existing file. On
    // any failure the temporary file is deleted.
    if ((QFile::exists(path) && !QFile::remove(path)) || !QFile::rename(temp, path)) {
        QFile::remove(temp);
        throw store::StoreError(u"无法替换文件 %1"_s.arg(shown));
    }
}

// A value of the transposed table, as text.
QString transposedText(const QVariant& value, store::FieldType type, int width)
{
    // Nulls become empty cells. Floats keep up to 15 significant digits, so 0.1 stays 0.1, and
    // dates use the system locale's short format.
    if (value.isNull()) return {};
    switch (type) {
    case store::FieldType::Float:
        return QString::number(value.toDouble(), 'g', 15);
    case store::FieldType::SmallInt:
    case store::FieldType::Integer:
        return QString::number(value.toLongLong());
    case store::FieldType::Date:
        return QLocale::system().toString(value.toDate(), QLocale::ShortFormat);
    case store::FieldType::Memo:
        return gbkLeft(value.toString(), width); // a memo has no size: keep what fits
    default:
        return store::displayText(value);
    }
}

} // namespace

store::TableSchema exportSchema(const store::Dataset& source, const ExportGrid* grid, const QString& fileName)
{
    store::TableSchema schema;
    const QList<store::FieldDef>& fields = source.fieldDefs();
    QList<bool> narrowed(fields.size(), false);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        store::FieldDef def = fields[i];
        // Grid columns match fields by position; fields past the grid's last column keep their own
        // name and size.
        if (grid && i < grid->columns.size()) {
            def.name = grid->columns[i].title;
            // Before any result window was activated there is no character width to divide by.
            if (def.type == store::FieldType::Text && grid->charWidth > 0) {
                // Pixel width divided by character width, truncated and kept within 1..255: 130 px
                // at 8 px a character gives 16.
                def.size
                    = std::clamp(int(std::trunc(double(grid->columns[i].width) / double(grid->charWidth))), 1,
                        maxTextSize);
                // Marked only when the grid made the field smaller than the source's size.
                narrowed[i] = def.size < fields[i].size;
            }
        }
        // Every non-text field leaves with size 0.
        if (def.type != store::FieldType::Text) def.size = 0;
        schema.fields.append(def);
    }
    // A column narrowed on the screen never cuts a value: it is as wide as its longest text.
    if (narrowed.contains(true)) {
        const QList<int> longest = longestTexts(source, narrowed);
        for (qsizetype i = 0; i < fields.size(); ++i)
            if (narrowed[i])
                schema.fields[i].size = std::clamp(longest[i], schema.fields[i].size, maxTextSize);
    }
    // Runs after the grid titles are applied, so the titles are what gets shortened.
    if (targetOf(fileName) == Target::Dbase) fitDbaseNames(schema.fields);
    return schema;
}

void ExportResult(store::Dataset& source, const ExportGrid* grid, const QString& fileName)
{
    if (!source.isOpen()) source.open();
    source.checkBrowseMode();
    // A name kept from an earlier save may point into a folder that is gone.
    const QFileInfo file(store::resolveFilePath(fileName));
    if (!file.absoluteDir().exists())
        throw store::StoreError(u"无法保存文件 %1: 文件夹 %2 不存在"_s.arg(
            store::displayName(file.absoluteFilePath()), QDir::toNativeSeparators(file.absolutePath())));
    const store::TableSchema schema = exportSchema(source, grid, fileName);
    const Target target = targetOf(fileName);
    // Spreadsheet and CSV files go straight to the resolved file path. Tables go through
    // writeTableFile, which resolves the name as a table path.
    if (target == Target::Xlsx || target == Target::Csv) {
        const QString path = store::resolveFilePath(fileName);
        if (target == Target::Xlsx)
            writeXlsx(source, schema, path);
        else
            writeCsv(source, schema, path);
        return;
    }
    writeTableFile(source, schema, fileName,
        target == Target::Dbase ? store::TableType::Dbase : store::TableType::Default);
    // An exact, case-sensitive match with printCopy: "QUERY_P.db" or a path with a folder does not
    // refill the heads.
    if (fileName == printCopy) rewriteColumnHeads(schema, printWidths(source, schema));
}

void TransposeResult(store::Dataset& source, store::Query& answer, const QStringList& names)
{
    if (!source.isOpen()) source.open();
    source.checkBrowseMode();
    const QList<store::FieldDef> fields = source.fieldDefs();
    const int records = source.recordCount();
    // Each record becomes a column, and a table holds only so many.
    if (records + 1 > store::Table::maxFieldCount())
        throw store::StoreError(u"结果有 %1 行，行列交换后每行成为一列，最多只能交换 %2 行。"
                                "请先加上查询条件减少结果的行数，再进行行列交换。"_s.arg(records)
                                    .arg(store::Table::maxFieldCount() - 1));
    // `names` matches fields by position; an empty or missing entry falls back to the field's
    // name.
    QStringList rowNames;
    for (qsizetype j = 0; j < fields.size(); ++j)
        rowNames.append(names.value(j).isEmpty() ? fields[j].name : names.value(j));
    // One width for every column: at least 60, and one more than the widest text field and than
    // the longest row name in GBK bytes. A 100-byte text field gives 101.
    int width = 60;
    for (const store::FieldDef& f : fields)
        if (f.type == store::FieldType::Text && f.size + 1 > width) width = f.size + 1;
    for (const QString& name : rowNames)
        width = std::max(width, store::gbkLength(name) + 1);

    store::TableSchema schema;
    // Column 0 holds the row names; columns 字段1 to 字段N take one source record each.
    schema.fields.append({ u"字段名"_s, store::FieldType::Text, width, 0 });
    for (int i = 1; i <= records; ++i)
        schema.fields.append({ u"字段%1"_s.arg(i), store::FieldType::Text, width, 0 });

    // Cell by cell is the same table as one row per source field; each row is stored once.
    std::vector<QVariantList> rows(size_t(fields.size()), QVariantList(records + 1));
    for (qsizetype j = 0; j < fields.size(); ++j)
        rows[size_t(j)][0] = rowNames[j];
    for (int i = 0; i < records; ++i) {
        // Record i is read once and its values spread down column i + 1 of every row.
        const QVariantList values = source.rowAt(i);
        for (qsizetype j = 0; j < fields.size(); ++j)
            rows[size_t(j)][i + 1] = transposedText(values.value(j), fields[j].type, width);
    }

    store::Table::createTable(transposed, schema);
    {
        // Every source row is already copied into rows before this point, so the source may be
        // answer itself, which is only reopened after the table is closed.
        store::Table table;
        table.setTableName(transposed);
        table.open();
        for (const QVariantList& row : rows) {
            table.append();
            for (int c = 0; c < int(row.size()); ++c)
                table.setValue(c, row[c]);
            table.post();
        }
        table.close();
    }
    // The SQL names the same table as transposed.
    answer.setSql(u"Select * from hljh.db"_s);
    answer.open();
}

QStringList exportFileTypes()
{
    return { u"*.db"_s, u"*.dbf"_s, u"*.txt"_s, u"*.xlsx"_s, u"*.csv"_s };
}
