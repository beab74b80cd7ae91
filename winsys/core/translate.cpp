// The window system's words through gettext, from the program's own
// catalogues found from /proc/self/exe: beside it in the build tree, else in
// the installed locale folder reached from bin/. Only the messages category of
// the environment's locale is taken, into a locale object for the lookup
// alone: setlocale would change the whole process under its other threads.
#include "winsys/core/translate.h"

#include <libintl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "winsys/boundary/program_files.h"
#include "winsys/core/testing.h"

namespace winsys {

namespace {

struct Language {
    bool read = false;         // the environment and the folder have been looked at
    locale_t messages{};       // LC_MESSAGES as the environment sets it; none: English
    std::string chosen_folder; // a test's folder of catalogues, instead of the found one
};
Language g_language;

bool is_folder(std::string const& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Where the catalogues are: <folder>/<language>/LC_MESSAGES/<domain>.mo.
// Empty when there is no such folder.
std::string catalogue_folder()
{
    std::string folder = executable_folder();
    if (folder.empty())
        return {};
    // An installed bin/ may hold a program called "locale": only a folder
    // will do.
    for (std::string dir : {folder + "locale", folder + WINSYS_LOCALE_FROM_BIN})
        if (is_folder(dir))
            return dir;
    return {};
}

void read_language()
{
    g_language.read = true;
    std::string folder =
        g_language.chosen_folder.empty() ? catalogue_folder() : g_language.chosen_folder;
    if (folder.empty())
        return;
    // Translations come as UTF-8 whatever the locale's character set, as
    // pango wants them.
    if (!bindtextdomain(text_domain, folder.c_str()) ||
        !bind_textdomain_codeset(text_domain, "UTF-8"))
        return;
    // "": LC_ALL, else LC_MESSAGES, else LANG; gettext itself then reads
    // LANGUAGE, unless that category is the C locale. A locale the system
    // does not have leaves us in English, as everywhere else.
    g_language.messages = newlocale(LC_MESSAGES_MASK, "", locale_t{});
}

} // namespace

const char* translate(const char* msgid)
{
    if (!g_language.read)
        read_language();
    if (!g_language.messages)
        return msgid;
    locale_t previous = uselocale(g_language.messages);
    const char* text = dgettext(text_domain, msgid);
    uselocale(previous);
    // gettext trusts a catalogue's tables: one cut short (a full disk at
    // install) gives empty words for what lay past its end.
    return text && *text ? text : msgid;
}

void reread_language(std::string folder)
{
    if (g_language.messages)
        freelocale(g_language.messages);
    g_language = Language{};
    g_language.chosen_folder = std::move(folder);
    // gettext keeps the translations it found for a locale's name, and
    // LANGUAGE is not part of that name: setting the default domain again
    // is how it is told that its catalogues may have changed.
    textdomain(textdomain(nullptr));
}

bool language_read()
{
    return g_language.read;
}

} // namespace winsys
