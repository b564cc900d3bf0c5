#include "Blad.h"

namespace BladSzczegoly {
// Each %s or %d takes the next argument in turn; %% is a percent sign.
std::string Formatuj(const std::string& format, const std::string* argumenty, size_t liczba)
{
    std::string wynik;
    size_t nastepny = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            char c = format[i + 1];
            if (c == '%') {
                wynik.push_back('%');
                ++i;
                continue;
            }
            if (c == 's' || c == 'd') {
                if (nastepny >= liczba) throw EConvertError("Format '" + format + "' invalid or incompatible with argument");
                wynik += argumenty[nastepny++];
                ++i;
                continue;
            }
        }
        wynik.push_back(format[i]);
    }
    return wynik;
}
} // namespace BladSzczegoly
