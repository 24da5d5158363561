/*
 * Recognises a small subset of SQL condition text and answers, for one row's column values,
 * whether that condition could come out false. `recognise` tokenises the text, and `Parser` builds
 * a tree of `Node` and `Sum` by recursive descent. Literals are read through the engine, and the
 * condition's columns are collected once each, in the order they are first named. `Node::eval`
 * returns the set of outcomes the engine could give (false, true, null), widening to all three
 * whenever a value cannot be followed exactly. `mayFail` only asks whether false is in that set,
 * so an uncertain row always counts as one that may fail.
 */
#include "QuickCondition.h"

#include "store/StoreError.h"

#include <QByteArray>
#include <QSet>
#include <QUtf8StringView>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

enum class Affinity { Text, Numeric, Integer, Real, Blob };

// The engine's rules for the affinity of a declared column type.
Affinity affinityOf(const QString& declared)
{
    // The tests run in a fixed order, so "INT" wins over the others: "FLOATING POINT" contains INT
    // and gives Integer. An empty declared type gives Blob, and something like "DECIMAL(10,2)"
    // falls through to Numeric.
    const QString t = declared.toUpper();
    if (t.contains(u"INT"_s)) return Affinity::Integer;
    if (t.contains(u"CHAR"_s) || t.contains(u"CLOB"_s) || t.contains(u"TEXT"_s)) return Affinity::Text;
    if (t.contains(u"BLOB"_s) || t.trimmed().isEmpty()) return Affinity::Blob;
    if (t.contains(u"REAL"_s) || t.contains(u"FLOA"_s) || t.contains(u"DOUB"_s)) return Affinity::Real;
    return Affinity::Numeric;
}

// `kind` starts as End. `text` holds the spelling of a word, number or symbol, or the contents of
// a text literal with each doubled quote made single.
struct Token
{
    enum Kind { Word, Number, Text, Symbol, End } kind = End;
    QString text; // a text literal unquoted
};

bool isWordStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Plain ASCII words, numbers, single-quoted texts and operators; anything else (quoted
// names, comments, parameters, exponents, blobs) leaves the condition to the engine.
std::optional<QList<Token>> tokens(const QString& s)
{
    QList<Token> out;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            ++i;
        } else if (isWordStart(c)) {
            const qsizetype start = i;
            // Digits are allowed after the first character, so "col2" is one word.
            while (i < s.size() && (isWordStart(s[i]) || isDigit(s[i])))
                ++i;
            out.append({ Token::Word, s.mid(start, i - start) });
        } else if (isDigit(c)) {
            const qsizetype start = i;
            while (i < s.size() && isDigit(s[i]))
                ++i;
            // A number has at most one fractional part, and "1." with no digit after the dot
            // rejects the whole condition.
            if (i < s.size() && s[i] == u'.') {
                ++i;
                if (i >= s.size() || !isDigit(s[i])) return std::nullopt;
                while (i < s.size() && isDigit(s[i]))
                    ++i;
            }
            // A number that runs straight into a letter or a second dot is refused. This covers
            // "1e5" (an exponent), "12abc" and "1.2.3".
            if (i < s.size() && (isWordStart(s[i]) || s[i] == u'.')) return std::nullopt;
            out.append({ Token::Number, s.mid(start, i - start) });
        } else if (c == u'\'') {
            QString text;
            // Scans to the closing quote, turning each '' into one quote: 'it''s' gives it's.
            // Reaching the end of the string with the literal still open rejects the condition.
            for (++i;; ++i) {
                if (i >= s.size()) return std::nullopt;
                if (s[i] == u'\'') {
                    if (i + 1 < s.size() && s[i + 1] == u'\'') {
                        text += u'\'';
                        ++i;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    text += s[i];
                }
            }
            out.append({ Token::Text, text });
        } else {
            // Two-character operators are tried before single ones, so "<=" is one token rather
            // than "<" followed by "=".
            static const QStringList two { u">="_s, u"<="_s, u"<>"_s, u"!="_s, u"=="_s };
            const QString pair = s.mid(i, 2);
            // A comment start leaves the condition to the engine, and so would "/" and "||",
            // because neither is in the symbol set below.
            if (pair == u"--"_s || pair == u"/*"_s) return std::nullopt;
            if (two.contains(pair)) {
                out.append({ Token::Symbol, pair });
                i += 2;
            } else if (QStringView(u"<>=+-*(),").contains(c)) {
                out.append({ Token::Symbol, QString(c) });
                ++i;
            } else {
                return std::nullopt;
            }
        }
    }
    // The trailing End token lets `Parser::peek` clamp to it instead of reading past the list.
    out.append(Token { Token::End, {} });
    return out;
}

