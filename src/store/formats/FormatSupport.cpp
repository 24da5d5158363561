/*
 * Holds the helpers shared by the exchange formats. A TextCodec decodes and encodes text for one
 * code page and remembers whether any bytes failed to decode. Code-page choices live in file-level
 * globals: a process-wide override, per-file choices keyed by a normalised path, and queues of
 * code-page doubts and read notes that callers drain with the take functions. ReadNotes gathers
 * per-field problems while a table is read and publishes them as notes. The rest writes files
 * durably, formats and parses the fixed-width number text that the formats store, and turns day
 * ordinals and milliseconds into dates and times.
 */
#include "FormatSupport.h"

#include "../FieldDef.h"
#include "../FileSync.h"
#include "../StoreError.h"
#include "../TablePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

using namespace Qt::StringLiterals;

namespace store::formats {

namespace {

// 0 means there is no override. Only setCodePageOverride changes it, and it accepts only 0 or a
// known code page.
int g_codePageOverride = 0;
QHash<QString, int> g_chosenCodePages;
QList<CodePageDoubt> g_doubts;
QStringList g_notes;
// Caps both queues. Once the cap is reached, new doubts are dropped, while notes drop their oldest
// entries to make room.
constexpr qsizetype MaxNotes = 200;
// How many record numbers one note lists by number. Rows beyond this are only counted.
constexpr qsizetype RowsNamed = 10;

} // namespace

// An unknown code page falls back to GBK for decoding. The error message shows the decoder's
// number after that fallback.
TextCodec::TextCodec(int codePage)
    : m_decoder(isKnownCodePage(codePage) ? codePage : CodePage::Gbk)
{
    if (!m_decoder.isValid() || !m_encoder.isValid())
        throw StoreError(u"本机不支持代码页 %1，无法读写交换格式的表"_s.arg(m_decoder.number()));
}

// m_marked is set on the first bad byte and nothing here clears it. It therefore tells whether any
// text decoded through this codec so far was damaged.
QString TextCodec::decode(const char* data, qsizetype size)
{
    bool bad = false;
    QString text = m_decoder.decode(QByteArrayView(data, size), &bad);
    if (bad) m_marked = true;
    return text;
}

QByteArray TextCodec::encode(const QString& text)
{
    return m_encoder.encode(text);
}

// Maps a dBase language-driver byte to a code page number, and several bytes can share one page.
// For example, 0x7A, the byte DbfTable writes, gives 936. An unlisted byte gives 0, which leaves
// the choice to the caller.
int codePageOfDbaseMark(quint8 mark)
{
    switch (mark) {
    case 0x01:
    case 0x09:
    case 0x0B:
    case 0x0D:
    case 0x0F:
    case 0x11:
    case 0x15:
    case 0x18:
    case 0x19:
    case 0x1B:
        return 437;
    case 0x02:
    case 0x0A:
    case 0x0E:
    case 0x10:
    case 0x12:
    case 0x14:
    case 0x16:
    case 0x1A:
    case 0x1D:
    case 0x25:
    case 0x37:
        return 850;
    case 0x03:
    case 0x57:
    case 0x58:
    case 0x59:
        return 1252;
    case 0x04:
        return 10000;
    case 0x08:
    case 0x17:
    case 0x66:
        return 865;
    case 0x13:
    case 0x7B:
        return 932;
    case 0x1C:
    case 0x6C:
        return 863;
    case 0x1F:
    case 0x22:
    case 0x23:
    case 0x40:
    case 0x64:
    case 0x87:
        return 852;
    case 0x24:
        return 860;
    case 0x26:
    case 0x65:
        return 866;
    case 0x4D:
    case 0x7A:
        return 936;
    case 0x4E:
    case 0x79:
        return 949;
    case 0x4F:
    case 0x78:
        return 950;
    case 0x50:
    case 0x7C:
        return 874;
    case 0x67:
        return 861;
    case 0x6A:
    case 0x86:
        return 737;
    case 0x6B:
    case 0x88:
        return 857;
    case 0x7D:
        return 1255;
    case 0x7E:
        return 1256;
    case 0x96:
        return 10007;
    case 0x97:
        return 10029;
    case 0x98:
        return 10006;
    case 0xC8:
        return 1250;
    case 0xC9:
        return 1251;
    case 0xCA:
        return 1254;
    case 0xCB:
        return 1253;
    case 0xCC:
        return 1257;
    case 0xF0: // python-dbf and others that write UTF-8 tables
        return CodePage::Utf8;
    default:
        return 0;
    }
}

bool isKnownCodePage(int codePage)
{
    return CodePage::isSupported(codePage);
}

int codePageOverride()
{
    return g_codePageOverride;
}

void setCodePageOverride(int codePage)
{
    if (codePage != 0 && !isKnownCodePage(codePage)) throw StoreError(u"不支持代码页 %1"_s.arg(codePage));
    g_codePageOverride = codePage;
}

namespace {

// One key per file however its name was written; NTFS matches names without regard to case.
QString fileKey(const QString& path)
{
    // cleanPath folds "." and ".." away, so "d/./t.dbf" and "d/x/../t.dbf" give the same key as
    // "d/t.dbf".
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
#ifdef Q_OS_WIN
    return absolute.toCaseFolded();
#else
    return absolute;
#endif
}

} // namespace

int codePageChosenFor(const QString& path)
{
    // The isEmpty test skips building the absolute path when no file has a choice. A path with no
    // entry gives 0.
    return g_chosenCodePages.isEmpty() ? 0 : g_chosenCodePages.value(fileKey(path));
}

void chooseCodePageFor(const QString& path, int codePage)
{
    // Choosing 0 forgets the file's choice instead of storing it.
    if (codePage == 0) {
        g_chosenCodePages.remove(fileKey(path));
        return;
    }
    if (!isKnownCodePage(codePage)) throw StoreError(u"不支持代码页 %1"_s.arg(codePage));
    g_chosenCodePages.insert(fileKey(path), codePage);
}

void publishCodePageDoubt(const QString& path, int codePage, bool declared)
{
    // Doubts are matched on the absolute path and the code page, so a repeated doubt keeps the
    // declared flag of the first one.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (const CodePageDoubt& d : std::as_const(g_doubts))
        if (d.path == absolute && d.codePage == codePage) return;
    if (g_doubts.size() < MaxNotes) g_doubts.append({ absolute, codePage, declared });
}

QList<CodePageDoubt> takeCodePageDoubts()
{
    // Hands the queue to the caller and leaves it empty, so each doubt is reported once.
    return std::exchange(g_doubts, {});
}

void publishNote(const QString& note)
{
    g_notes.append(note);
    // Keeps only the newest MaxNotes notes. Adding note 201 removes the oldest one.
    if (g_notes.size() > MaxNotes) g_notes.remove(0, g_notes.size() - MaxNotes);
}

QStringList takePublishedNotes()
{
    return std::exchange(g_notes, {});
}

// One entry exists per kind and field. A recno equal to the last one counted is ignored, so
// several problems in one record count once. For example, recnos 3, 3, 5 give count 2 and rows [3,
// 5]. count keeps rising after rows stops at RowsNamed.
void ReadNotes::add(Kind kind, const QString& field, qint64 recno)
{
    Entry* entry = nullptr;
    for (Entry& e : m_entries)
        if (e.kind == kind && e.field == field) entry = &e;
    if (!entry) {
        m_entries.append({ kind, field, {}, 0 });
        entry = &m_entries.last();
    }
    if (entry->rows.isEmpty() || entry->rows.last() != recno) {
        ++entry->count;
        if (entry->rows.size() < RowsNamed) entry->rows.append(recno);
    }
}

bool ReadNotes::hasUndecodable() const
{
    for (const Entry& e : m_entries)
        if (e.kind == Undecodable) return true;
    return false;
}

// Writes one note per entry. With 12 affected rows, the note lists the first 10 and adds "等 12 行".
// Any kind other than InvalidDate is worded as a decoding failure. Entries are cleared afterwards,
// so a second call publishes nothing new.
void ReadNotes::publish(const QString& table, int codePage)
{
    for (const Entry& e : std::as_const(m_entries)) {
        QStringList rows;
        for (qint64 r : e.rows)
            rows.append(QString::number(r));
        QString where = u"第 %1 行"_s.arg(rows.join(u'、'));
        if (e.count > e.rows.size()) where += u"等 %1 行"_s.arg(e.count);
        if (e.kind == InvalidDate)
            publishNote(u"%1 %2的字段 %3 不是有效日期，按空值读出"_s.arg(table, where, e.field));
        else
            publishNote(
                u"%1 %2的字段 %3 有不能按代码页 %4 解码的字节，已标为 \uFFFD"_s.arg(table, where, e.field)
                    .arg(codePage));
    }
    m_entries.clear();
}

QString companionPath(const QString& tablePath, const QString& extension)
{
    // completeBaseName keeps inner dots, so "a.b.dbf" gives the stem "a.b.".
    const QFileInfo info(tablePath);
    const QString stem = info.path() + u'/' + info.completeBaseName() + u'.';
    const QString found = resolveFilePath(stem + extension);
    if (QFileInfo::exists(found)) return found;
    const QString suffix = info.suffix();
    // The new extension is upper case only when the table's suffix has letters and all of them are
    // upper case. "T.DBF" gives "T.DBT", while "t.Dbf" and a suffix of only digits give lower
    // case.
    const bool upper = !suffix.isEmpty() && suffix == suffix.toUpper() && suffix != suffix.toLower();
    return stem + (upper ? extension.toUpper() : extension.toLower());
}

void throwIoError(const QString& table, const QFileDevice& file)
{
    throw StoreError(u"写入表 %1 失败: %2"_s.arg(table, file.errorString()));
}

void syncToDisk(QFileDevice& file, const QString& table)
{
    // The message reads errno, so it relies on the failed flush leaving errno set.
    if (!fileSync::flushToDisk(file))
        throw StoreError(u"写入表 %1 失败: %2"_s.arg(table, QString::fromLocal8Bit(std::strerror(errno))));
}

void syncDirectory(const QString& dirPath)
{
    fileSync::syncDirectory(dirPath);
}

// QSaveFile writes to a temporary file. The data is synced before commit puts it in place of path,
// and the directory is then synced so the replacement itself reaches the disk. Any failed step
// throws before commit, so the old file stays as it was.
void replaceFile(const QString& path, const QByteArray& data, const QString& table)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throwIoError(table, file);
    if (file.write(data) != data.size()) throwIoError(table, file);
    syncToDisk(file, table);
    if (!file.commit()) throwIoError(table, file);
    syncDirectory(QFileInfo(path).absolutePath());
}

