#include "CodePage.h"

#include <QStringDecoder>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include <array>
#include <utility>

namespace store {

namespace {

// The code pages the program reads, with the names Qt's ICU converters know them by.
constexpr std::array<std::pair<int, const char*>, 33> kCodePages { {
    { 437, "IBM437" },
    { 737, "IBM737" },
    { 850, "IBM850" },
    { 852, "IBM852" },
    { 855, "IBM855" },
    { 857, "IBM857" },
    { 860, "IBM860" },
    { 861, "IBM861" },
    { 862, "IBM862" },
    { 863, "IBM863" },
    { 864, "IBM864" },
    { 865, "IBM865" },
    { 866, "IBM866" },
    { 869, "IBM869" },
    { 874, "windows-874" },
    { 932, "Shift_JIS" },
    { 936, "GBK" },
    { 949, "windows-949" },
    { 950, "Big5" },
    { 1250, "windows-1250" },
    { 1251, "windows-1251" },
    { 1252, "windows-1252" },
    { 1253, "windows-1253" },
    { 1254, "windows-1254" },
    { 1255, "windows-1255" },
    { 1256, "windows-1256" },
    { 1257, "windows-1257" },
    { 1258, "windows-1258" },
    { 10000, "macintosh" },
    { 10006, "x-mac-greek" },
    { 10007, "x-mac-cyrillic" },
    { 10029, "x-mac-centraleurroman" },
    { CodePage::Utf8, "UTF-8" },
} };

const char* nameOf(int number)
{
    for (const auto& [n, name] : kCodePages)
        if (n == number) return name;
    return nullptr;
}

bool isDoubleByte(int number)
{
    return number == 932 || number == 936 || number == 949 || number == 950;
}

// 0: no character begins with this byte; 1: a character of its own; 2: the lead of a pair.
int byteClass(int number, unsigned char b)
{
    if (b < 0x80) return 1;
    switch (number) {
    case 936:
        return b == 0x80 ? 1 : b == 0xFF ? 0 : 2; // 0x80 is the euro sign
    case 932:
        if (b >= 0xA1 && b <= 0xDF) return 1; // half-width katakana
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 0;
    default: // 949, 950
        return b >= 0x81 && b <= 0xFE ? 2 : 0;
    }
}

bool isTrail(int number, unsigned char b)
{
    switch (number) {
    case 936:
        return b >= 0x40 && b <= 0xFE && b != 0x7F;
    case 932:
        return b >= 0x40 && b <= 0xFC && b != 0x7F;
    case 949:
        return (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) || (b >= 0x81 && b <= 0xFE);
    default: // 950
        return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
    }
}

bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool isAscii(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

#ifdef Q_OS_WIN
// The system's conversion of whole characters; false when a byte sequence is no character of
// the code page.
bool systemDecode(int number, QByteArrayView bytes, QString& out)
{
    if (bytes.isEmpty()) return true;
    const int n = MultiByteToWideChar(
        UINT(number), MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), nullptr, 0);
    if (n <= 0) return false;
    const qsizetype at = out.size();
    out.resize(at + n);
    MultiByteToWideChar(UINT(number), MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()),
        reinterpret_cast<wchar_t*>(out.data() + at), n);
    return true;
}
#endif

} // namespace

CodePage::CodePage(int number)
    : m_number(number)
#ifndef Q_OS_WIN
    , m_decoder(nameOf(number) ? nameOf(number) : "", QStringConverter::Flag::Stateless)
    , m_encoder(nameOf(number) ? nameOf(number) : "", QStringConverter::Flag::Stateless)
#endif
{
}

bool CodePage::isValid() const
{
    if (!nameOf(m_number)) return false;
#ifdef Q_OS_WIN
    return m_number == Utf8 || IsValidCodePage(UINT(m_number));
#else
    return m_decoder.isValid() && m_encoder.isValid();
#endif
}

bool CodePage::isSupported(int number)
{
    return CodePage(number).isValid();
}

