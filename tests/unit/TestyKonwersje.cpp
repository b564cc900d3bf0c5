// Parameter conversions: the locale layer, the program's fallbacks, and the
// date-time arithmetic under them.
#include "Blad.h"
#include "Konwersje.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
const std::string NBSP = "\xA0"; // the Polish thousands separator in Windows-1250

// Runs f and returns the message of the EConvertError it throws, or a marker if nothing is thrown;
// other exception types propagate to the test.
template <typename F>
std::string KomunikatBledu(F&& f)
{
    try {
        f();
    } catch (const EConvertError& e) {
        return e.Message();
    }
    return "<brak bledu>";
}
} // namespace

TEST(Konwersje, TekstNaInt)
{
    // Fractions round half to even, so "2,5" gives 2 and "3,5" gives 4, mirrored for negatives,
    // while other fractions round to the nearest. Exponents, a sign, leading zeros, $ and 0x hex,
    // and a non-breaking space as thousands separator are all accepted. "$FFFFFFFF" wraps to -1.
    const struct {
        std::string tekst;
        int32_t wynik;
    } przypadki[] = {
        {"42", 42},          {" -17 ", -17},         {"+5", 5},           {"007", 7},
        {"2,5", 2},          {"3,5", 4},             {"-2,5", -2},        {"-3,5", -4},
        {"2,51", 3},         {"2,49", 2},            {"0,5", 0},          {",6", 1},
        {"1" + NBSP + "000", 1000},                  {"1,5E3", 1500},     {"25E-1", 2},
        {"2147483647", 2147483647},                  {"-2147483648", INT32_MIN},
        {"2147483647,4", 2147483647},                {"$FF", 255},        {"0x1F", 31},
        {"$FFFFFFFF", -1},
    };
    // Each case is wrapped so that a throw is reported with its input instead of ending the loop.
    for (const auto& p : przypadki) {
        try {
            EXPECT_EQ(TekstNaInt(p.tekst), p.wynik) << p.tekst;
        } catch (const Exception& e) {
            ADD_FAILURE() << p.tekst << ": " << e.Message();
        }
    }
    // "2147483647,5" rounds to 2147483648, past the int32 range, so it throws while the ",4" case
    // above does not. A plain space or a leading non-breaking space is rejected.
    for (const std::string& zly : std::vector<std::string>{"abc", "", "2147483648", "-2147483649", "2147483647,5", "1.5", "12abc", "1 000",
                                  NBSP + "1", "1E", "--1"})
        EXPECT_THROW(TekstNaInt(zly), EConvertError) << zly;
    // The message quotes the input exactly.
    EXPECT_EQ(KomunikatBledu([] { TekstNaInt("abc"); }), "'abc' is not a valid integer value");
}

TEST(Konwersje, TekstNaReal)
{
    // The decimal separator is a comma, and a dot is rejected below.
    const struct {
        std::string tekst;
        double wynik;
    } przypadki[] = {
        {"12,5", 12.5}, {" -0,25 ", -0.25}, {"3", 3.0}, {"1,5E-3", 0.0015}, {"1" + NBSP + "234,5", 1234.5},
        {"0,1", 0.1},   {"+,5", 0.5},       {"1e2", 100.0},
    };
    for (const auto& p : przypadki) {
        try {
            EXPECT_DOUBLE_EQ(TekstNaReal(p.tekst), p.wynik) << p.tekst;
        } catch (const Exception& e) {
            ADD_FAILURE() << p.tekst << ": " << e.Message();
        }
    }
    // "1E400" overflows a double and so counts as invalid.
    for (const std::string& zly : std::vector<std::string>{"abc", "", "1.5", ",", "1E400", "1,2,3", "12 zl"})
        EXPECT_THROW(TekstNaReal(zly), EConvertError) << zly;
    EXPECT_EQ(KomunikatBledu([] { TekstNaReal("abc"); }), "'abc' is not a valid floating point value");
}

