/*
 * Settles LC_CTYPE by trying candidates in turn: the locale already set or else the environment's,
 * then C.UTF-8, each put to the caller's check, and last plain C, which is taken unchecked.
 */
#include "winsys/boundary/input_locale.h"

#include <clocale>
#include <cstring>

namespace winsys {

namespace {

bool is_c(char const* name)
{
    return !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

} // namespace

std::string choose_input_locale(bool (*usable)())
{
    auto fine = [usable] { return !usable || usable(); };
    if (is_c(std::setlocale(LC_CTYPE, nullptr)))
        std::setlocale(LC_CTYPE, "");
    if (is_c(std::setlocale(LC_CTYPE, nullptr)) || !fine())
        if (!std::setlocale(LC_CTYPE, "C.UTF-8") || !fine())
            std::setlocale(LC_CTYPE, "C");
    char const* now = std::setlocale(LC_CTYPE, nullptr);
    return now ? now : "C";
}

} // namespace winsys
