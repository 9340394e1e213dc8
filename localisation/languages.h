// The interface languages, in the order of the language lists of the window
// and of the language number kept in the settings file.
#pragma once

#include <array>
#include <string_view>

namespace pravik {

struct Language {
    std::string_view item;  // the list item, UTF-8, shown as it is (never translated)
    std::string_view code;  // names the catalogue
};

inline constexpr std::array<Language, 5> Languages{{
    {"Polski", "pl"},
    {"English", "en"},
    {"Française", "fr"},
    {"Espanol", "es"},
    {"Deutsch", "de"},
}};

}  // namespace pravik
