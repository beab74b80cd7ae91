// The sink of displays' notes: one pointer, set once at start-up.
#include "winsys/boundary/display_note.h"

namespace winsys {

namespace {

DisplayNoteSink g_sink = nullptr;

} // namespace

void set_display_note_sink(DisplayNoteSink sink)
{
    g_sink = sink;
}

DisplayNoteSink display_note_sink()
{
    return g_sink;
}

void display_note(std::string const& note)
{
    if (g_sink)
        g_sink(note.c_str());
}

} // namespace winsys
