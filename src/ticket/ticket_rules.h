#pragma once

// Decisions of the ticket page, without widgets.

#include <array>
#include <string_view>

namespace fiscora {

// The item names offered while typing a position, in this order.
inline constexpr std::array<std::string_view, 6> kItemNameSuggestions = {
    "Pepsi 1 л",     "Coca-Cola 1 л",    "Батон, шт", "Молоко Петропавловское, л",
    "Картофель, кг", "Хлеб формовой, шт"};

// The blocks of the ticket page that the on-screen keyboard can scroll to.
inline constexpr std::string_view kItemEntryGroupName = "gbAddItem";  // "Добавление позиций в чек"
inline constexpr std::string_view kTotalsBlockName = "lblTotalSum";

// When the on-screen keyboard comes up over the ticket page, the control with
// this focus scrolls the page to the returned block ("" for no scrolling).
std::string_view KeyboardScrollTargetFor(std::string_view focused_name);

}  // namespace fiscora
