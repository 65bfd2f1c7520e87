#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One resolution line, possibly with sub-lines (one level). A line whose viewID
// is -1 is a heading that stands for its sub-lines.
struct View
{
    QString viewName;
    int viewID = 0;
    QList<View> subViews;
};

Q_DECLARE_METATYPE(View)