QString CodePage::decode(QByteArrayView bytes, bool* bad)
{
    if (bad) *bad = false;
    if (isAscii(bytes)) return QString::fromLatin1(bytes);
    if (m_number == Utf8) {
        // Qt's own UTF-8 converter, on every system.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = utf8.decode(bytes);
        if (bad) *bad = utf8.hasError();
        return text;
    }

    QString out;
    out.reserve(bytes.size());
    bool marked = false;
    // One run of bytes the code page's structure accepts goes to the converter at a time; the
    // converter alone would swallow a stray lead byte with the byte after it.
    auto convert = [&](QByteArrayView run) {
        if (run.isEmpty()) return;
#ifdef Q_OS_WIN
        if (systemDecode(m_number, run, out)) return;
        // Some character of the run is unassigned: one at a time, each such one as U+FFFD.
        for (qsizetype i = 0; i < run.size();) {
            const qsizetype n
                = isDoubleByte(m_number) && byteClass(m_number, static_cast<unsigned char>(run[i])) == 2 ? 2
                                                                                                         : 1;
            if (!systemDecode(m_number, run.sliced(i, n), out)) {
                out += QChar::ReplacementCharacter;
                marked = true;
            }
            i += n;
        }
#else
        // ICU's converters keep their error mark past resetState(): U+FFFD in the text tells.
        m_decoder.resetState();
        const QString text = m_decoder.decode(run);
        if (text.contains(QChar::ReplacementCharacter)) marked = true;
        out += text;
#endif
    };
    if (!isDoubleByte(m_number)) {
        convert(bytes);
    } else {
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        const qsizetype size = bytes.size();
        qsizetype runStart = 0, i = 0;
        while (i < size) {
            const int cls = byteClass(m_number, data[i]);
            if (cls == 1) {
                ++i;
            } else if (cls == 2 && i + 1 < size && isTrail(m_number, data[i + 1])) {
                i += 2;
            } else {
                convert(bytes.sliced(runStart, i - runStart));
                out += QChar::ReplacementCharacter;
                marked = true;
                runStart = ++i;
            }
        }
        convert(bytes.sliced(runStart));
    }
    if (bad) *bad = marked;
    return out;
}

QByteArray CodePage::encode(QStringView text, bool* lossy)
{
    if (lossy) *lossy = false;
    if (isAscii(text)) return text.toLatin1();
    if (m_number == Utf8) return text.toUtf8();
#ifdef Q_OS_WIN
    // None of these code pages holds a character beyond the BMP, and the system's tables would
    // write one '?' per UTF-16 unit: each such character becomes a single '?' first.
    QString bmp;
    bool beyondBmp = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            if (!beyondBmp) bmp = text.first(i).toString();
            beyondBmp = true;
            bmp += u'?';
            ++i;
        } else if (beyondBmp) {
            bmp += text[i];
        }
    }
    if (beyondBmp) text = bmp;
    // No best fit: a character the code page lacks becomes '?', never a look-alike.
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(
        UINT(m_number), WC_NO_BEST_FIT_CHARS, wide, int(text.size()), nullptr, 0, "?", &usedDefault);
    QByteArray out(n, Qt::Uninitialized);
    WideCharToMultiByte(
        UINT(m_number), WC_NO_BEST_FIT_CHARS, wide, int(text.size()), out.data(), n, "?", &usedDefault);
    if (lossy) *lossy = usedDefault || beyondBmp;
    return out;
#else
    QByteArray out = m_encoder.encode(text);
    if (!m_encoder.hasError()) return out;
    m_encoder = QStringEncoder(nameOf(m_number), QStringConverter::Flag::Stateless);
    if (lossy) *lossy = true;
    // ICU writes each code page's own substitute (0x1A, 0x7F); one character at a time, '?' as
    // Windows writes it.
    out.clear();
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n
            = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        // A fresh converter each time, as the error mark stays.
        QStringEncoder encoder(nameOf(m_number), QStringConverter::Flag::Stateless);
        const QByteArray one = encoder.encode(text.sliced(i, n));
        out += encoder.hasError() ? QByteArray("?") : one;
        i += n;
    }
    return out;
#endif
}

} // namespace store
