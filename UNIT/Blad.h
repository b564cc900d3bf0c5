#pragma once
// The program's exception hierarchy. Every failure carries a class name and a
// message (Windows-1250 bytes), because the rules that report errors print both
// and some of them look at the class name.
#include <exception>
#include <string>

// Root of every failure the program raises or carries; the general error.
class Exception : public std::exception {
public:
    explicit Exception(std::string komunikat) : FKomunikat(std::move(komunikat)) {}
    const std::string& Message() const noexcept { return FKomunikat; }
    virtual std::string ClassName() const { return "Exception"; }
    const char* what() const noexcept override { return FKomunikat.c_str(); }

private:
    std::string FKomunikat;
};

#define WIRMAX_KLASA_BLEDU(Nazwa, Baza)                                                   \
    class Nazwa : public Baza {                                                              \
    public:                                                                                  \
        using Baza::Baza;                                                                    \
        std::string ClassName() const override { return #Nazwa; }                            \
    };

WIRMAX_KLASA_BLEDU(EConvertError, Exception)     // text that is no number or date
WIRMAX_KLASA_BLEDU(ERangeError, Exception)       // a value outside its range, an index past the end
WIRMAX_KLASA_BLEDU(EIntOverflow, Exception)      // an integer product that does not fit
WIRMAX_KLASA_BLEDU(EInOutError, Exception)       // a file that cannot be read or written
WIRMAX_KLASA_BLEDU(EFOpenError, EInOutError)     // a file that cannot be opened
WIRMAX_KLASA_BLEDU(EFCreateError, EInOutError)   // a file that cannot be created
WIRMAX_KLASA_BLEDU(EOSError, Exception)          // a failed system call
WIRMAX_KLASA_BLEDU(ESocketError, Exception)      // the listener or a connection failed
// A connection the peer closed: passed on to end the connection, never recorded.
WIRMAX_KLASA_BLEDU(EConnClosedGracefully, Exception)

// A failure raised inside the driver library, reported through its error channel:
// keeps the library's own class name (for example EComPort).
class EObcyWyjatek : public Exception {
public:
    EObcyWyjatek(std::string klasa, std::string komunikat)
        : Exception(std::move(komunikat)), FKlasa(std::move(klasa)) {}
    std::string ClassName() const override { return FKlasa; }

private:
    std::string FKlasa;
};

enum class TRodzajWyjatkuProgramisty : unsigned char { rwpInformacja = 0, rwpOstrzezenie = 1, rwpBlad = 2 };

// An anticipated refusal whose message reaches the client or operator unchanged.
class EWyjatek : public Exception {
public:
    EWyjatek(std::string komunikat, TRodzajWyjatkuProgramisty rodzaj)
        : Exception(std::move(komunikat)), FRodzajWyjatku(rodzaj) {}
    // Message built from a printf-style format with %s and %d arguments.
    template <typename... Args>
    static EWyjatek CreateFmt(const std::string& format, TRodzajWyjatkuProgramisty rodzaj, const Args&... args);
    TRodzajWyjatkuProgramisty RodzajWyjatku() const { return FRodzajWyjatku; }
    std::string ClassName() const override { return "EWyjatek"; }

private:
    TRodzajWyjatkuProgramisty FRodzajWyjatku;
};

namespace BladSzczegoly {
std::string Formatuj(const std::string& format, const std::string* argumenty, size_t liczba);
inline std::string JakoTekst(const std::string& s) { return s; }
inline std::string JakoTekst(const char* s) { return s; }
inline std::string JakoTekst(long long v) { return std::to_string(v); }
inline std::string JakoTekst(int v) { return std::to_string(v); }
} // namespace BladSzczegoly

template <typename... Args>
EWyjatek EWyjatek::CreateFmt(const std::string& format, TRodzajWyjatkuProgramisty rodzaj, const Args&... args)
{
    const std::string argumenty[] = {BladSzczegoly::JakoTekst(args)..., std::string()};
    return EWyjatek(BladSzczegoly::Formatuj(format, argumenty, sizeof...(Args)), rodzaj);
}
