#pragma once

#include <locale>
#include <string>

namespace qfn::test
{
/** Makes the process's global C++ locale one with a decimal comma (and a "." between thousands), as
    a host in many European locales may, for the life of the object; then puts the previous one back.
    For tests of texts that must not follow it. */
class ScopedDecimalComma
{
public:
    ScopedDecimalComma() : previous (std::locale::global (std::locale (std::locale::classic(), new DecimalComma))) {}
    ~ScopedDecimalComma() { std::locale::global (previous); }

    ScopedDecimalComma (const ScopedDecimalComma&) = delete;
    ScopedDecimalComma& operator= (const ScopedDecimalComma&) = delete;

private:
    struct DecimalComma : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    std::locale previous;
};
} // namespace qfn::test
