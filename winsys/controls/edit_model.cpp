// The edit box's text model. replace cleans what comes in, keeps the box
// within its byte limit and within what the view can show, splices, keeps
// the history in step and then reports; nothing else changes the text.
#include "winsys/controls/edit_model.h"

#include <glib.h>

#include <algorithm>
#include <utility>

#include "winsys/controls/utf8_steps.h"
#include "winsys/text/text_sanitize.h"

namespace winsys {

namespace {
// A change reads no further than this into what it is given: far more than
// the box can hold, and a bound on the cost of text that is all control
// characters, which cleaning drops.
constexpr size_t max_scanned = size_t(1) << 20;
} // namespace

EditModel::EditModel(std::string& text, Metrics const& metrics) : m_text(text), m_metrics(metrics)
{
}

std::string EditModel::selected_text() const
{
    return m_text.substr(selection_start(), selection_end() - selection_start());
}

EditModel::Outcome EditModel::replace(size_t from, size_t to, std::string_view raw, Source source,
                                      std::optional<Range> select, bool exact)
{
    size_t size = m_text.size();
    from = std::min(from, size);
    to = std::min(to, size);
    if (to < from)
        std::swap(from, to);
    if (exact || source == Source::history) {
        from = char_start(m_text, from);
        to = char_start(m_text, to);
    } else {
        // The ends move out to cluster boundaries, so no cluster is split.
        from = m_metrics.cluster_start(from);
        to = m_metrics.cluster_end(to);
    }
    // Clean no more than could possibly be kept; a few bytes past the room
    // tell whether anything had to go.
    size_t room = max_bytes - std::min(max_bytes, size - (to - from));
    std::string insert = sanitize_single_line(raw.substr(0, max_scanned), room + 4);
    m_metrics.limit_clusters(insert);
    bool cut = false;
    if (insert.size() > room) {
        insert.resize(char_start(insert, room));
        cut = true;
    }
    std::string before = m_text.substr(0, from);
    std::string after = m_text.substr(to);
    size_t n = m_metrics.fit(before, insert, after);
    if (n < insert.size()) {
        insert.resize(n);
        cut = true;
    }

    // Splice, keeping the history in step.
    std::string removed = m_text.substr(from, to - from);
    bool changed = removed != insert;
    if (changed) {
        switch (source) {
        case Source::typing:
        case Source::edit:
            m_undo.record({from, removed, insert, m_anchor, m_caret}, source == Source::typing);
            break;
        case Source::quiet:
            m_undo.clear();
            break;
        case Source::history:
            if (cut) // the box has become too narrow to give back what was there
                m_undo.clear();
            break;
        }
        m_text = before + insert + after;
    }

    // The caret goes after what went in, unless the caller says otherwise.
    size_t end = from + insert.size();
    Range r = select.value_or(Range{end, end});
    r = {std::min(r.anchor, m_text.size()), std::min(r.caret, m_text.size())};
    bool moved = r.anchor != m_anchor || r.caret != m_caret;
    m_anchor = r.anchor;
    m_caret = r.caret;
    if (source != Source::typing)
        m_undo.close_group();

    // Everything is in place before anyone hears.
    if (changed)
        report_text(from, removed, insert);
    if (moved)
        report_selection();
    return {changed, cut};
}

bool EditModel::set_selection(size_t anchor, size_t caret)
{
    anchor = m_metrics.cluster_start(anchor);
    caret = m_metrics.cluster_start(caret);
    if (anchor == m_anchor && caret == m_caret)
        return false;
    m_anchor = anchor;
    m_caret = caret;
    m_undo.close_group();
    report_selection();
    return true;
}

std::optional<EditModel::Outcome> EditModel::undo()
{
    if (!m_undo.can_undo())
        return std::nullopt;
    EditChange c = m_undo.take_undo();
    return replace(c.pos, c.pos + c.inserted.size(), c.removed, Source::history,
                   Range{c.anchor_before, c.caret_before});
}

std::optional<EditModel::Outcome> EditModel::redo()
{
    if (!m_undo.can_redo())
        return std::nullopt;
    EditChange c = m_undo.take_redo();
    size_t end = c.pos + c.inserted.size();
    return replace(c.pos, c.pos + c.removed.size(), c.inserted, Source::history, Range{end, end});
}

void EditModel::add_listener(EditListener* listener)
{
    if (listener &&
        std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void EditModel::remove_listener(EditListener* listener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it == m_listeners.end())
        return;
    // During a round of reports the slot only empties, so that the round
    // walks on safely; it goes when the round ends.
    if (m_reporting)
        *it = nullptr;
    else
        m_listeners.erase(it);
}

TextPosition EditModel::position(size_t byte) const
{
    byte = std::min(byte, m_text.size());
    auto chars = g_utf8_strlen(m_text.data(), static_cast<gssize>(byte));
    return {byte, static_cast<size_t>(chars)};
}

// Listeners added during a round hear from the next change on.
template <class F> void EditModel::each_listener(F report)
{
    ++m_reporting;
    for (size_t i = 0, n = m_listeners.size(); i < n; ++i)
        if (EditListener* l = m_listeners[i])
            report(*l);
    if (--m_reporting == 0)
        std::erase(m_listeners, nullptr);
}

void EditModel::report_text(size_t at, std::string_view removed, std::string_view inserted)
{
    if (m_listeners.empty())
        return;
    TextChange change{position(at), removed, inserted};
    each_listener([&](EditListener& l) { l.text_changed(change); });
}

void EditModel::report_selection()
{
    if (m_listeners.empty())
        return;
    TextPosition anchor = position(m_anchor), caret = position(m_caret);
    each_listener([&](EditListener& l) { l.selection_changed(anchor, caret); });
}

} // namespace winsys
