/*
 * Holds an account's credentials, limits and sign-in state in memory, with defaults for fields a
 * loader leaves unset.
 */
#pragma once

#include "PasswordHasher.h"

#include <QString>

// One customer account as stored.
struct Account
{
    qint64 id = 0;
    QString email;
    PasswordHash password;
    QString apiKey;
    QString apiSecret;
    bool apiAccess = true;
    bool requireDeviceApproval = false;
    int domainLimit = 500;
    int failedLogins = 0;
    qint64 lockedUntil = 0;
};
