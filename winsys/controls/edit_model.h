// The edit box's text model: the text, the selection, the history, and the
// one replace that every change goes through. It knows bytes and characters
// only: whoever shows the text supplies cluster boundaries and the width
// limit's measuring (Metrics), so the model needs no shaping of its own.
// Each change of the text and each move of the selection goes to listeners.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "winsys/controls/edit_undo.h"

namespace winsys {

// A place in the text, as a byte offset and as a count of characters.
struct TextPosition {
    size_t byte = 0;
    size_t character = 0;
    friend bool operator==(TextPosition const&, TextPosition const&) = default;
};

// One change of the text: at `at`, `removed` went and `inserted` came.
// The views are valid during the call only.
struct TextChange {
    TextPosition at;
    std::string_view removed;
    std::string_view inserted;
};

// Hears every change (an accessibility bridge, the view). A listener must
// not destroy the box while it hears; anything that may, such as telling
// the parent, comes after replace has returned.
class EditListener {
public:
    virtual void text_changed(TextChange const&) = 0;
    // The anchor or the caret moved; they are equal when nothing is selected.
    virtual void selection_changed(TextPosition anchor, TextPosition caret) = 0;

protected:
    ~EditListener() = default;
};

class EditModel {
public:
    // The classic default limit on the length of a single-line box.
    static constexpr size_t max_bytes = 32767;

    // Where a change comes from, which decides how history sees it.
    enum class Source {
        typing,  // joins the run of typing before it
        edit,    // one step of its own
        quiet,   // not undoable: the history no longer matches and is dropped
        history, // undo and redo themselves: exact offsets, not recorded
    };

    struct Range {
        size_t anchor = 0;
        size_t caret = 0;
    };

    // What the model needs from whoever shows the text.
    class Metrics {
    public:
        // The cluster boundary at or before, or at or after, a byte of the
        // model's present text.
        virtual size_t cluster_start(size_t index) const = 0;
        virtual size_t cluster_end(size_t index) const = 0;
        // Drops what the view cannot afford to shape (overlong clusters).
        virtual void limit_clusters(std::string& insert) const = 0;
        // How many bytes of insert fit between before and after, cut
        // between two clusters of insert.
        virtual size_t fit(std::string const& before, std::string const& insert,
                           std::string const& after) const = 0;

    protected:
        ~Metrics() = default;
    };

    struct Outcome {
        bool changed = false; // the text is not what it was
        bool cut = false;     // less went in than was offered
    };

    // text is the window's text, its one home: the model changes it only in
    // replace, and expects it to be clean (the caller passes it in empty and
    // replaces in whatever it starts with).
    EditModel(std::string& text, Metrics const&);
    EditModel(EditModel const&) = delete;
    EditModel& operator=(EditModel const&) = delete;

    std::string const& text() const { return m_text; }
    size_t anchor() const { return m_anchor; }
    size_t caret() const { return m_caret; }
    bool has_selection() const { return m_anchor != m_caret; }
    size_t selection_start() const { return std::min(m_anchor, m_caret); }
    size_t selection_end() const { return std::max(m_anchor, m_caret); }
    std::string selected_text() const;

    // All edits come through here; callers may pass any offsets and any
    // text. The text is cleaned, kept within max_bytes and cut to what
    // fits; the selection becomes select, or the caret goes after what went
    // in. exact: from and to are taken as they are (undo, Backspace inside
    // a cluster) instead of being widened to whole clusters.
    Outcome replace(size_t from, size_t to, std::string_view text, Source,
                    std::optional<Range> select = {}, bool exact = false);
    // Moves the selection, on cluster boundaries; false when it stays.
    bool set_selection(size_t anchor, size_t caret);

    bool can_undo() const { return m_undo.can_undo(); }
    bool can_redo() const { return m_undo.can_redo(); }
    std::optional<Outcome> undo();
    std::optional<Outcome> redo();
    void clear_undo() { m_undo.clear(); }

    void add_listener(EditListener*);
    void remove_listener(EditListener*);

private:
    TextPosition position(size_t byte) const;
    void report_text(size_t at, std::string_view removed, std::string_view inserted);
    void report_selection();
    template <class F> void each_listener(F);

    std::string& m_text;
    Metrics const& m_metrics;
    size_t m_anchor = 0;
    size_t m_caret = 0;
    EditUndo m_undo;
    std::vector<EditListener*> m_listeners; // a removed one is null until the round ends
    int m_reporting = 0;                    // rounds of reports under way
};

} // namespace winsys
