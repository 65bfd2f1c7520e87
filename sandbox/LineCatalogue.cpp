/*
 * Holds the fixed table of lines and answers lookups in it. buildCatalogue assembles the tree on
 * the first call of topLevel, and namesById flattens that tree once into a hash from id to name,
 * which serves exists and name. Both are static locals, so their initialization is thread-safe and
 * they are not changed afterwards.
 */
#include "LineCatalogue.h"

#include <QHash>

namespace {
// The code is an offset added to a carrier's id, not a line id by itself.
struct Province
{
    int code;
    const char *name;
};

const Province Provinces[] = {
    { 17, "北京" },  { 18, "天津" },   { 19, "河北" }, { 20, "山西" }, { 21, "内蒙古" }, { 33, "辽宁" },
    { 34, "吉林" },  { 35, "黑龙江" }, { 49, "上海" }, { 50, "江苏" }, { 51, "浙江" },   { 52, "安徽" },
    { 53, "福建" },  { 54, "江西" },   { 55, "山东" }, { 65, "河南" }, { 66, "湖北" },   { 67, "湖南" },
    { 68, "广东" },  { 69, "广西" },   { 70, "海南" }, { 80, "重庆" }, { 81, "四川" },   { 82, "贵州" },
    { 83, "云南" },  { 84, "西藏" },   { 97, "陕西" }, { 98, "甘肃" }, { 99, "青海" },   { 100, "宁夏" },
    { 101, "新疆" },
};

// Paired by index with RegionNames; the loop in buildCatalogue counts to 6, so the three must
// change together.
const int Regions[] = { 553648128, 570425344, 587202560, 603979776, 620756992, 637534208 };
const char *const RegionNames[] = { "亚洲", "欧洲", "非洲", "北美洲", "南美洲", "大洋洲" };

Line line(int id, const QString &name)
{
    return Line { id, name, {} };
}

// Telecom with code 17 gives 286736640 + 17 = 286736657, "北京电信". The two carriers lie 256 apart,
// so codes must stay below 256 to keep their ranges from overlapping.
Line carrier(int id, const QString &name)
{
    Line top = line(id, name);
    for (const Province &province : Provinces)
        top.subLines.append(line(id + province.code, QString::fromUtf8(province.name) + name));
    return top;
}

Line seo()
{
    static const char *const crawlers[] = { "百度", "谷歌", "奇虎", "必应", "雅虎", "搜狗", "搜搜", "有道" };
    Line top = line(LineCatalogue::Seo, QStringLiteral("SEO"));
    // Ids run on from 805306368 + 144 = 805306512 in array order, up to 805306519. Inserting a
    // crawler in the middle would shift the ids after it.
    int id = LineCatalogue::Seo + 144;
    for (const char *crawler : crawlers)
        top.subLines.append(line(id++, QStringLiteral("SEO-") + QString::fromUtf8(crawler)));
    return top;
}

QList<Line> buildCatalogue()
{
    using namespace LineCatalogue;
    // This order is the one topLevel hands out and the catalogue reply numbers.
    QList<Line> lines { line(Default, QStringLiteral("默认")),   carrier(Telecom, QStringLiteral("电信")),
                        carrier(Unicom, QStringLiteral("联通")), line(Education, QStringLiteral("教育网")),
                        line(Mobile, QStringLiteral("移动")),    line(Tietong, QStringLiteral("铁通")),
                        line(DrPeng, QStringLiteral("鹏博士")),  line(Abroad, QStringLiteral("国外")) };
    for (int i = 0; i < 6; ++i)
        lines.append(line(Regions[i], QString::fromUtf8(RegionNames[i])));
    lines.append(seo());
    return lines;
}

const QHash<int, QString> &namesById()
{
    static const QHash<int, QString> names = [] {
        QHash<int, QString> byId;
        for (const Line &top : LineCatalogue::topLevel()) {
            // Ids must be unique across both levels, since a second insert would replace the first
            // name.
            byId.insert(top.id, top.name);
            for (const Line &sub : top.subLines)
                byId.insert(sub.id, sub.name);
        }
        return byId;
    }();
    return names;
}
} // namespace

namespace LineCatalogue {

const QList<Line> &topLevel()
{
    static const QList<Line> catalogue = buildCatalogue();
    return catalogue;
}

// The id is not checked; the results exist in the catalogue for Telecom and Unicom, the lines
// built by carrier.
QList<int> provinceLines(int carrierId)
{
    QList<int> ids;
    for (const Province &province : Provinces)
        ids.append(carrierId + province.code);
    return ids;
}

QList<int> regionLines()
{
    return QList<int>(std::begin(Regions), std::end(Regions));
}

bool exists(int id)
{
    return namesById().contains(id);
}

QString name(int id)
{
    // An unknown id yields an empty string.
    return namesById().value(id);
}

} // namespace LineCatalogue
