// The edit box's single-line view: drawing, the caret, hit-testing, mouse
// and keys, the clipboard commands and the context menu. It shows its model
// and hears its changes; as the text never scrolls, the view gives the model
// the width limit, measured against its formatting rectangle.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "winsys/controls/edit_layout.h"
#include "winsys/controls/edit_model.h"
#include "winsys/core/internal.h"

namespace winsys {

class EditView final : public ControlState, private EditModel::Metrics, private EditListener {
public:
    // text is the window's text, empty: start_with puts in what it begins with.
    EditView(HWND, std::string& text);
    // The text the window was created with, cleaned and cut like any other,
    // without telling the parent.
    void start_with(std::string_view);

    EditModel& model() { return m_model; }

    // The window procedure's handlers. A handler that changes the text tells
    // the parent last, since the parent may destroy the box when it hears.
    void paint();
    void on_set_focus();
    void on_kill_focus();
    void on_button_down(LPARAM, bool extend);
    void on_double_click(LPARAM);
    void on_mouse_move(LPARAM);
    void on_button_up();
    void on_middle_click(LPARAM);
    void on_right_button_down();
    void on_capture_changed();
    void context_menu(LPARAM screen_point);
    void on_key(WPARAM key);
    bool on_sys_key(WPARAM key, LPARAM);
    void on_char(char32_t);
    void on_composition(WPARAM caret, LPARAM text);
    void on_text_commit(LPARAM text);
    void on_clipboard_text(WPARAM, LPARAM);
    void update_caret();
    // The top-level's scale changed.
    void rescaled();
    // The system font changed: the text is measured again, and what no
    // longer fits the box is cut, as typing it now would be.
    void on_settings_changed();

    void copy();
    void cut();
    void clear();
    void paste(Selection);
    bool undo();
    bool redo();
    void replace_selection(std::string_view, bool can_undo);
    LRESULT get_selection(WPARAM start, LPARAM end) const;
    void select(long start, long end); // EM_SETSEL's meaning of -1
    RECT formatting_rect() const;
    // For whoever reads the box from outside (an accessibility bridge):
    // where the character at a byte offset is drawn, in client coordinates,
    // and the byte offset of the character under a client point.
    RECT character_box(size_t index) const;
    size_t index_at_point(POINT) const;
    // A change from outside, through the one change point: it is kept within
    // the width limit and the parent is told, as for typing.
    void replace_range(size_t from, size_t to, std::string_view text);

    // ControlState: WM_SETTEXT goes through the model like every change.
    bool set_text(std::string_view) override;

private:
    using Source = EditModel::Source;
    using Range = EditModel::Range;

    // EditModel::Metrics.
    size_t cluster_start(size_t index) const override { return m_layout.cluster_start(index); }
    size_t cluster_end(size_t index) const override { return m_layout.cluster_end(index); }
    void limit_clusters(std::string& insert) const override;
    size_t fit(std::string const& before, std::string const& insert,
               std::string const& after) const override;
    // EditListener: the view is its model's first listener.
    void text_changed(TextChange const&) override;
    void selection_changed(TextPosition anchor, TextPosition caret) override;

    // Changes the text and then tells the parent: the last thing a handler does.
    void edit(size_t from, size_t to, std::string_view text, Source,
              std::optional<Range> select = {}, bool exact = false);
    void set_caret(size_t caret, bool extend);
    void set_selection(size_t anchor, size_t caret);
    void move_horizontally(int direction, bool by_word, bool extend);
    void backspace();
    void delete_forward();
    void delete_word(int direction);
    bool take_focus();
    int caret_x() const;
    int text_top() const;
    void paint_selection(_cairo*, RECT const& client, int top);

    HWND m_hwnd;
    EditLayout m_layout;
    EditModel m_model;
    bool m_focused = false;
    bool m_lit = false;                                   // a selection is drawn
    bool m_tracking = false;                              // a drag selection is under way
    std::optional<std::pair<size_t, size_t>> m_word_drag; // it started with a double click
    bool m_menu_open = false;
    std::optional<Selection> m_pending_paste; // the one request whose answer we wait for
    // What an input method is composing, shown at the caret but not yet text.
    std::string m_preedit;
    size_t m_preedit_caret = 0;
};

} // namespace winsys
