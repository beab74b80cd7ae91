// The edit box's context menu in the user's language, on the headless
// display with the catalogues of the build folder: the items' words and
// mnemonics as the catalogue has them, drawn exactly as a menu made of those
// words; English whenever the language has no catalogue, the catalogue is
// missing or broken, or the locale says C; and none of it read before a menu
// first opens.
#include <locale.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/unit/headless_session.h"
#include "winsys/core/translate.h"

namespace {

using testing_support::pump;

std::string const build_catalogues = VELMORA_BUILD_LOCALE_DIR;

using Words = std::vector<std::string>; // Undo, Cut, Copy, Paste, Delete, Select All
Words const english = {"&Undo", "Cu&t", "&Copy", "&Paste", "&Delete", "Select &All"};
Words const german = {"&Rückgängig", "&Ausschneiden", "&Kopieren",
                      "E&infügen",   "&Löschen",      "&Alles auswählen"};
Words const russian = {"&Отменить", "В&ырезать", "&Копировать",
                       "Вст&авить", "&Удалить",  "Выделить вс&ё"};
Words const polish = {"Cof&nij", "&Wytnij", "S&kopiuj", "Wk&lej", "&Usuń", "Z&aznacz wszystko"};

// What the popup showed: its place and its pixels, row by row.
struct Shot {
    winsys::IRect where{};
    std::vector<std::uint32_t> pixels;
};

class MenuLanguageTest : public testing_support::HeadlessTest {
protected:
    HWND top = nullptr;
    HWND edit = nullptr;
    HMENU menu = nullptr; // the box's last menu, as WM_INITMENUPOPUP said

    void SetUp() override
    {
        HeadlessTest::SetUp();
        top = make_top_level();
        edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 225, 30,
                              top, reinterpret_cast<HMENU>(7), nullptr, nullptr);
        SetWindowText(edit, "hello big world");
        POINT p = screen_point(edit, 100, 14);
        display().click(p.x, p.y);
        pump();
        SendMessage(edit, EM_SETSEL, 6, 9); // Undo disabled, everything else enabled
        winsys::set_message_observer([this](HWND, UINT msg, WPARAM wp, LPARAM) {
            if (msg == WM_INITMENUPOPUP)
                menu = reinterpret_cast<HMENU>(wp);
        });
        pump();
    }

    void TearDown() override
    {
        winsys::set_message_observer({});
        HeadlessTest::TearDown();
        for (char const* name : {"LANGUAGE", "LC_ALL"})
            unsetenv(name);
        winsys::reread_language();
    }

    // The open popup's place and pixels.
    Shot shoot()
    {
        Shot shot;
        for (winsys::TopLevelId id = 1; id < 64; ++id)
            if (auto* t = display().top_level(id);
                t && t->request.popup && !t->destroyed && t->mapped)
                shot.where = t->outer;
        cairo_surface_t* screen = display().screenshot();
        for (int y = shot.where.top; y < shot.where.bottom; ++y)
            for (int x = shot.where.left; x < shot.where.right; ++x)
                shot.pixels.push_back(testing_support::pixel_at(screen, x, y));
        cairo_surface_destroy(screen);
        return shot;
    }

    // Runs a menu loop until the popup is open, takes its picture (and does
    // what else is asked while it is open) and closes it with Escape.
    Shot shoot_menu(std::function<void()> open, std::function<void()> meanwhile = {})
    {
        Shot shot;
        int step = 0;
        display().set_idle_handler([&] {
            if (step++ > 0)
                return false;
            shot = shoot();
            if (meanwhile)
                meanwhile();
            display().key(VK_ESCAPE);
            return true;
        });
        open();
        pump();
        display().set_idle_handler({});
        EXPECT_EQ(step, 1) << "the menu did not open";
        return shot;
    }

    // The box's menu, opened with a right click: its pixels, and its items'
    // words as the box gave them.
    Shot box_menu(Words& words)
    {
        POINT p = screen_point(edit, 60, 14);
        words.clear();
        return shoot_menu([&] { display().click(p.x, p.y, 3); },
                          [&] {
                              for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                                  char text[128];
                                  if (GetMenuString(menu, i, text, sizeof text, MF_BYPOSITION))
                                      words.push_back(text);
                              }
                          });
    }

    // A menu made here of the given words, in the box menu's shape and at
    // its place: what the box's menu must look like, pixel for pixel.
    Shot menu_of(Words const& words)
    {
        HMENU own = CreatePopupMenu();
        AppendMenu(own, MF_STRING | MF_GRAYED, 1, words[0].c_str());
        AppendMenu(own, MF_SEPARATOR, 0, nullptr);
        for (int i = 1; i <= 4; ++i)
            AppendMenu(own, MF_STRING, static_cast<UINT_PTR>(i + 1), words[i].c_str());
        AppendMenu(own, MF_SEPARATOR, 0, nullptr);
        AppendMenu(own, MF_STRING, 6, words[5].c_str());
        POINT p = screen_point(edit, 60, 14);
        Shot shot =
            shoot_menu([&] { TrackPopupMenu(own, TPM_RETURNCMD, p.x, p.y, 0, top, nullptr); });
        DestroyMenu(own);
        return shot;
    }

    void expect_menu_in(Words const& expected)
    {
        Words words;
        Shot box = box_menu(words);
        EXPECT_EQ(words, expected);
        Shot own = menu_of(expected);
        EXPECT_EQ(box.where, own.where);
        EXPECT_TRUE(box.pixels == own.pixels) << "the box's menu is not drawn as its words are";
    }
};

