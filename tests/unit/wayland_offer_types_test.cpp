// An offer's types as the compositor hands them over, one at a time: any
// number of them, of any length a message carries. What is kept stays within
// its bound, and the most wanted text type is found wherever it stands, also
// past the point where names are no longer kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "winsys/wayland/wayland_offer_types.h"

namespace {

using winsys::WaylandOfferTypes;

// Offers type names one by one to WaylandOfferTypes, then reads back how many came, which names
// were kept and which text type is wanted most. The count and the text type must cover the whole
// offer, while the kept names may stop at a bound in bytes. The made-up names carry their number,
// so a test can tell which were kept and in what order.
std::string filler(size_t n, size_t bytes)
{
    char head[48];
    std::snprintf(head, sizeof head, "application/x-filler-%zu-", n);
    std::string name = head;
    // Padding brings the name to the wanted length; the larger of the two sizes is taken so that a
    // short request cannot cut off the number that makes the name unique.
    name.resize(std::max(bytes, name.size()), 'f');
    return name;
}

TEST(WaylandOfferTypes, ManyTypesTheTextLast)
{
    // The filler names come to 320,000 bytes in the second row, which must all be kept, and to
    // 3,200,000 and 4,000,000 in the last two, which must not.
    struct Row {
        char const* name;
        size_t fillers;
        size_t bytes; // of each filler's name
        bool cut;
    };
    Row const rows[] = {
        {"100 types", 100, 32, false},
        {"10,000 types", 10000, 32, false},
        {"100,000 types: past what is kept", 100000, 32, true},
        {"names as long as a message carries", 1000, 4000, true},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        WaylandOfferTypes types;
        for (size_t i = 0; i < row.fillers; ++i)
            types.add(filler(i, row.bytes));
        types.add("text/plain;charset=utf-8");
        ASSERT_NE(types.text_type(), nullptr);
        EXPECT_EQ(types.text_type()->name, "text/plain;charset=utf-8");
        // Names that were not kept are counted too.
        EXPECT_EQ(types.count(), row.fillers + 1);
        EXPECT_EQ(types.cut(), row.cut);
        EXPECT_LE(types.kept_bytes(), WaylandOfferTypes::kept_bytes_max);
        std::vector<std::string_view> kept = types.kept();
        // An assertion that ends the test, since front() and back() below need an element.
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(kept.front(), filler(0, row.bytes));
        if (row.cut) {
            EXPECT_LT(kept.size(), row.fillers);
            // The last kept name must carry the number of its own position: if 500 are kept, it is
            // filler 499. A gap or a late name let in would break this.
            EXPECT_EQ(kept.back(), filler(kept.size() - 1, row.bytes)) << "kept in order";
        } else {
            EXPECT_EQ(kept.size(), row.fillers + 1);
            EXPECT_EQ(kept.back(), "text/plain;charset=utf-8");
        }
    }
}

TEST(WaylandOfferTypes, TheMostWantedTextTypeWhereverItStands)
{
    // The order of arrival has no say: UTF8_STRING goes before STRING, and STRING before TEXT.
    // Names must match whole, so UTF8_STRINGS is no text type and the result is null.
    struct Row {
        char const* name;
        std::vector<std::string> offered;
        char const* wanted; // null: none
    };
    Row const rows[] = {
        {"best first", {"text/plain;charset=utf-8", "TEXT", "STRING"}, "text/plain;charset=utf-8"},
        {"best last",
         {"TEXT", "STRING", "text/plain", "UTF8_STRING", "text/plain;charset=utf-8"},
         "text/plain;charset=utf-8"},
        {"the next best", {"image/png", "STRING", "UTF8_STRING", "TEXT"}, "UTF8_STRING"},
        {"STRING before TEXT", {"TEXT", "STRING"}, "STRING"},
        {"only TEXT", {"TEXT"}, "TEXT"},
        {"names alike are not it",
         {"text/plain;charset=UTF-8x", "UTF8_STRINGS", "text/html"},
         nullptr},
        {"nothing offered", {}, nullptr},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        WaylandOfferTypes types;
        for (std::string const& t : row.offered)
            types.add(t);
        if (!row.wanted)
            EXPECT_EQ(types.text_type(), nullptr);
        else {
            ASSERT_NE(types.text_type(), nullptr);
            EXPECT_EQ(types.text_type()->name, row.wanted);
        }
    }
}

TEST(WaylandOfferTypes, StringIsTheLatin1One)
{
    // Comparing the two truth values checks both directions: STRING must be marked Latin-1, and no
    // other type may be.
    for (winsys::TextType const& t : winsys::text_types)
        EXPECT_EQ(t.latin1, t.name == "STRING") << t.name;
}

} // namespace
