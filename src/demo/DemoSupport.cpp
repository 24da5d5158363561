/*
 * Shared helpers for the demo generators: splitting amounts at random, choosing which rows get a
 * mistake, code lists read once from Qt resources, fixed tables of registrations and provinces,
 * made-up names and organisation codes, and helpers for buffering rows and continuing numbering
 * after existing tables. Each list built from a resource is read on first use and then kept for
 * the rest of the run.
 */
#include "DemoSupport.h"

#include "store/Query.h"
#include "store/Table.h"

#include <QFile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace demo {

// A negative total is treated as zero, so the part is never negative and is floored to whole
// units.
double part(Random& r, double total, double lo, double hi)
{
    return std::floor(std::max(0.0, total) * r.uniform(lo, hi));
}

// Weights are 0.2 plus a uniform draw, so no piece gets a vanishing share. All pieces but the last
// are floored, and the last takes the remainder, so they add up to the total exactly. For example,
// 100 in three pieces with weights 0.5, 0.7 and 0.8 gives 25, 35 and 40. For n ≤ 0 the result is
// empty.
QList<double> split(Random& r, double total, int n)
{
    QList<double> pieces(n, 0.0);
    if (n <= 0) return pieces;
    QList<double> weights(n);
    double sum = 0;
    for (double& w : weights) {
        w = 0.2 + r.uniform();
        sum += w;
    }
    double given = 0;
    for (int i = 0; i + 1 < n; ++i) {
        pieces[i] = std::floor(total * weights[i] / sum);
        given += pieces[i];
    }
    pieces[n - 1] = total - given;
    return pieces;
}

std::vector<int> plantMistakes(int n, double percent, int kinds, quint64 seed)
{
    // For example, 40 rows at 5% give round(2.0) = 2 rows with mistakes; the count never exceeds
    // n.
    const int mistaken = std::min(n, int(std::llround(n * percent / 100.0)));
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    // The seed is mixed with a constant, so the chosen rows do not follow the draws that made the
    // rows from the same seed.
    Random pickRandom(seed ^ 0x6D697374616B6573ULL);
    // This is a partial Fisher–Yates shuffle: after `mistaken` swaps, the first entries are
    // distinct rows drawn at random.
    for (int i = 0; i < mistaken; ++i)
        std::swap(order[size_t(i)], order[size_t(pickRandom.between(i, n - 1))]);
    std::vector<int> chosen(order.begin(), order.begin() + mistaken);
    std::sort(chosen.begin(), chosen.end());
    std::vector<int> kindOf(static_cast<size_t>(n), -1);
    // The chosen rows are sorted, so the kinds 0, 1, 2 and so on are given in row order; rows not
    // chosen keep −1. kinds must be above zero whenever any row is chosen.
    for (size_t k = 0; k < chosen.size(); ++k)
        kindOf[size_t(chosen[k])] = int(k % kinds);
    return kindOf;
}

// --- Code lists ------------------------------------------------------------------------

QList<QStringList> readCodeList(const QString& resource)
{
    QFile f(resource);
    // An unreadable resource throws StoreError instead of returning an empty list.
    if (!f.open(QIODevice::ReadOnly)) throw store::StoreError(u"无法读取代码表 %1"_s.arg(resource));
    QList<QStringList> rows;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // The first line is skipped as a header, and empty lines are dropped by the split. Trimming
    // removes a trailing carriage return before the line is split on tabs.
    for (qsizetype i = 1; i < lines.size(); ++i)
        rows.append(lines[i].trimmed().split(u'\t'));
    return rows;
}

const QList<IndustryClass>& industryClasses()
{
    // Built once on the first call and shared after that. Only rows marked "class" with
    // four-character codes are kept, and the third member is the code's two-digit prefix: "1310"
    // gives 13.
    static const QList<IndustryClass> list = [] {
        QList<IndustryClass> classes;
        for (const QStringList& row : readCodeList(u":/codes/gbt4754-2011.tsv"_s))
            if (row.size() >= 3 && row[2] == "class"_L1 && row[0].size() == 4)
                classes.append({ row[0], row[1], row[0].left(2).toInt() });
        return classes;
    }();
    return list;
}

namespace {

const Registration registrationList[] = {
    { u"110", 2 },
    { u"120", 1 },
    { u"130", 1 },
    { u"141", 0.2 },
    { u"142", 0.1 },
    { u"143", 0.1 },
    { u"149", 0.1 },
    { u"151", 3 },
    { u"159", 20 },
    { u"160", 8 },
    { u"171", 2 },
    { u"172", 1 },
    { u"173", 35 },
    { u"174", 3 },
    { u"190", 1 },
    { u"210", 2 },
    { u"220", 0.5 },
    { u"230", 3 },
    { u"240", 0.5 },
    { u"290", 0.3 },
    { u"310", 5 },
    { u"320", 1 },
    { u"330", 7 },
    { u"340", 1 },
    { u"390", 0.5 },
};

} // namespace

