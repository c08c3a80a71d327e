#pragma once
// A table case's description as a test name: letters and digits kept, anything else "_".

#include <cctype>
#include <string>

inline std::string CaseName(const char* Description) {
    std::string Name;
    for (const char* C = Description; *C != '\0'; ++C)
        Name += std::isalnum(static_cast<unsigned char>(*C)) ? *C : '_';
    return Name;
}
