// CString's buffer handling; the rest is inline in the header.
#include "framework/cstring.h"

#include <algorithm>
#include <cstring>

CString::CString(const char* text, int length)
{
    if (text && length > 0)
        m_text.assign(text, static_cast<size_t>(length));
}

CString& CString::operator=(const char* text)
{
    m_text = text ? text : "";
    return *this;
}

CString& CString::operator+=(const CString& other)
{
    m_text += other.m_text;
    return *this;
}

CString& CString::operator+=(const char* text)
{
    if (text)
        m_text += text;
    return *this;
}

char* CString::GetBuffer(int min_length)
{
    size_t wanted = static_cast<size_t>(std::max(min_length, 0));
    if (wanted > m_text.size())
        m_text.resize(wanted, '\0');
    // data()[size()] is the string's own NUL, so callers may write one there.
    return m_text.data();
}

void CString::ReleaseBuffer(int new_length)
{
    size_t length = new_length < 0 ? ::strnlen(m_text.data(), m_text.size())
                                   : std::min(static_cast<size_t>(new_length), m_text.size());
    m_text.resize(length);
}
