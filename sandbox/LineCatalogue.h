#pragma once

#include <QList>
#include <QString>

// One resolution line; carriers and the SEO line have sub-lines.
struct Line
{
    int id = 0;
    QString name;
    QList<Line> subLines;
};

// Every resolution line the service knows: 15 top-level lines, the 31 province
// lines under each of the two large carriers and the crawler lines under SEO.
namespace LineCatalogue {
constexpr int Default = 0;
constexpr int Telecom = 286736640;
constexpr int Unicom = 286736896;
constexpr int Education = 286737152;
constexpr int Mobile = 286737408;
constexpr int Tietong = 286737664;
constexpr int DrPeng = 286737920;
constexpr int Abroad = 536870912;
constexpr int Seo = 805306368;

const QList<Line> &topLevel();
// Identifiers of a carrier's province lines.
QList<int> provinceLines(int carrier);
// Identifiers of the continents (top-level lines under "国外" in the table order).
QList<int> regionLines();
bool exists(int id);
QString name(int id);
} // namespace LineCatalogue
