/*
 * Guards the style table and two flags with one mutex: whether the language rule has run, and
 * whether it switched the fonts. Readers get a copy of a row, so a later write or reset doesn't
 * change what they hold. The rule rewrites rows in place, so a row set before it loses its font
 * name and outline width when the fallback applies, while one set after it stays as written.
 */
#include "view/uilib/LFrameTextStyle.h"

#include "base/core/QVGameUtilities.h"

#include <array>
#include <mutex>

namespace {

std::array<LFrameTextStyleRow, LFrameTextStyles::kCount> shippedTable()
{
    constexpr float sizes[LFrameTextStyles::kCount]
        = { 10, 12, 14, 18, 20, 22, 24, 30, 12, 14, 16, 18, 20, 22, 24, 36, 24, 10, 12, 14, 16, 18, 24, 26, 35, 45 };
    std::array<LFrameTextStyleRow, LFrameTextStyles::kCount> table;
    for (int32_t i = 0; i < LFrameTextStyles::kCount; ++i) {
        table[size_t(i)].fontName = "vaground.ttf";
        table[size_t(i)].size = sizes[i];
        table[size_t(i)].outlined = i >= 16 ? 1 : 0;
        // Rows 0 to 15 get no outline, row 16 a width of 1 and rows 17 to 25 a width of 5.
        table[size_t(i)].outlineWidth = i == 16 ? 1.0f : i > 16 ? 5.0f : 0.0f;
    }
    return table;
}

struct StyleState {
    std::mutex mutex;
    std::array<LFrameTextStyleRow, LFrameTextStyles::kCount> table = shippedTable();
    bool decided = false;
    bool fallback = false;
};

StyleState& state()
{
    // Never deleted, so code running while the process exits can still read the table.
    static StyleState* shared = new StyleState();
    return *shared;
}

size_t indexOf(LFrameTextStyle style)
{
    return style >= 0 && style < LFrameTextStyles::kCount ? size_t(style) : 0;
}

} // namespace

LFrameTextStyleRow LFrameTextStyles::row(LFrameTextStyle style)
{
    std::lock_guard lock(state().mutex);
    return state().table[indexOf(style)];
}

void LFrameTextStyles::setRow(LFrameTextStyle style, LFrameTextStyleRow row)
{
    if (style < 0 || style >= kCount)
        return;
    std::lock_guard lock(state().mutex);
    state().table[size_t(style)] = std::move(row);
}

bool LFrameTextStyles::systemFontFallback()
{
    std::lock_guard lock(state().mutex);
    return state().fallback;
}

void LFrameTextStyles::applyFallbackRuleOnce()
{
    std::lock_guard lock(state().mutex);
    if (state().decided)
        return;
    // Set before the language check, so a font-friendly language also settles the rule until
    // reset().
    state().decided = true;
    // Runs with the lock held; std::mutex isn't recursive, so this call must not come back into
    // LFrameTextStyles.
    if (QVGameUtilities::languageIsFontFriendly())
        return;
    for (LFrameTextStyleRow& row : state().table) {
        row.fontName = "Helvetica";
        row.outlineWidth = 1.0f;
    }
    state().fallback = true;
}

void LFrameTextStyles::reset()
{
    std::lock_guard lock(state().mutex);
    state().table = shippedTable();
    state().decided = false;
    state().fallback = false;
}