// The outcomes a condition can have for a row, as a set: false, true, null. A value the
// condition cannot be sure about gives all three.
using Outcomes = unsigned;
// Each outcome is one bit, so a set of them is an OR of bits. `anything` has all three bits set.
constexpr Outcomes isFalse = 1, isTrue = 2, isNull = 4, anything = 7;

Outcomes outcomeOf(int order, int op);

// Unknown marks a value this code does not follow, such as text, a blob or an overflowed result.
// It is kept apart from Null, which the engine defines exactly.
struct Num
{
    enum Kind { Null, Int, Real, Unknown } kind = Unknown;
    qint64 i = 0;
    double d = 0;
};

// Only stored integers and floats become numbers. A text value in a numeric column becomes Unknown
// whatever it spells.
Num numberOf(const QuickCondition::Value& v)
{
    switch (v.type) {
    case store::ScanValue::Null:
        return { Num::Null };
    case store::ScanValue::Integer:
        return { Num::Int, v.i };
    case store::ScanValue::Float:
        return { Num::Real, 0, v.d };
    default:
        return { Num::Unknown };
    }
}

// Whole numbers up to 2^53 convert to a double exactly, so the comparison is exact.
bool exactDouble(qint64 i)
{
    // 2^53 is 9007199254740992, and every integer in this range survives a round trip through
    // double.
    constexpr qint64 limit = qint64(1) << 53;
    return i >= -limit && i <= limit;
}

// Compares bytes as memcmp does, and a shorter prefix comes first: "ab" against "abc" gives -1.
// When n is 0, memcmp is not called.
int textOrder(const char* a, int aBytes, const QByteArray& b)
{
    const int n = std::min(aBytes, int(b.size()));
    const int c = n > 0 ? std::memcmp(a, b.constData(), size_t(n)) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    return aBytes < b.size() ? -1 : aBytes > b.size() ? 1 : 0;
}

enum Op { Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };

// Turns a three-way order into true or false for `op`. It never yields null, because callers
// settle null operands before they get here.
Outcomes outcomeOf(int order, int op)
{
    bool holds = false;
    switch (op) {
    case Less:
        holds = order < 0;
        break;
    case LessEqual:
        holds = order <= 0;
        break;
    case Greater:
        holds = order > 0;
        break;
    case GreaterEqual:
        holds = order >= 0;
        break;
    case Equal:
        holds = order == 0;
        break;
    case NotEqual:
        holds = order != 0;
        break;
    }
    return holds ? isTrue : isFalse;
}

// Three-valued and/or over every pair of possible outcomes.
Outcomes joinedOutcomes(Outcomes a, Outcomes b, bool conjunction)
{
    // Tries every pair of outcomes both sides could have. With a = null and b = false, "and" gives
    // {false} and "or" gives {null}. With a = anything and b = true, "and" gives all three
    // outcomes.
    Outcomes out = 0;
    for (Outcomes x : { isFalse, isTrue, isNull }) {
        if (!(a & x)) continue;
        for (Outcomes y : { isFalse, isTrue, isNull }) {
            if (!(b & y)) continue;
            if (conjunction)
                out |= (x == isFalse || y == isFalse) ? isFalse
                    : (x == isTrue && y == isTrue)    ? isTrue
                                                      : isNull;
            else
                out |= (x == isTrue || y == isTrue)  ? isTrue
                    : (x == isFalse && y == isFalse) ? isFalse
                                                     : isNull;
        }
    }
    return out;
}

Outcomes negation(Outcomes a)
{
    // Swaps true and false and leaves null as it is, so `anything` stays `anything`.
    return ((a & isFalse) ? isTrue : 0) | ((a & isTrue) ? isFalse : 0) | (a & isNull);
}

// An arithmetic tree over numeric columns and literals. Only Add, Subtract and Multiply are built;
// `left` and `right` are set for those three, and `column` and `value` serve the leaves.
struct Sum
{
    enum Kind { Column, Literal, Add, Subtract, Multiply } kind = Literal;
    int column = -1;
    Num value;
    std::unique_ptr<Sum> left, right;