TEST(Konwersje, KodowanieDatyZnaneDni)
{
    // Day 0 is 1899-12-30, so 1900-01-01 is day 2, and hours add as a fraction of a day, with 18 h
    // being 0.75.
    EXPECT_EQ(KodujDataCzas(1899, 12, 30), 0.0);
    EXPECT_EQ(KodujDataCzas(1900, 1, 1), 2.0);
    EXPECT_EQ(KodujDataCzas(2000, 1, 1), 36526.0);
    EXPECT_EQ(KodujDataCzas(2024, 3, 5), 45356.0);
    EXPECT_EQ(KodujDataCzas(2024, 3, 5, 18), 45356.75);
    // Day -1 with 6 h added to its magnitude gives -1.25, not -0.75.
    EXPECT_EQ(KodujDataCzas(1899, 12, 29, 6), -1.25); // before day 0 the time still counts forward
    // 2023 is not a leap year, and hour 24 is out of range.
    EXPECT_THROW(KodujDataCzas(2023, 2, 29), EConvertError);
    EXPECT_THROW(KodujDataCzas(2024, 1, 1, 24), EConvertError);

    int r, m, d, g, n, s, ms;
    // Decoding 45356.75 gives 18:00 on 2024-03-05.
    DekodujDataCzas(45356.75, r, m, d, g, n, s, ms);
    EXPECT_EQ(std::vector<int>({r, m, d, g, n, s, ms}), std::vector<int>({2024, 3, 5, 18, 0, 0, 0}));
    // A negative value splits into day and time by its magnitude, so -1.25 decodes as 1899-12-29
    // 06:00, matching the encoding above.
    DekodujDataCzas(-1.25, r, m, d, g, n, s, ms);
    EXPECT_EQ(std::vector<int>({r, m, d, g, n, s, ms}), std::vector<int>({1899, 12, 29, 6, 0, 0, 0}));
    DekodujDataCzas(KodujDataCzas(2024, 2, 29, 23, 59, 59, 999), r, m, d, g, n, s, ms);
    EXPECT_EQ(std::vector<int>({r, m, d, g, n, s, ms}), std::vector<int>({2024, 2, 29, 23, 59, 59, 999}));
    DekodujDataCzas(1.0 - 1e-10, r, m, d, g, n, s, ms); // rounds to the next midnight
    EXPECT_EQ(std::vector<int>({r, m, d, g, n, s, ms}), std::vector<int>({1899, 12, 31, 0, 0, 0, 0}));
    // Year 1, far before day 0, still round-trips.
    DekodujDataCzas(KodujDataCzas(1, 1, 1), r, m, d, g, n, s, ms);
    EXPECT_EQ(std::vector<int>({r, m, d}), std::vector<int>({1, 1, 1}));
}

TEST(Konwersje, TekstNaDataCzas)
{
    const double dzien = 45356.0; // 2024-03-05
    // Accepted forms include day.month.year with or without leading zeros, ISO year-month-day,
    // year.month.day and a time alone, which counts from day 0. Seconds are optional, padding is
    // allowed, and a plain number of days may have a comma fraction.
    const struct {
        std::string tekst;
        double wynik;
    } przypadki[] = {
        {"05.03.2024", dzien},
        {"5.3.2024", dzien},
        {" 05.03.2024 14:30 ", dzien + (14 * 60 + 30) / 1440.0},
        {"05.03.2024 14:30:15", dzien + (14 * 3600 + 30 * 60 + 15) / 86400.0},
        {"2024-03-05", dzien},
        {"2024-03-05 08:00", dzien + 8 / 24.0},
        {"14:30", (14 * 60 + 30) / 1440.0},
        {"2024.03.05", dzien},                       // the program's short date format
        {"2024.03.05 06:00:00", dzien + 0.25},
        {"45000,5", 45000.5},                        // a number of days
        {"45000", 45000.0},
        {"29.02.2024", KodujDataCzas(2024, 2, 29)},
        {"29.12.1899 06:00", -1.25},
    };
    for (const auto& p : przypadki) {
        try {
            EXPECT_DOUBLE_EQ(TekstNaDataCzas(p.tekst), p.wynik) << p.tekst;
        } catch (const Exception& e) {
            ADD_FAILURE() << p.tekst << ": " << e.Message();
        }
    }
    // Rejected inputs include impossible days, two-digit years, an hour without minutes, minute
    // 60, trailing text and slashes.
    for (const std::string& zly : std::vector<std::string>{"abc", "", "31.02.2024", "29.02.2023", "05.03.24", "2024-13-01", "25:00",
                                  "05.03.2024 14", "05.03.2024 14:60", "05.03.2024x", "2024/03/05"})
        EXPECT_THROW(TekstNaDataCzas(zly), EConvertError) << zly;
    EXPECT_EQ(KomunikatBledu([] { TekstNaDataCzas("31.02.2024"); }), "'31.02.2024' is not a valid date and time");
}

TEST(Konwersje, RealNaTekst)
{
    // Output uses a comma, drops trailing zeros and keeps 15 significant digits, so 0.1+0.2 prints
    // 0,3. It switches to E notation from 1e15 upward and for 1.5e-7, while 0.00001 stays in plain
    // form.
    const struct {
        double wartosc;
        const char* tekst;
    } przypadki[] = {
        {12.5, "12,5"},       {3.0, "3"},         {-0.25, "-0,25"},   {0.1 + 0.2, "0,3"},
        {100.0, "100"},       {1e15, "1E15"},     {123456789012345.0, "123456789012345"},
        {0.00001, "0,00001"}, {1.5e-7, "1,5E-7"}, {0.0, "0"},         {-2.5e20, "-2,5E20"},
    };
    // Each case is tagged with its value so a mismatch shows which input failed.
    for (const auto& p : przypadki) EXPECT_EQ(RealNaTekst(p.wartosc), p.tekst) << p.wartosc;
    // What is written reads back.
    for (double w : {12.5, -0.25, 1e15, 1.5e-7, 1234567.125}) EXPECT_DOUBLE_EQ(TekstNaReal(RealNaTekst(w)), w);
}