namespace {

// Large enough for any double in fixed notation (309 digits and the sign).
constexpr int NumberBuffer = 400;

QByteArray chars(const char* begin, const char* end)
{
    return QByteArray(begin, qsizetype(end - begin));
}

// "1.50000e+00" -> "1.5e+00"; "2.000" -> "2".
QByteArray stripZeros(QByteArray text)
{
    // Zeros are stripped only when the mantissa has a point, so "100" and "1e+05" stay as they
    // are, while "2.50" becomes "2.5".
    const qsizetype exponent = text.indexOf('e');
    QByteArray mantissa = exponent < 0 ? text : text.left(exponent);
    const QByteArray tail = exponent < 0 ? QByteArray() : text.mid(exponent);
    if (mantissa.contains('.')) {
        while (mantissa.endsWith('0'))
            mantissa.chop(1);
        if (mantissa.endsWith('.')) mantissa.chop(1);
    }
    return mantissa + tail;
}

} // namespace

QByteArray shortestNumber(double value)
{
    char buffer[NumberBuffer];
    // to_chars with no format gives the shortest text that reads back to the same double.
    // NumberBuffer is large enough for any double, so the result is not checked.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return chars(buffer, r.ptr);
}

// Writes exactly `decimals` places. If the text would not fit in the buffer, it falls back to the
// shortest form.
QByteArray fixedNumber(double value, int decimals)
{
    char buffer[NumberBuffer];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return shortestNumber(value);
    return chars(buffer, r.ptr);
}