    Num eval(const QuickCondition::Value* values) const
    {
        switch (kind) {
        case Column:
            return numberOf(values[column]);
        case Literal:
            return value;
        default:
            break;
        }
        const Num a = left->eval(values);
        const Num b = right->eval(values);
        // Unknown is checked before Null, so "unknown + null" stays unknown. That only makes the
        // outcome wider.
        if (a.kind == Num::Unknown || b.kind == Num::Unknown) return {};
        if (a.kind == Num::Null || b.kind == Num::Null) return { Num::Null };
        if (a.kind == Num::Int && b.kind == Num::Int) {
            qint64 r = 0;
            // The GCC/Clang overflow builtins report whether the exact 64-bit result fits in `r`.
            const bool overflow = kind == Add ? __builtin_add_overflow(a.i, b.i, &r)
                : kind == Subtract            ? __builtin_sub_overflow(a.i, b.i, &r)
                                              : __builtin_mul_overflow(a.i, b.i, &r);
            // The engine goes on in floating point; not worth following.
            if (overflow) return {};
            return { Num::Int, r };
        }
        // With one side real, an integer side is widened to double before the operation.
        const double x = a.kind == Num::Int ? double(a.i) : a.d;
        const double y = b.kind == Num::Int ? double(b.i) : b.d;
        const double r = kind == Add ? x + y : kind == Subtract ? x - y : x * y;
        // An infinite or NaN result is not followed and becomes Unknown.
        if (!std::isfinite(r)) return {};
        return { Num::Real, 0, r };
    }
};

// The engine's glob: * any run, ? any one character, [...] a set (^ inverts it, a-b is a
// range, a ] first is a member), everything else itself; by characters, case kept.
template <typename Char>
bool globMatch(const std::vector<char32_t>& p, size_t pi, const Char* s, size_t n, size_t si)
{
    // Walks the pattern left to right and only recurses at a star, trying the rest of the pattern
    // at each later text position.
    while (pi < p.size()) {
        char32_t c = p[pi++];
        if (c == U'*') {
            // Stars and question marks right after a star are folded together, each ? using up one
            // character. "*?x" takes one character, then looks for x anywhere after it.
            while (pi < p.size() && (p[pi] == U'*' || p[pi] == U'?')) {
                if (p[pi] == U'?') {
                    if (si >= n) return false;
                    ++si;
                }
                ++pi;
            }
            // A star at the end of the pattern matches whatever text is left.
            if (pi >= p.size()) return true;
            for (; si < n; ++si)
                if (globMatch(p, pi, s, n, si)) return true;
            return false;
        }
        if (c == U'?') {
            if (si >= n) return false;
            ++si;
            continue;
        }
        if (c == U'[') {
            if (si >= n) return false;
            const char32_t x = s[si++];
            bool seen = false, invert = false;
            char32_t prior = 0;
            // A 0 here means the pattern ended inside the set, which is a non-match at the check
            // below. This is why `Parser` refuses patterns that contain a zero character.
            char32_t c2 = pi < p.size() ? p[pi++] : 0;
            if (c2 == U'^') {
                invert = true;
                c2 = pi < p.size() ? p[pi++] : 0;
            }
            // A "]" right after "[" or "[^" is a member of the set, not its end.
            if (c2 == U']') {
                if (x == U']') seen = true;
                c2 = pi < p.size() ? p[pi++] : 0;
            }
            while (c2 != 0 && c2 != U']') {
                // "-" makes a range only between an earlier member and a following character that
                // is not "]". So in "[-a]" the dash is literal, and after "[a-c" the reset `prior`
                // makes a further dash literal too.
                if (c2 == U'-' && pi < p.size() && p[pi] != U']' && prior > 0) {
                    c2 = p[pi++];
                    if (x >= prior && x <= c2) seen = true;
                    prior = 0;
                } else {
                    if (x == c2) seen = true;
                    prior = c2;
                }
                c2 = pi < p.size() ? p[pi++] : 0;
            }
            // The text character passes when it is in the set and the set is not inverted, or when
            // it is missing and the set is inverted.
            if (c2 == 0 || seen == invert) return false;
            continue;
        }
        if (si >= n || s[si] != c) return false;
        ++si;
    }
    // The match holds only if the pattern has used up the whole text.
    return si >= n;
}

} // namespace

