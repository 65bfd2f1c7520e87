#pragma once

#include "PageBase.h"

#include <QStringList>

// The batch jobs page (add, change and delete records across many domains).
class BatchPage : public PageBase
{
    Q_OBJECT

public:
    using PageBase::PageBase;

    // The domain list of the batch jobs: the names typed or handed over, one per
    // line, trimmed, without empty lines and repeats; the field shows the result.
    QStringList readDomainList();
};
