// The edit box's text as pango lays it out on one line: positions and
// hit-testing, cluster and word boundaries, and the width limit's measuring.
// x is measured from the text's origin (the view adds its margin). It reads
// the text it was made with and must be rebuilt whenever that changes; it is
// laid out for its window's scale, and again when that changes.
#pragma once

#include <pango/pango.h>

#include <cstddef>
#include <string>
#include <utility>

namespace winsys {

class EditLayout {
public:
    EditLayout(std::string const& text, double scale);
    ~EditLayout();
    EditLayout(EditLayout const&) = delete;
    EditLayout& operator=(EditLayout const&) = delete;

    // The text changed. What was shown of a preedit goes until show_preedit.
    void rebuild();
    // The window's scale changed: the text is laid out again for it.
    void set_scale(double);
    double scale() const { return m_scale; }
    // What an input method is composing, shown at byte `at` of the text,
    // underlined; an empty preedit shows the text alone.
    void show_preedit(std::string const& preedit, size_t at);
    // What is drawn: the text, or the text with the preedit in it.
    PangoLayout* shown() const { return m_shown ? m_shown : m_layout; }
    bool showing_preedit() const { return m_shown != nullptr; }

    // Positions. Indices are byte offsets into the text.
    size_t cluster_start(size_t index) const; // back to a cluster boundary
    size_t cluster_end(size_t index) const;   // on to a cluster boundary
    size_t move_visually(size_t index, int direction) const;
    size_t prev_word_start(size_t index) const;
    size_t next_word_end(size_t index) const;
    std::pair<size_t, size_t> segment_at(size_t index) const; // a word, or the gap between two
    // Backspace at index takes one character, not the whole cluster
    // (clusters spelt character by character, as in Indic scripts).
    bool backspace_deletes_character(size_t index) const;
    bool right_to_left() const;
    size_t index_at(int x) const; // the caret position nearest to x
    size_t char_at(int x) const;  // the character under x
    int x_of(size_t index) const;
    int shown_x_of(size_t index) const; // the same in what is shown, preedit included
    // The same to a fraction of a logical pixel: where the glyphs' device
    // pixels meet, which is where the caret is drawn.
    double exact_x_of(size_t index, bool shown) const;

    // Measuring, for the width limit.
    static void limit_clusters(std::string& text);
    // How many bytes of insert fit between before and after within room
    // pixels, cut at a cluster boundary.
    static size_t fit(std::string const& before, std::string const& insert,
                      std::string const& after, int room, double scale);

private:
    const PangoLogAttr* log_attrs(int& n) const;
    long offset_of(size_t index) const;
    size_t index_of(long offset) const;

    std::string const& m_text;
    double m_scale;
    PangoLayout* m_layout = nullptr;
    PangoLayout* m_shown = nullptr; // with the preedit in it, while there is one
};

} // namespace winsys