// One node of a recognised condition. Only the fields its `kind` lists are filled: `a` and `b` for
// the logical kinds, `left` and `right` for Compare, `text`, `list` or `pattern` for the text
// kinds.
struct QuickCondition::Node
{
    enum Kind {
        And,
        Or,
        Not,
        Compare,
        TextCompare,
        TextColumns,
        TrimCompare,
        Glob,
        IsNull,
        IsNotNull,
        InList
    } kind
        = Compare;
    int op = 0;
    int column = -1;
    int column2 = -1; // TextColumns
    std::vector<char32_t> pattern; // Glob
    std::unique_ptr<Sum> left, right; // Compare
    QByteArray text; // TextCompare, TrimCompare (UTF-8)
    QSet<QByteArray> list; // InList (UTF-8)
    std::unique_ptr<Node> a, b; // And, Or, Not

    Outcomes eval(const Value* values) const
    {
        switch (kind) {
        case And: {
            const Outcomes x = a->eval(values);
            // If the left side can only be false, "and" is false without evaluating the right
            // side. "or" below does the same when the left side can only be true.
            return x == isFalse ? isFalse : joinedOutcomes(x, b->eval(values), true);
        }
        case Or: {
            const Outcomes x = a->eval(values);
            return x == isTrue ? isTrue : joinedOutcomes(x, b->eval(values), false);
        }
        case Not:
            return negation(a->eval(values));
        case IsNull:
            // IS NULL and IS NOT NULL never give null themselves.
            return values[column].type == store::ScanValue::Null ? isTrue : isFalse;
        case IsNotNull:
            return values[column].type == store::ScanValue::Null ? isFalse : isTrue;
        case InList: {
            const Value& v = values[column];
            // Membership compares exact UTF-8 bytes. A number or blob in the column gives all
            // three outcomes, because its comparison with the text literals is not followed here.
            if (v.type == store::ScanValue::Null) return isNull;
            if (v.type != store::ScanValue::Text) return anything;
            return list.contains(QByteArray::fromRawData(v.text, v.bytes)) ? isTrue : isFalse;
        }
        case TextCompare: {
            const Value& v = values[column];
            if (v.type == store::ScanValue::Null) return isNull;
            if (v.type != store::ScanValue::Text) return anything;
            return outcomeOf(textOrder(v.text, v.bytes, text), op);
        }
        case TrimCompare: {
            const Value& v = values[column];
            switch (v.type) {
            case store::ScanValue::Null:
                return isNull;
            case store::ScanValue::Text: {
                // trim() takes off spaces only.
                const char* from = v.text;
                const char* to = v.text + v.bytes;
                while (from < to && *from == ' ')
                    ++from;
                while (to > from && to[-1] == ' ')
                    --to;
                return outcomeOf(textOrder(from, int(to - from), text), op);
            }
            case store::ScanValue::Integer:
            case store::ScanValue::Float:
                // A number's text is never empty, so it comes after ''.
                return text.isEmpty() ? outcomeOf(1, op) : anything;
            default:
                return anything;
            }
        }
        case TextColumns: {
            const Value& v = values[column];
            const Value& w = values[column2];
            // A null on either side makes the comparison null. Any non-text value on either side
            // leaves it open.
            if (v.type == store::ScanValue::Null || w.type == store::ScanValue::Null) return isNull;
            if (v.type != store::ScanValue::Text || w.type != store::ScanValue::Text) return anything;
            return outcomeOf(textOrder(v.text, v.bytes, QByteArray::fromRawData(w.text, w.bytes)), op);
        }
        case Glob: {
            const Value& v = values[column];
            if (v.type == store::ScanValue::Null) return isNull;
            if (v.type != store::ScanValue::Text) return anything;
            const QByteArrayView bytes(v.text, v.bytes);
            // The engine reads a text up to its first zero byte.
            if (bytes.contains('\0')) return anything;
            const auto* ascii = reinterpret_cast<const unsigned char*>(v.text);
            // An all-ASCII text is matched byte by byte. Otherwise the valid UTF-8 is decoded to
            // code points, so that ? and [...] each consume one character rather than one byte.
            if (std::all_of(ascii, ascii + v.bytes, [](unsigned char ch) { return ch < 0x80; }))
                return globMatch(pattern, 0, ascii, size_t(v.bytes), 0) ? isTrue : isFalse;
            if (!QUtf8StringView(bytes).isValidUtf8()) return anything;
            const QList<uint> wide = QString::fromUtf8(bytes).toUcs4();
            return globMatch(pattern, 0, wide.constData(), size_t(wide.size()), 0) ? isTrue : isFalse;
        }
        case Compare:
            break;
        }
        // A bare column or literal is read directly, and only real arithmetic goes through
        // `Sum::eval`.
        const Num x = left->kind == Sum::Column ? numberOf(values[left->column]) : left->eval(values);
        const Num y = right->kind == Sum::Literal ? right->value
            : right->kind == Sum::Column          ? numberOf(values[right->column])
                                                  : right->eval(values);
        // Null is tested before Unknown, so a null operand gives exactly null even when the other
        // side is unknown.
        if (x.kind == Num::Null || y.kind == Num::Null) return isNull;
        if (x.kind == Num::Unknown || y.kind == Num::Unknown) return anything;
        if (x.kind == Num::Int && y.kind == Num::Int)
            return outcomeOf(x.i < y.i ? -1 : x.i > y.i ? 1 : 0, op);
        // Past 2^53 an integer may not equal its double. For example, 9007199254740993 converts to
        // 9007199254740992.0, so the result is left open.
        if ((x.kind == Num::Int && !exactDouble(x.i)) || (y.kind == Num::Int && !exactDouble(y.i)))
            return anything;
        const double p = x.kind == Num::Int ? double(x.i) : x.d;
        const double q = y.kind == Num::Int ? double(y.i) : y.d;
        return outcomeOf(p < q ? -1 : p > q ? 1 : 0, op);
    }
};

