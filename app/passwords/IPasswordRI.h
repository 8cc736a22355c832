#pragma once

// The remote interface of the password entries, as the controller sees it.
class IPasswordRI
{
public:
    virtual ~IPasswordRI() = default;
};
