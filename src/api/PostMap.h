#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Form fields of one request, ordered by plain byte comparison of the names.
using PostMap = QMap<QByteArray, QString>;
