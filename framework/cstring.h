// CString: the framework's string, UTF-8 text held in a std::string. Lengths
// and buffer sizes count bytes, so text from the window system passes through
// untouched. GetBuffer/ReleaseBuffer let C-style readers fill it in place.
#pragma once

#include <compare>
#include <string>
#include <string_view>

class CString {
public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}
    CString(const char* text, int length);
    CString(std::string_view text) : m_text(text) {}

    CString& operator=(const char* text);
    CString& operator+=(const CString& other);
    CString& operator+=(const char* text);

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    const char* GetString() const { return m_text.c_str(); }
    operator const char*() const { return m_text.c_str(); }

    // Room for at least min_length bytes plus a terminating NUL. The current
    // text is kept; bytes past it read as NUL.
    char* GetBuffer(int min_length);
    // Ends a GetBuffer: new_length < 0 takes the text up to the first NUL,
    // otherwise the length is clamped to the buffer that was handed out.
    void ReleaseBuffer(int new_length = -1);

    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CString& a, const char* b) { return a.m_text == (b ? b : ""); }
    friend std::strong_ordering operator<=>(const CString& a, const CString& b)
    {
        return a.m_text <=> b.m_text;
    }

    // For our own code: the text without a copy.
    std::string_view view() const { return m_text; }

private:
    std::string m_text;
};