namespace {

using NodePtr = std::unique_ptr<QuickCondition::Node>;
using SumPtr = std::unique_ptr<Sum>;

// A recursive-descent parser over the tokens, with precedence or < and < not < primary <
// predicate. `used` receives each column the condition names, once each, in the order first met.
struct Parser
{
    const QList<Token>& t;
    const QList<QuickCondition::Column>& columns;
    store::DirectSelect& engine;
    std::vector<int>& used;
    qsizetype at = 0;

    // Positions past the end read the final End token.
    const Token& peek(qsizetype ahead = 0) const { return t[std::min(at + ahead, t.size() - 1)]; }
    bool symbol(const QString& s)
    {
        if (peek().kind == Token::Symbol && peek().text == s) {
            ++at;
            return true;
        }
        return false;
    }
    bool isWord(const char* w, qsizetype ahead = 0) const
    {
        // Keywords are matched without regard to case.
        return peek(ahead).kind == Token::Word
            && peek(ahead).text.compare(QLatin1StringView(w), Qt::CaseInsensitive) == 0;
    }
    bool word(const char* w)
    {
        if (!isWord(w)) return false;
        ++at;
        return true;
    }
    // A word names a column when it equals a column name ignoring case. The first such column
    // wins, and -1 means none.
    int columnAt(qsizetype ahead = 0) const
    {
        if (peek(ahead).kind != Token::Word) return -1;
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].name.compare(peek(ahead).text, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
    int column()
    {
        const int c = columnAt();
        if (c < 0) return -1;
        ++at;
        if (std::find(used.begin(), used.end(), c) == used.end()) used.push_back(c);
        return c;
    }
    std::optional<int> comparison()
    {
        // The order of these tries does not matter, because the tokenizer already produced "<="
        // and "<>" as single tokens. "=" and "==" both mean Equal, and "<>" and "!=" both mean
        // NotEqual.
        if (symbol(u"<"_s)) return Less;
        if (symbol(u"<="_s)) return LessEqual;
        if (symbol(u">"_s)) return Greater;
        if (symbol(u">="_s)) return GreaterEqual;
        if (symbol(u"="_s) || symbol(u"=="_s)) return Equal;
        if (symbol(u"<>"_s) || symbol(u"!="_s)) return NotEqual;
        return std::nullopt;
    }

    // The literal as the engine reads it.
    SumPtr literal(const QString& text)
    {
        // The literal's text is evaluated by the engine, so its type and value are the engine's
        // own. Only integer or finite real results are accepted, and anything else rejects the
        // condition.
        const std::optional<QuickCondition::Value> v = engine.constant(text);
        if (!v) return nullptr;
        const Num n = numberOf(*v);
        if (n.kind != Num::Int && n.kind != Num::Real) return nullptr;
        if (n.kind == Num::Real && !std::isfinite(n.d)) return nullptr;
        auto node = std::make_unique<Sum>();
        node->kind = Sum::Literal;
        node->value = n;
        return node;
    }

    SumPtr atom()
    {
        if (peek().kind == Token::Number) return literal(t[at++].text);
        // A minus directly before a number is folded into the literal, as in "-5". A minus before
        // a column is not accepted, because `columnAt` needs a word.
        if (peek().kind == Token::Symbol && peek().text == u"-"_s && peek(1).kind == Token::Number) {
            at += 2;
            return literal(u'-' + t[at - 1].text);
        }
        const int c = columnAt();
        if (c < 0) return nullptr;
        const Affinity a = affinityOf(columns[c].declared);
        // Only columns with Integer, Real or Numeric affinity may take part in arithmetic. Text
        // and Blob columns fail recognition here.
        if (a != Affinity::Integer && a != Affinity::Real && a != Affinity::Numeric) return nullptr;
        column();
        auto node = std::make_unique<Sum>();
        node->kind = Sum::Column;
        node->column = c;
        return node;
    }

    SumPtr arithmetic(SumPtr left, Sum::Kind kind, SumPtr right)
    {
        // A null operand from a failed sub-parse makes the whole expression fail, which ends
        // recognition.
        if (!left || !right) return nullptr;
        auto node = std::make_unique<Sum>();
        node->kind = kind;
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    // "*" binds tighter than "+" and "-", and all three associate left: a-b-c parses as (a-b)-c.
    SumPtr term()
    {
        SumPtr n = atom();
        while (n && symbol(u"*"_s))
            n = arithmetic(std::move(n), Sum::Multiply, atom());
        return n;
    }

    SumPtr sum()
    {
        SumPtr n = term();
        while (n) {
            if (symbol(u"+"_s))
                n = arithmetic(std::move(n), Sum::Add, term());
            else if (symbol(u"-"_s))
                n = arithmetic(std::move(n), Sum::Subtract, term());
            else
                break;
        }
        return n;
    }

    NodePtr node(QuickCondition::Node::Kind kind, int c = -1)
    {
        auto n = std::make_unique<QuickCondition::Node>();
        n->kind = kind;
        n->column = c;
        return n;
    }

    NodePtr predicate()
    {
        using N = QuickCondition::Node;
        // Only the form trim(column) <op> 'text' is recognised, and trim is spelt in any case.
        if (isWord("trim") && peek(1).kind == Token::Symbol && peek(1).text == u"("_s && columnAt(2) >= 0) {
            at += 2;
            const int c = column();
            if (!symbol(u")"_s)) return nullptr;
            const std::optional<int> op = comparison();
            if (!op || peek().kind != Token::Text) return nullptr;
            NodePtr n = node(N::TrimCompare, c);
            n->op = *op;
            n->text = t[at++].text.toUtf8();
            return n;
        }
        const int c = columnAt();
        // "column is null" and "column is not null" are accepted, and anything else after "is"
        // fails.
        if (c >= 0 && isWord("is", 1)) {
            column();
            ++at; // is
            const bool negated = word("not");
            if (!word("null")) return nullptr;
            return node(negated ? N::IsNotNull : N::IsNull, c);
        }
        // A column with Text affinity takes only the text forms (in, between, comparisons), while
        // glob below accepts a column of any affinity.
        const bool text = c >= 0 && affinityOf(columns[c].declared) == Affinity::Text;
        // The list may hold text literals only. "x not in (...)" is not matched here and falls
        // through to a failed comparison, but "not x in (...)" parses through `unary`.
        if (text && isWord("in", 1)) {
            column();
            ++at;
            if (!symbol(u"("_s)) return nullptr;
            NodePtr n = node(N::InList, c);
            do {
                if (peek().kind != Token::Text) return nullptr;
                n->list.insert(t[at++].text.toUtf8());
            } while (symbol(u","_s));
            if (!symbol(u")"_s)) return nullptr;
            return n;
        }
        if (c >= 0 && isWord("glob", 1) && peek(2).kind == Token::Text) {
            column();
            ++at;
            NodePtr n = node(N::Glob, c);
            const QList<uint> p = t[at++].text.toUcs4();
            // A zero code point would read as the end of a set in `globMatch`, so such patterns
            // are refused.
            if (p.contains(0u)) return nullptr;
            n->pattern.assign(p.cbegin(), p.cend());
            return n;
        }
        // `column()` moves `at` onto "between", so the two literals sit at at+1 and at+3, and at
        // += 4 moves past the second one.
        if (text && isWord("between", 1) && peek(2).kind == Token::Text && isWord("and", 3)
            && peek(4).kind == Token::Text) {
            // x between a and b is x>=a and x<=b.
            column();
            NodePtr low = node(N::TextCompare, c);
            low->op = GreaterEqual;
            low->text = t[at + 1].text.toUtf8();
            NodePtr high = node(N::TextCompare, c);
            high->op = LessEqual;
            high->text = t[at + 3].text.toUtf8();
            at += 4;
            return joined(std::move(low), N::And, std::move(high));
        }
        // A text column is compared either with another Text-affinity column or with a text
        // literal. A number on the right fails recognition.
        if (text) {
            column();
            const std::optional<int> op = comparison();
            if (!op) return nullptr;
            const int other = columnAt();
            if (other >= 0 && affinityOf(columns[other].declared) == Affinity::Text) {
                column();
                NodePtr n = node(N::TextColumns, c);
                n->column2 = other;
                n->op = *op;
                return n;
            }
            if (peek().kind != Token::Text) return nullptr;
            NodePtr n = node(N::TextCompare, c);
            n->op = *op;
            n->text = t[at++].text.toUtf8();
            return n;
        }
        // Any other predicate has to be "sum <op> sum" over numeric columns and literals.
        SumPtr left = sum();
        if (!left) return nullptr;
        const std::optional<int> op = comparison();
        if (!op) return nullptr;
        SumPtr right = sum();
        if (!right) return nullptr;
        NodePtr n = node(N::Compare);
        n->op = *op;
        n->left = std::move(left);
        n->right = std::move(right);
        return n;
    }

    NodePtr primary()
    {
        if (symbol(u"("_s)) {
            NodePtr n = disjunction();
            if (!n || !symbol(u")"_s)) return nullptr;
            return n;
        }
        return predicate();
    }

    NodePtr unary()
    {
        // NOT applies to the next unary only, so "not a and b" means (not a) and b.
        if (word("not")) {
            NodePtr inner = unary();
            if (!inner) return nullptr;
            NodePtr n = node(QuickCondition::Node::Not);
            n->a = std::move(inner);
            return n;
        }
        return primary();
    }

    NodePtr joined(NodePtr left, QuickCondition::Node::Kind kind, NodePtr right)
    {
        if (!left || !right) return nullptr;
        NodePtr n = node(kind);
        n->a = std::move(left);
        n->b = std::move(right);
        return n;
    }

    NodePtr conjunction()
    {
        NodePtr n = unary();
        // AND chains associate left. `joined` returns null as soon as either side fails.
        while (n && word("and"))
            n = joined(std::move(n), QuickCondition::Node::And, unary());
        return n;
    }

    NodePtr disjunction()
    {
        NodePtr n = conjunction();
        while (n && word("or"))
            n = joined(std::move(n), QuickCondition::Node::Or, conjunction());
        return n;
    }
};

} // namespace

std::optional<QuickCondition> QuickCondition::recognise(
    const QString& condition, const QList<Column>& columns, store::DirectSelect& engine)
{
    // The tokens must parse as one complete condition. Any leftover token, such as an extra ")",
    // leaves the position short of End and the condition unrecognised.
    const std::optional<QList<Token>> t = tokens(condition);
    if (!t) return std::nullopt;
    QuickCondition q;
    Parser p { *t, columns, engine, q.m_columns };
    NodePtr root = p.disjunction();
    if (!root || p.peek().kind != Token::End) return std::nullopt;
    q.m_root = std::move(root);
    return q;
}

bool QuickCondition::mayFail(const Value* values) const
{
    // The answer is true whenever false is a possible outcome, including a row left open as
    // `anything`. It is false for a row whose only outcomes are true, null, or both.
    return (m_root->eval(values) & isFalse) != 0;
}
