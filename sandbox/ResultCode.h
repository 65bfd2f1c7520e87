#pragma once

#include <QString>

// The service's result codes (the "code" of every reply) and their texts.
namespace ResultCode {
enum : int {
    Ok = 0,
    BadApiKey = 1,
    Failed = 2,
    BadParameter = 3,
    WrongCredentials = 1001,
    ApiAccessOff = 1007,
    TooManyFailures = 1008,
    EmailInvalid = 1010,
    EmailFormat = 1011,
    EmailExists = 1012,
    PasswordBlank = 1013,
    PasswordMismatch = 1014,
    PasswordTooLong = 1015,
    PasswordTooShort = 1016,
    BadMessageState = 1021,
    DevicePending = 1024,
    DomainInvalid = 2000,
    DomainDuplicate = 2001,
    DomainTaken = 2002,
    DomainMissing = 2005,
    DomainLocked = 2010,
    MonthsMissing = 2012,
    DomainIdMissing = 2013,
    SuffixUnsupported = 2016,
    DomainLimit = 2020,
    DomainTooLong = 2023,
    DomainSyntax = 2024,
    DomainReserved = 2025,
    PlanMissing = 2029,
    RecordType = 3001,
    RecordHost = 3002,
    RecordValue = 3003,
    RecordTooLong = 3004,
    WildcardUnsupported = 3005,
    LineUnknown = 3007,
    RecordConflict = 3008,
    RecordMissing = 3010,
    NewRecordType = 3011,
    RecordValueEmpty = 3012,
    RecordAddress = 3013,
    TtlTooLow = 3014,
    PlanUnknown = 4010,
    BadVerifier = 9001,
};

// The text the service sends with a code; empty for codes it never sends.
QString text(int code);
} // namespace ResultCode
