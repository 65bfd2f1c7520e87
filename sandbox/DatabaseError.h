#pragma once

#include <stdexcept>
#include <string>

// A storage failure; the request that met it is answered with a generic refusal.
class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const std::string &what)
        : std::runtime_error(what)
    { }
};