// Gives the shortest fixed-notation text that reads back exactly. For example, 0.1 gives "0.1" and
// 1e20 gives twenty-one digits with no exponent.
QByteArray shortestFixedNumber(double value)
{
    char buffer[NumberBuffer];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (r.ec != std::errc()) return shortestNumber(value);
    return chars(buffer, r.ptr);
}

// Precision counts the digits after the point, so `digits` significant digits need digits - 1.
// With 15, 1.5 becomes "1.50000000000000e+00" and then "1.5e+00".
QByteArray scientificNumber(double value, int digits)
{
    char buffer[NumberBuffer];
    const auto r = std::to_chars(
        buffer, buffer + sizeof buffer, value, std::chars_format::scientific, std::max(digits - 1, 0));
    return stripZeros(chars(buffer, r.ptr));
}

QByteArray significantFixedNumber(double value, int digits)
{
    // Zero, infinity and NaN go straight to shortestFixedNumber, because log10 of zero or infinity
    // would give no usable magnitude.
    if (value == 0 || !std::isfinite(value)) return shortestFixedNumber(value);
    const int magnitude = int(std::floor(std::log10(std::fabs(value))));
    // For 123.456 with 15 digits, the magnitude is 2 and the decimals are 12, which gives
    // "123.456000000000" and, after stripping, "123.456". The clamp gives values of 1e15 and more
    // no decimals.
    const int decimals = std::clamp(digits - 1 - magnitude, 0, 340);
    return stripZeros(fixedNumber(value, decimals));
}

