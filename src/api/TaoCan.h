#pragma once

#include "View.h"

// The lines that one service plan allows.
struct TaoCan
{
    QList<View> views;
    int nsGroupID = 0;
};

Q_DECLARE_METATYPE(TaoCan *)