std::span<const Registration> registrations()
{
    return registrationList;
}

// The five autonomous regions are cut to their first two characters, or to three for 内蒙古.
// Otherwise 省, 市 or 地区 is stripped only when at least two characters remain, so "江苏省" becomes "江苏"
// while a two-character name ending in 市 is kept.
QString shortPlace(QString name)
{
    static const QStringList regions = { u"内蒙古自治区"_s, u"广西壮族自治区"_s, u"西藏自治区"_s,
        u"宁夏回族自治区"_s, u"新疆维吾尔自治区"_s };
    if (regions.contains(name)) return name.left(name.startsWith(u"内蒙古"_s) ? 3 : 2);
    for (const QString& suffix : { u"省"_s, u"市"_s, u"地区"_s })
        if (name.endsWith(suffix) && name.size() > suffix.size() + 1) return name.chopped(suffix.size());
    return name;
}

// County-level units of the mainland, grouped by province in code order.
const QHash<QString, QList<County>>& countiesByProvince()
{
    // The first pass maps every code to its name. The second keeps six-digit codes not ending in
    // "00" whose names are real. For a code such as 320102, the city is the name at 320100; when
    // that name is not real, the province's name stands in for place, address and city.
    static const QHash<QString, QList<County>> map = [] {
        QHash<QString, QString> names;
        const QList<QStringList> rows = readCodeList(u":/codes/gbt2260-2012.tsv"_s);
        for (const QStringList& row : rows)
            if (row.size() >= 2) names.insert(row[0], row[1]);
        // Filters out empty names and the placeholder names of grouping rows.
        auto real = [](const QString& name) {
            return !name.isEmpty() && name != u"市辖区"_s && name != u"县"_s && !name.contains(u"直辖"_s);
        };
        QHash<QString, QList<County>> byProvince;
        for (const QStringList& row : rows) {
            if (row.size() < 2 || row[0].size() != 6 || row[0].endsWith("00"_L1) || !real(row[1])) continue;
            const QString province = row[0].left(2);
            if (province.toInt() > 65) continue; // Taiwan, Hong Kong and Macao have no zones here
            const QString provinceName = names.value(province + u"0000"_s);
            const QString city = names.value(row[0].left(4) + u"00"_s);
            County c;
            c.code = row[0];
            c.province = province;
            c.place = shortPlace(real(city) ? city : provinceName);
            c.address = (real(city) ? city : provinceName) + row[1];
            c.name = row[1];
            c.city = real(city) ? city : provinceName;
            c.provinceName = provinceName;
            byProvince[province].append(c);
        }
        return byProvince;
    }();
    return map;
}

namespace {

const Province provinceTable[] = {
    { u"11", 15, u"10", u"010" },
    { u"12", 3, u"30", u"022" },
    { u"13", 2, u"05", u"0311" },
    { u"14", 1, u"03", u"0351" },
    { u"15", 1, u"01", u"0471" },
    { u"21", 3, u"11", u"024" },
    { u"22", 2, u"13", u"0431" },
    { u"23", 2, u"15", u"0451" },
    { u"31", 6, u"20", u"021" },
    { u"32", 12, u"21", u"025" },
    { u"33", 6, u"31", u"0571" },
    { u"34", 3, u"23", u"0551" },
    { u"35", 3, u"35", u"0591" },
    { u"36", 2, u"33", u"0791" },
    { u"37", 6, u"25", u"0531" },
    { u"41", 3, u"45", u"0371" },
    { u"42", 5, u"43", u"027" },
    { u"43", 3, u"41", u"0731" },
    { u"44", 10, u"51", u"020" },
    { u"45", 1, u"53", u"0771" },
    { u"46", 1, u"57", u"0898" },
    { u"50", 2, u"40", u"023" },
    { u"51", 4, u"61", u"028" },
    { u"52", 1, u"55", u"0851" },
    { u"53", 1, u"65", u"0871" },
    { u"54", 0.2, u"85", u"0891" },
    { u"61", 4, u"71", u"029" },
    { u"62", 1, u"73", u"0931" },
    { u"63", 0.5, u"81", u"0971" },
    { u"64", 0.5, u"75", u"0951" },
    { u"65", 1, u"83", u"0991" },
};

} // namespace

std::span<const Province> provinces()
{
    return provinceTable;
}

// --- Names -----------------------------------------------------------------------------