// Strips spaces, tabs and NULs from both ends, since fixed-width fields pad with these.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\0'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\0'))
        text.remove_suffix(1);
    return text;
}

std::optional<double> parseDouble(std::string_view text)
{
    text = trimmed(text);
    // from_chars rejects a leading '+', so it is removed here first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must parse. "12abc" fails, and infinity or NaN give no value.
    if (r.ec == std::errc() && r.ptr == text.data() + text.size())
        return std::isfinite(value) ? std::optional(value) : std::nullopt;
    // Retries with a comma read as the decimal point, so "3,5" gives 3.5. This only happens for
    // text shorter than 64 bytes, which is the size of the copy buffer.
    if (text.find(',') != std::string_view::npos && text.size() < 64) {
        char buffer[64];
        std::memcpy(buffer, text.data(), text.size());
        for (size_t i = 0; i < text.size(); ++i)
            if (buffer[i] == ',') buffer[i] = '.';
        r = std::from_chars(buffer, buffer + text.size(), value);
        if (r.ec == std::errc() && r.ptr == buffer + text.size() && std::isfinite(value)) return value;
    }
    return std::nullopt;
}

std::optional<qint64> parseInteger(std::string_view text)
{
    text = trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    qint64 value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing text fails, and so does a value outside qint64, because from_chars then reports out
    // of range.
    if (r.ec == std::errc() && r.ptr == text.data() + text.size()) return value;
    return std::nullopt;
}

// Appends _2, _3 and so on until a name is free. If "N" and "N_2" are taken, the result is "N_3".
QString distinctName(const TableSchema& schema, const QString& name)
{
    if (schema.fieldIndex(name) < 0) return name;
    int n = 2;
    while (schema.fieldIndex(name + u'_' + QString::number(n)) >= 0)
        ++n;
    return name + u'_' + QString::number(n);
}

// Reads 8 bytes as a big-endian word. If the top bit is set, it is cleared; otherwise every bit is
// inverted. This undoes an encoding in which the bytes sort in the same order as the values.
double sortableDouble(const unsigned char* p)
{
    quint64 bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = bits << 8 | p[i];
    bits = (bits & 0x8000000000000000ull) ? bits ^ 0x8000000000000000ull : ~bits;
    return std::bit_cast<double>(bits);
}

// An ordinal of 1 gives 1 + 1721425 = 1721426, which is 0001-01-01.
QDate dateFromOrdinal(qint64 ordinal)
{
    // Julian day 1721426 is 0001-01-01 in the proleptic Gregorian calendar.
    return QDate::fromJulianDay(ordinal + 1721425);
}

QString timeText(qint64 ms)
{
    // Only milliseconds within one day are accepted. For example, 3723000 gives 3723 seconds,
    // which is "01:02:03".
    if (ms < 0 || ms >= 86400000) return {};
    const qint64 s = ms / 1000;
    return u"%1:%2:%3"_s.arg(s / 3600, 2, 10, QChar(u'0'))
        .arg(s / 60 % 60, 2, 10, QChar(u'0'))
        .arg(s % 60, 2, 10, QChar(u'0'));
}

QString timestampText(const QDate& date, qint64 ms)
{
    const QString time = timeText(ms);
    // The result is empty unless the date is valid and the time is within the day.
    if (!date.isValid() || time.isEmpty()) return {};
    return date.toString(u"yyyy-MM-dd "_s) + time;
}

} // namespace store::formats
