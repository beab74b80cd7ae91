// The X resources the user set, from the RESOURCE_MANAGER string as xrdb
// writes it: one "name: value" a line, "!" comments. Parsed here rather than
// by Xrm: the string is any client's to write, Xrm opens the files its
// "#include" lines name (a FIFO there would block us for ever), and under a
// fuzzer Xrm's quark table read past its buffers. Only the two components'
// form ("Xft.antialias") and the loose "*antialias" and "Xft*antialias" are
// understood, as desktops write them; the tight form wins, and the last line
// of a form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace winsys {

class X11Resources {
public:
    // The text is looked at, not kept: it must outlive the object.
    explicit X11Resources(std::string_view text) : m_text(text) {}

    // name as "Xft.antialias", matched without case; the class is not used.
    std::optional<std::string> get(char const* name, char const* klass = nullptr) const;

private:
    std::string_view m_text;
};

} // namespace winsys