const QStringList nameSyllables
    = u"华 中 科 天 宏 信 达 新 创 博 瑞 通 联 泰 恒 远 航 德 利 康 源 智 海 光 明 正 东 方 诚 鑫 "
      "金 星 辰 晨 宇 和 嘉 盛 安 迅 捷 锐 普 微 数 云 易 腾 讯 凯 越 卓 众 合 立 峰 汇 邦 成 润 "
      "丰 伟 昊 鼎 威 佳 兴 龙 维 思 启 奥 蓝 青 英 美 力 能 拓 展"_s.split(u' ');

namespace {

const QStringList surnames
    = u"王 李 张 刘 陈 杨 黄 赵 吴 周 徐 孙 马 朱 胡 郭 何 高 林 罗 郑 梁 谢 宋 唐 许 韩 冯 邓 曹 "
      "彭 曾 肖 田 董 袁 潘 于 蒋 蔡 余 杜 叶 程 苏 魏 吕 丁 任 沈"_s.split(u' ');
const QStringList givenNames
    = u"伟 芳 娜 敏 静 强 磊 军 洋 勇 艳 杰 涛 明 超 秀 霞 平 刚 桂 华 建 国 文 辉 鹏 飞 斌 宇 "
      "浩 凯 健 俊 帆 婷 雪 琳 晶 颖 博 宁 海 东 志 兵 峰 振 新 春 晓"_s.split(u' ');

} // namespace

const QStringList roads
    = u"科技路 高新大道 创业路 科学大道 学府路 软件园路 创新大道 园区路 光明路 信息路 智慧大道 "
      "工业大道 开发大道 文化路 东环路 西环路 人民路 中山路 建设路 长江路 黄河路 天府大道 "
      "高科路 未来路 中关村大街 张江路 南京路 珠江路 湘江路 汉江路"_s.split(u' ');
const QStringList letters = u"a b c d e f g h j k l m n p q r s t w x y z"_s.split(u' ');

QString digits(Random& r, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'0' + int(r.between(0, 9)));
    return s;
}

QString personName(Random& r)
{
    QString name = r.pick(surnames) + r.pick(givenNames);
    // demo::Random::chance takes a fraction, so about 60% of names get a second given character,
    // making them three characters long.
    if (r.chance(0.6)) name += r.pick(givenNames);
    return name;
}

QString word(Random& r, int from, int to)
{
    QString s;
    // The length is drawn between `from` and `to`, and each character comes from `letters`.
    const qint64 n = r.between(from, to);
    for (qint64 i = 0; i < n; ++i)
        s += r.pick(letters);
    return s;
}

QString year(qint64 y)
{
    return QString::number(y);
}

QString organisationCode(Random& r)
{
    static const QString alphabet = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"_s;
    static const int weights[8] = { 3, 7, 9, 10, 5, 8, 4, 2 };
    QString body;
    int sum = 0;
    for (int i = 0; i < 8; ++i) {
        // Mostly digits, as the codes of the time were.
        const int v = r.chance(0.97) ? int(r.between(i == 0 ? 1 : 0, 9)) : int(r.between(10, 35));
        body += alphabet[v];
        sum += weights[i] * v;
    }
    // The check character is 11 minus the weighted sum modulo 11, with 10 written as X and 11 as
    // 0. For digits 12345678 the sum is 201, 201 % 11 is 3, and the code is "12345678-8".
    const int c = 11 - sum % 11;
    return body + u'-' + (c == 10 ? u'X' : c == 11 ? u'0' : QChar(u'0' + c));
}

// --- Rows ------------------------------------------------------------------------------

namespace {

// Text columns are taken as memo: the append then measures every text against the
// target's field size, so a name that would not fit stops the run instead of passing
// unseen.
QList<store::FieldDef> measuredFields(const store::TableSchema& target)
{
    QList<store::FieldDef> fields;
    for (store::FieldDef f : target.fields) {
        if (f.type == store::FieldType::Text) f = { f.name, store::FieldType::Memo, 0, 0 };
        fields.append(f);
    }
    return fields;
}

} // namespace

// Builds the row buffer on the memo-typed copy of the target's fields.
ScratchRows::ScratchRows(const store::TableSchema& target)
    : store::RowBuffer(measuredFields(target), u"演示数据"_s)
{
}

store::TableSchema schemaOf(store::Table& table)
{
    // The table is opened here and left open for the caller.
    table.open();
    return table.schema();
}

int largestNumber(const QString& table, const QString& key, int length)
{
    store::Query q;
    // The glob keeps only keys of exactly `length` digits, so comparing them as text gives the
    // same maximum as comparing them as numbers. Length 3 gives '[0-9][0-9][0-9]'.
    q.setSql(u"select max(%1) from \"%2\" where %1 glob '%3'"_s.arg(key, table, u"[0-9]"_s.repeated(length)));
    q.open();
    // When no key matches, max() yields null, and the result is 0, so numbering starts at 1.
    const int n = q.value(0).toString().toInt();
    q.close();
    return n;
}

} // namespace demo