// A catalogues folder of its own with one file as the German catalogue.
struct BrokenCatalogue {
    std::string folder;
    explicit BrokenCatalogue(std::string const& content)
    {
        char name[] = "/tmp/velmora-catalogues-XXXXXX";
        folder = mkdtemp(name);
        std::string path = folder + "/de/LC_MESSAGES";
        mkdir((folder + "/de").c_str(), 0700);
        mkdir(path.c_str(), 0700);
        path += std::string("/") + winsys::text_domain + ".mo";
        std::ofstream(path, std::ios::binary) << content;
        files = {path, folder + "/de/LC_MESSAGES", folder + "/de"};
    }
    ~BrokenCatalogue()
    {
        for (auto const& f : files)
            std::remove(f.c_str());
        std::remove(folder.c_str());
    }
    std::vector<std::string> files;
};

std::string file_content(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(MenuLanguageTest, TheMenuIsInTheLanguageTheEnvironmentChooses)
{
    std::string real =
        file_content(build_catalogues + "/de/LC_MESSAGES/" + winsys::text_domain + ".mo");
    ASSERT_GT(real.size(), 64u) << "no German catalogue in the build folder";
    BrokenCatalogue empty(""), garbage(std::string(200, '\x5a')),
        cut(real.substr(0, real.size() / 2)), header_only(real.substr(0, 28));
    struct Row {
        const char* name;
        const char* language; // LANGUAGE
        const char* locale;   // LC_ALL
        std::string folder;
        Words const& words;
    } const rows[] = {
        {"German", "de", "C.UTF-8", build_catalogues, german},
        {"Russian", "ru", "C.UTF-8", build_catalogues, russian},
        {"a territory falls back on its language", "de_AT", "C.UTF-8", build_catalogues, german},
        {"the first language of the list with a catalogue", "sv:pl:de", "C.UTF-8", build_catalogues,
         polish},
        {"a language without a catalogue", "sv", "C.UTF-8", build_catalogues, english},
        {"the C locale, which keeps to English", "de", "C", build_catalogues, english},
        {"a locale the system does not have", "de", "xx_YY.UTF-8", build_catalogues, english},
        {"no catalogues folder", "de", "C.UTF-8", "/nonexistent/velmora-catalogues", english},
        {"an empty catalogue", "de", "C.UTF-8", empty.folder, english},
        {"a catalogue that is not one", "de", "C.UTF-8", garbage.folder, english},
        {"a catalogue cut in half", "de", "C.UTF-8", cut.folder, english},
        {"a catalogue of its header alone", "de", "C.UTF-8", header_only.folder, english},
    };
    std::string before = setlocale(LC_ALL, nullptr);
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        setenv("LANGUAGE", row.language, 1);
        setenv("LC_ALL", row.locale, 1);
        winsys::reread_language(row.folder);
        expect_menu_in(row.words);
    }
    // The words' locale is the lookup's own: the process's stays as it was,
    // numbers and all.
    EXPECT_EQ(setlocale(LC_ALL, nullptr), before);
    char number[16];
    std::snprintf(number, sizeof number, "%.1f", 1.5);
    EXPECT_STREQ(number, "1.5");
}

// The mnemonics are the catalogue's: in German, "i" pastes and "l" deletes.
TEST_F(MenuLanguageTest, TheCataloguesMnemonicsChoose)
{
    setenv("LANGUAGE", "de", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    winsys::reread_language(build_catalogues);
    POINT p = screen_point(edit, 60, 14);
    display().click(p.x, p.y, 3);
    int step = 0;
    display().set_idle_handler([&] {
        if (step++ > 0)
            return false;
        display().key('L', "l");
        return true;
    });
    pump();
    display().set_idle_handler({});
    EXPECT_EQ(testing_support::window_text(edit), "hello  world");
}

// Nothing of the language is looked at before a menu opens: not when the
// window system starts, paints or takes input.
TEST_F(MenuLanguageTest, TheLanguageIsReadWhenAMenuFirstOpens)
{
    winsys::reread_language(build_catalogues);
    display().type("more");
    InvalidateRect(top, nullptr, TRUE);
    pump();
    EXPECT_FALSE(winsys::language_read());
    Words words;
    box_menu(words);
    EXPECT_TRUE(winsys::language_read());
}

using MenuStrings = testing_support::HeadlessTest;

// What a test reads of an item is what AppendMenu was given.
TEST_F(MenuStrings, GetMenuStringGivesTheTextWithItsMarksAndCutsAtACharacter)
{
    HMENU m = CreatePopupMenu();
    AppendMenu(m, MF_STRING, 1, "Fish && &Chips");
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    AppendMenu(m, MF_STRING, 2, "Gr\xC3\xBC\xC3\x9F&e");
    struct Row {
        const char* name;
        UINT item, flags;
        int max;
        const char* text;
        int result;
    } const rows[] = {
        {"marks kept", 1, MF_BYCOMMAND, 64, "Fish && &Chips", 14},
        {"by position", 2, MF_BYPOSITION, 64, "Gr\xC3\xBC\xC3\x9F&e", 8},
        {"cut before a character that does not fit", 2, MF_BYCOMMAND, 4, "Gr", 2},
        {"cut after one that does", 2, MF_BYCOMMAND, 5, "Gr\xC3\xBC", 4},
        {"a separator has none", 1, MF_BYPOSITION, 64, "", 0},
        {"no such item", 9, MF_BYCOMMAND, 64, "", 0},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        char text[64] = "";
        EXPECT_EQ(GetMenuString(m, row.item, text, row.max, row.flags), row.result);
        EXPECT_STREQ(text, row.text);
    }
    EXPECT_EQ(GetMenuString(m, 1, nullptr, 0, MF_BYCOMMAND), 14);
    DestroyMenu(m);
}

} // namespace
